// Fuzz target: the word file and the ignore file. data[0] is how many of the following bytes
// (times 4) form the word file; the rest is the ignore file. Both read within their limits,
// and writing them back and reading again gives the same lists.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "shared/base/chat/SpeechLists.h"

namespace {
std::span<const std::uint8_t> Span(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t wordBytes = std::min<std::size_t>(4u * data[0], size - 1);
    const std::span<const std::uint8_t> wordFile(data + 1, wordBytes);
    const std::span<const std::uint8_t> ignoreFile(data + 1 + wordBytes, size - 1 - wordBytes);

    auto words = ReadObsceneWordFile(wordFile);
    auto ignored = ReadIgnoreFile(ignoreFile);
    if (!words || !ignored) std::abort();
    if (words->count < 0 || words->count > SpeechProfanityListType::kMaxWords) std::abort();
    for (std::int32_t w = 0; w < words->count; ++w) {
        const auto& slot = words->words[static_cast<std::size_t>(w)];
        if (slot[0] == 0 || slot.back() != 0) std::abort();
    }
    if (ignored->entries.size() > SpeechIgnoreListType::kMaxEntries) std::abort();
    for (const SpeechIgnoreEntry& e : ignored->entries)
        if (e.name.size() >= kIgnoreNameField) std::abort();

    auto words2 = ReadObsceneWordFile(Span(EncodeObsceneWordFile(*words)));
    auto ignored2 = ReadIgnoreFile(Span(EncodeIgnoreFile(*ignored)));
    if (!words2 || !ignored2) std::abort();
    if (words2->count != words->count) std::abort();
    for (std::int32_t w = 0; w < words->count; ++w) {
        // A unit that is a line end once shifted back splits a word; words never hold those.
        const auto& a = words->words[static_cast<std::size_t>(w)];
        const auto& b = words2->words[static_cast<std::size_t>(w)];
        if (a != b) std::abort();
    }
    if (ignored2->entries.size() != ignored->entries.size()) std::abort();
    for (std::size_t i = 0; i < ignored->entries.size(); ++i) {
        const auto& a = ignored->entries[i];
        const auto& b = ignored2->entries[i];
        // A name holding a zero byte reads back up to it.
        if (a.serial != b.serial || a.name.substr(0, a.name.find('\0')) != b.name) std::abort();
    }
    return 0;
}
