// The character-name tests. Letters are ASCII only: every byte of 0x80 and above is a
// non-letter, whatever the locale.
#include "shared/base/login/NameValidation.h"

#include <array>
#include <cstring>
#include <string>

#include "shared/base/foundation/UnicodeFunctions.h"

namespace {
bool IsAsciiLetter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// These are refused at the start of a name even when more letters follow, so "Lordan" fails; the
// lists below match whole words only.
constexpr std::array<std::string_view, 5> kTitles = {"Lord", "Lady", "GM", "Counselor", "Seer"};

// Skill and rank titles of the game, and the names and initials of the world's rulers.
constexpr std::array<std::string_view, 32> kReservedTitles = {
    "Adept",     "Apprentice", "Artisan",  "Journeyman", "Expert", "Master", "Grandmaster", "Elder",
    "Legendary", "Novice",     "Neophyte", "Knight",     "Sir",    "Dame",   "King",        "Queen",
    "Prince",    "Princess",   "Duke",     "Baron",      "Count",  "Earl",   "Guard",       "Guardian",
    "Moderator", "Staff",      "Velmor",   "Essarund",   "Aldric", "Maelis", "AV",          "KA"};
// The maker's name and its abbreviation, and the states staff put on a character.
constexpr std::array<std::string_view, 5> kMakerWords = {"Tarnet", "TWO", "Banned", "Jailed", "Investigated"};
constexpr std::array<std::string_view, 23> kVulgarFirst = {
    "fuck", "fucker", "fucking",  "shit",      "shithead",    "bitch",  "bastard", "asshole",
    "cunt", "dick",   "dickhead", "cock",      "cocksucker",  "prick",  "pussy",   "whore",
    "slut", "twat",   "wanker",   "douchebag", "bullshitter", "retard", "tit"};
constexpr std::array<std::string_view, 21> kVulgarSecond = {
    "ass",   "arse",   "crap",   "damn",  "piss",  "turd", "boob", "boobs", "balls", "bollock", "bugger",
    "penis", "vagina", "nipple", "sperm", "semen", "anus", "porn", "horny", "skank", "tits"};

// The order here is the order of testing. The spans point at arrays with static storage, so what
// ReservedNameLists returns stays valid. A new list also needs the array's size raised.
constexpr std::array<std::span<const std::string_view>, 4> kLists = {
    std::span<const std::string_view>(kReservedTitles), std::span<const std::string_view>(kMakerWords),
    std::span<const std::string_view>(kVulgarFirst), std::span<const std::string_view>(kVulgarSecond)};

// The copy supplies the terminating zero that a string_view does not promise. The result is used
// as the position of the match in the name, negative when there is none.
std::int32_t Find(std::string_view word, const char* name) {
    const std::string pattern(word);
    return FindStringNoCase(pattern.c_str(), name);
}
}  // namespace

std::span<const std::string_view> NameTitlePrefixes() {
    return kTitles;
}

std::span<const std::span<const std::string_view>> ReservedNameLists() {
    return kLists;
}

bool IsNameSeparatorChar(int c) {
    const auto low = static_cast<unsigned char>(c);
    return low == ' ' || low == '\'' || low == '-' || low == '.';
}

bool IsInvalidNameChar(int c) {
    const auto low = static_cast<unsigned char>(c);
    return !IsAsciiLetter(low) && !IsNameSeparatorChar(low);
}

// The cheap tests on characters come first, then the title prefixes, then the word lists. Null and
// empty names are refused.
bool IsUnacceptableName(const char* name) {
    if (name == nullptr) return true;
    const std::size_t length = std::strlen(name);
    const auto at = [name](std::size_t i) { return static_cast<unsigned char>(name[i]); };
    if (length == 0 || !IsAsciiLetter(at(0))) return true;
    for (std::size_t i = 0; i < length; ++i) {
        if (IsAsciiLetter(at(i))) continue;
        if (!IsNameSeparatorChar(at(i))) return true;
        // Refuses two separators in a row, as in "Ann--Marie"; a single one at the end, as in
        // "Ann-", passes.
        if (i + 1 < length && IsNameSeparatorChar(at(i + 1))) return true;
    }
    for (std::string_view title : kTitles)
        if (Find(title, name) == 0) return true;
    for (std::span<const std::string_view> list : kLists) {
        for (std::string_view word : list) {
            const std::int32_t found = Find(word, name);
            if (found < 0) continue;
            const auto start = static_cast<std::size_t>(found);
            // A letter before the match means the word is part of a longer one. The test for start
            // > 0 keeps start - 1 from wrapping below zero.
            if (start > 0 && !IsNameSeparatorChar(at(start - 1))) continue;
            const std::size_t end = start + word.size();
            // The end of the name needs its own test because the terminating zero is no separator.
            // "Anna Count" matches at 5 and ends at 10, its length, so it is refused; in
            // "Countess" an "e" follows "Count", so that word does not refuse it.
            if (end == length || IsNameSeparatorChar(at(end))) return true;
        }
    }
    return false;
}
