// Fuzz target: a "speech.mul" image and a line. data[0] is the line's length in UTF-16LE
// units taken from the end of the input; the rest is the keyword file. The keywords load,
// the line is matched and its ids packed into the 0xAD keyword form: every id is below 4096,
// sorted and unique, the block is (12 t + 16) / 8 bytes and the length field is the packet's.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "shared/base/chat/SpeechKeywords.h"
#include "shared/base/net/SpeechPackets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t lineBytes = std::min<std::size_t>(2u * data[0], (size - 1) & ~std::size_t{1});
    const std::span<const std::uint8_t> file(data + 1, size - 1 - lineBytes);
    std::u16string line;
    for (std::size_t i = size - lineBytes; i + 1 < size; i += 2)
        line.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));

    auto keywords = ReadSpeechKeywords(file);
    if (!keywords) return 0;
    for (const SpeechKeyword& k : *keywords)
        if (k.id < 0 || k.id > kMaxKeywordId || k.text.size() > kMaxKeywordBytes) std::abort();
    const auto ids = MatchedKeywordIds(line, *keywords);
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (ids[i] > kMaxKeywordId || (i > 0 && ids[i - 1] >= ids[i])) std::abort();
    if (ids.empty()) return 0;
    const auto block = PackKeywordIds(ids);
    if (block.size() != (12 * ids.size() + 16) / 8) std::abort();
    // The count comes first, in the block's first 12 bits.
    if (((block[0] << 4) | (block[1] >> 4)) != static_cast<int>(ids.size())) std::abort();
    const std::string utf8 = UnicodeToUtf8(line);
    auto packet = BuildKeywordSpeechPacket({0, 0, 3}, "ENU", block, utf8);
    if (!packet) return 0;  // too long for one packet
    const auto bytes = packet->bytes();
    if (bytes.size() != 12 + block.size() + utf8.size() + 1) std::abort();
    if (static_cast<std::size_t>((bytes[1] << 8) | bytes[2]) != bytes.size()) std::abort();
    return 0;
}
