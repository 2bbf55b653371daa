// Fuzz target: a shard-list server's reply through the status and header check, then its body
// through the line reader; a body is never longer than the reply, and no name is empty, holds
// a line end or starts with "#".
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "shared/base/gumps/LoginScreens.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    const auto body = ReadShardListReply(reply);
    if (!body) return 0;
    if (body->size() > reply.size()) std::abort();
    for (const std::string& name : ReadShardNames(*body))
        if (name.empty() || name.front() == '#' || name.find_first_of("\r\n") != std::string::npos) std::abort();
    return 0;
}
