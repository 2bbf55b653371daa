// The character-name tests: the per-character tests over every byte, and the whole-name
// test over the cases that matter.
#include <gtest/gtest.h>

#include <string>

#include "shared/base/login/NameValidation.h"

TEST(NameCharacters, OnlyAsciiLettersAndFourSeparatorsAreValid) {
    // The range covers a byte passed as signed or as unsigned char: -23 and 233 are both 0xE9 and
    // must both be refused.
    for (int c = -128; c < 256; ++c) {
        const auto low = static_cast<unsigned char>(c);
        const bool letter = (low >= 'A' && low <= 'Z') || (low >= 'a' && low <= 'z');
        const bool separator = low == ' ' || low == '\'' || low == '-' || low == '.';
        EXPECT_EQ(IsNameSeparatorChar(c), separator) << c;
        EXPECT_EQ(IsInvalidNameChar(c), !letter && !separator) << c;
    }
    EXPECT_FALSE(IsInvalidNameChar(0x141));  // the low byte counts: 'A'
}

TEST(NameLists, HoldTheirCountsAndLengths) {
    struct Shape {
        std::size_t count, shortest, longest;
    };
    // One row for each list, in the order ReservedNameLists returns them: {32, 2, 11} means 32
    // words of 2 to 11 characters. A change to a list needs its row changed too.
    const Shape shapes[] = {{32, 2, 11}, {5, 3, 12}, {23, 3, 11}, {21, 3, 7}};
    const auto lists = ReservedNameLists();
    // Must stop the test on a mismatch, since the loop indexes `shapes` by the list's position.
    ASSERT_EQ(lists.size(), 4u);
    for (std::size_t i = 0; i < lists.size(); ++i) {
        EXPECT_EQ(lists[i].size(), shapes[i].count) << i;
        std::size_t shortest = 99, longest = 0;
        for (std::string_view word : lists[i]) {
            shortest = std::min(shortest, word.size());
            longest = std::max(longest, word.size());
        }
        EXPECT_EQ(shortest, shapes[i].shortest) << i;
        EXPECT_EQ(longest, shapes[i].longest) << i;
    }
    EXPECT_EQ(NameTitlePrefixes().size(), 5u);
}

TEST(WholeName, RefusesWhatTheRulesRefuse) {
    struct Case {
        const char* name;
        bool unacceptable;
    };
    // Reserved words count as whole words: "Big ass" is refused and "Assassin" passes, while the
    // apostrophe in "Knight's" ends the word. In "Dukes Duke" the first "Duke" runs on into an s,
    // and the later one is not looked at.
    const Case cases[] = {
        {"", true},
        {" Ayla", true},
        {"1Ayla", true},
        {"'Ayla", true},
        {"Al", false},
        {"Ayla  Rose", true},
        {"Ayla-.Rose", true},
        {"Ayla.", false},
        {"Ayla-", false},
        {"Ayla Rose", false},
        {"Ay1a", true},
        {"Ayl\xE9", true},
        {"Lord", true},
        {"lordly", true},  // the prefix runs on into more letters
        {"LADY Jane", true},
        {"Jane Lord", false},  // later in the name the prefix test passes
        {"Knight", true},
        {"Knight Ayla", true},
        {"Ayla the Knight", true},
        {"Ayla Knight's", true},
        {"Knightly", false},
        {"Sirius", false},
        {"Dukes Duke", false},  // only the first occurrence counts
        {"Assassin", false},
        {"Big ass", true},
        {"gm", true},
    };
    // The quotes make an empty name or a leading space visible in a failure.
    for (const Case& c : cases) EXPECT_EQ(IsUnacceptableName(c.name), c.unacceptable) << '"' << c.name << '"';
    EXPECT_TRUE(IsUnacceptableName(nullptr));
}
