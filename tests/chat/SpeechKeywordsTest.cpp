// The keyword side of outgoing speech: reading "speech.mul", the four patterns, the UTF-8 form
// of a line and the packed ids.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/base/chat/SpeechKeywords.h"
#include "shared/base/foundation/QZReport.h"
#include "support/PacketRecorder.h"
#include "support/datagen/Speech.h"

namespace {
using testsupport::HexBytes;

// Works from the string's stored length, so zero bytes inside it are kept.
std::vector<std::uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}
}  // namespace

// The asterisks choose the test: none means the whole line, one at the end a beginning, one at the
// front an ending, and one on both sides a word of its own. "*bank*" thus fails on "banker", where
// a letter follows, but matches "riverbank bank" because the search goes on after the first hit
// fails.
TEST(SpeechKeywords, PatternsOfEveryForm) {
    struct Case {
        const char* keyword;
        const char* line;
        bool match;
    } const cases[] = {
        {"guards", "guards", true},
        {"guards", "guards!", false},
        {"hello*", "hello there", true},
        {"hello*", "hell", false},
        {"*bank*", "the bank, please", true},
        {"*bank*", "bank", true},
        {"*bank*", "banker", false},
        {"*bank*", "riverbank bank", true},  // the second occurrence counts
        {"*bank", "riverbank", true},
        {"*bank", "ban", false},
        {"bank*", "banker", true},
        {"*a*b*", "a b", false},  // three asterisks never match
        {"**", "", true},         // an empty middle stands at the empty line's start and end
        {"**", "abc", false},
        {"**", "a  b", true},
        {"*caf*", "caf\xC3\xA9", false},  // bytes from 0x80 up are neither blank nor punctuation
        {"*caf*", "caf!", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchSpeechKeyword(c.line, c.keyword), c.match) << c.keyword << " / " << c.line;
}

TEST(SpeechKeywords, Utf8EncodesEachUnitAlone) {
    EXPECT_EQ(UnicodeToUtf8(u"a\u00e9\u20ac"), "a\xC3\xA9\xE2\x82\xAC");
    // A surrogate pair stays two three-byte forms.
    EXPECT_EQ(UnicodeToUtf8(u"\xD83D\xDE00"), "\xED\xA0\xBD\xED\xB8\x80");
}

TEST(SpeechKeywords, IdsArePackedInTwelveBitsAfterTheirCount) {
    const std::vector<SpeechKeyword> keywords{{"*bank*", 0x02A}, {"hello*", 0x010}, {"*hello*", 0x02A}};
    const auto ids = MatchedKeywordIds(u"Hello BANK", keywords);
    // Case is ignored, and the ids come out ascending without duplicates: 0x02A is matched by two
    // keywords but appears once, after 0x010.
    EXPECT_EQ(ids, (std::vector<std::uint16_t>{0x010, 0x02A}));
    // The groups 002, 010 and 02A make nine hex digits, so a zero fills the last byte. An odd
    // number of ids, as in the next two checks, ends on a full byte and needs no filling.
    EXPECT_EQ(HexBytes(PackKeywordIds(ids)),
              "002010"
              "02A0");
    const std::vector<std::uint16_t> one{0x123};
    EXPECT_EQ(HexBytes(PackKeywordIds(one)), "001123");
    const std::vector<std::uint16_t> three{1, 2, 0xFFF};
    EXPECT_EQ(HexBytes(PackKeywordIds(three)),
              "003001"
              "002FFF");
}

TEST(SpeechKeywords, ReaderStopsAtACutRecordAndDropsWhatDoesNotFit) {
    std::vector<std::string> warnings;
    // The filter keeps reports about other matters out of the count. The observer writes to a
    // local vector and must be removed before that goes out of scope.
    const int observer = QZReport::addObserver([&](const QZReport::Line& l) {
        if (l.text.find("speech.mul") != std::string::npos) warnings.push_back(l.text);
    });
    const std::vector<datagen::SpeechKeywordSpec> good{{0x010, "hello*"}, {0x02A, "*bank*"}};
    const auto base = datagen::EncodeSpeechKeywords(good);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::vector<std::string> texts;
        std::size_t warnings;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, {}, 0});
    cases.push_back({"whole", base, {"hello*", "*bank*"}, 0});
    auto cutHead = base;
    // A record starts with a two-byte id and a two-byte length, high byte first; these three bytes
    // end in the middle of the length.
    cutHead.insert(cutHead.end(), {0x00, 0x05, 0x00});
    cases.push_back({"cut head", cutHead, {"hello*", "*bank*"}, 1});
    auto cutText = base;
    // Id 5 announces nine bytes of text, but three follow. The explicit 7 is needed because the
    // literal begins with a zero byte, at which a plain C string would end.
    for (std::uint8_t b : Bytes(std::string("\x00\x05\x00\x09"
                                            "abc",
                                            7)))
        cutText.push_back(b);
    cases.push_back({"cut text", cutText, {"hello*", "*bank*"}, 1});
    // The overlong text and the ids 0x1000 and 0x8000 cost one warning each, and reading goes on
    // to "last". 0x0FFF is the largest id that fits into twelve bits.
    const std::vector<datagen::SpeechKeywordSpec> odd{
        {0x011, std::string(300, 'x')}, {0x1000, "big"}, {0x8000, "negative"}, {0x0FFF, "last"}};
    cases.push_back({"long and wide ids", datagen::EncodeSpeechKeywords(odd), {"last"}, 3});
    for (const Case& c : cases) {
        // The observer adds to the same list throughout, so it is emptied before each case is
        // read.
        warnings.clear();
        auto read = ReadSpeechKeywords(c.bytes);
        ASSERT_TRUE(read) << c.name;
        std::vector<std::string> texts;
        for (const SpeechKeyword& k : *read) {
            texts.push_back(k.text);
            EXPECT_LE(k.id, kMaxKeywordId);
            EXPECT_GE(k.id, 0);
        }
        EXPECT_EQ(texts, c.texts) << c.name;
        EXPECT_EQ(warnings.size(), c.warnings) << c.name;
    }
    QZReport::removeObserver(observer);
}
