// Fuzz target: reads any bytes as the translation server's replies.
#include <cstddef>
#include <cstdint>
#include <span>

#include "shared/base/resources/LanguageTranslationServer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const TranslationReply& reply : ParseTranslationReplies(std::span<const std::uint8_t>(data, size))) {
        if (reply.text.size() > size) __builtin_trap();
    }
    return 0;
}
