// Language sections: reading the chunks, look-ups by index, key and frame, malformed files, finding files.
#include "LanguageSection.h"

#include <gtest/gtest.h>

#include <map>

#include "core/ByteReader.h"
#include "resources/LogCapture.h"
#include "support/datagen/LanguageFiles.h"

namespace {

using datagen::IffWriter;
using datagen::LanguageSectionDescription;

// Packs each value as four little-endian bytes, the form the section's integer chunks take here.
// The cast keeps the bit pattern, so a negative value would go in as two's complement; 1001
// becomes E9 03 00 00.
std::vector<std::uint8_t> Ints(std::initializer_list<std::int32_t> values) {
    velmor::ByteWriter w;
    for (std::int32_t v : values) w.u32le(static_cast<std::uint32_t>(v));
    return w.take();
}

// DATA > LANG > INFO for `count` 8-bit strings, then the chunks `fill` writes.
std::vector<std::uint8_t> Section(std::int32_t count, const std::function<void(IffWriter&)>& fill,
                                  std::int32_t charSize = 1) {
    IffWriter w;
    w.beginForm("DATA").beginForm("LANG");
    // The count goes into INFO exactly as given and is not checked against what `fill` writes, so
    // a test can declare three strings and supply two.
    w.chunk("INFO", datagen::EncodeLanguageInfo("enu", charSize, "intro", count));
    // Runs while LANG is still open, so the chunks land beside INFO and after it.
    fill(w);
    w.endForm().endForm();
    return w.take();
}

}  // namespace

TEST(LanguageSection, ReadsStringsAndTheirExtras) {
    LanguageSectionDescription d;
    d.name = "intro";
    d.strings = {u"Hello", u"caf\u00e9", u""};
    // One first-and-last pair per string, both ends included: string 1 covers frames 10 to 19.
    d.frames = {{0, 9}, {10, 19}, {20, 29}};
    d.fonts = {1, 2, 3};
    const auto bytes = datagen::EncodeLanguageSection(d);

    LanguageSection s;
    ASSERT_TRUE(s.parse(bytes, "intro.enu"));
    EXPECT_TRUE(s.isLoaded());
    EXPECT_EQ(s.getLanguageCode(), "enu");
    EXPECT_EQ(s.getSectionName(), "intro");
    EXPECT_EQ(s.getCharSize(), 1);
    ASSERT_EQ(s.getStringCount(), 3);
    EXPECT_EQ(*s.getStr(0), u"Hello");
    // 8-bit strings are widened with bytes taken as unsigned: 0xE9 is U+00E9.
    EXPECT_EQ(*s.getStr(1), u"caf\u00e9");
    EXPECT_EQ(*s.getStr(2), u"");
    EXPECT_EQ(s.getFonts().size(), 3u);

    std::int32_t index = 0;
    // Frame 15 lies in 10..19, the second pair, so the string comes back together with its index
    // 1.
    EXPECT_EQ(*s.getStrForFrame(15, &index), u"caf\u00e9");
    EXPECT_EQ(index, 1);
    // Frame 30 is one past the last range. The miss must also overwrite the index, which still
    // holds 1 from the look-up above.
    EXPECT_EQ(s.getStrForFrame(30, &index), nullptr);
    EXPECT_EQ(index, -1);
}

TEST(LanguageSection, ReadsWideStringsAndColoursAndPositions) {
    // The first string has characters that do not fit in one byte, so it survives only if the
    // character size 2 from INFO is used for TEXT.
    const std::u16string wide[] = {u"\u65e5\u672c", u"ok"};
    const auto bytes = Section(
        2,
        [&](IffWriter& w) {
            // Three integers per string, packed as red, green, blue from the high byte down: 1, 2,
            // 3 gives 0x010203. The chunk stands before TEXT and POSN after it, so neither place
            // may matter to the parser.
            w.chunk("COLR", Ints({1, 2, 3, 255, 0, 0}));
            w.chunk("TEXT", datagen::EncodeLanguageText(wide, 2));
            w.chunk("POSN", Ints({10, 20, 30, 40}));
        },
        2);
    LanguageSection s;
    ASSERT_TRUE(s.parse(bytes, "intro.jpn"));
    EXPECT_EQ(*s.getStr(0), wide[0]);
    EXPECT_EQ(*s.getStr(1), u"ok");
    ASSERT_EQ(s.getColors().size(), 2u);
    EXPECT_EQ(s.getColors()[0], 0x010203);
    EXPECT_EQ(s.getColors()[1], 0xFF0000);
    // POSN holds an x and y pair per string; the second pair is 30, 40.
    EXPECT_EQ(s.getPositions()[1].y, 40);
}

TEST(LanguageSection, LooksUpByIndexOrByKey) {
    LogCapture log;
    LanguageSectionDescription d;
    d.name = "chat";
    d.strings = {u"zero", u"one"};
    LanguageSection plain;
    // The encoded bytes are a temporary that ends with this statement, so the look-ups below work
    // only if the section does not depend on the caller's buffer.
    ASSERT_TRUE(plain.parse(datagen::EncodeLanguageSection(d), "chat.enu"));
    // Without key lists a number is an index: the count itself is one past the end.
    EXPECT_EQ(plain.getStr(2, true), nullptr);
    // With `true` as second argument the miss is silent. This count has to be taken before the
    // calls below, which do log.
    EXPECT_EQ(log.count("getStr"), 0);
    EXPECT_EQ(plain.getStr(-1), nullptr);
    EXPECT_GT(log.count("given string number (-1) out of range (0-1)"), 0);
    EXPECT_EQ(plain.getStrForFrame(0, nullptr), nullptr);
    EXPECT_GT(log.count("no frame timing information"), 0);

    // With key lists a key larger than the count still finds its string.
    d.keys = {{100, 5000}, {7}};
    LanguageSection keyed;
    ASSERT_TRUE(keyed.parse(datagen::EncodeLanguageSection(d), "chat.enu"));
    EXPECT_EQ(*keyed.getStr(5000), u"zero");
    EXPECT_EQ(*keyed.getStr(7), u"one");
    // 1 is a valid index but nobody's key. Once key lists exist there is no falling back to the
    // index, so the answer is null.
    EXPECT_EQ(keyed.getStr(1, true), nullptr);
}

TEST(LanguageSection, KeyListPointingOutsideTheStringsGivesNull) {
    const std::u16string strings[] = {u"a", u"b"};
    const auto bytes = Section(2, [&](IffWriter& w) {
        w.chunk("TEXT", datagen::EncodeLanguageText(strings, 1));
        // Each record is a string index, a key count and then the keys: string 1 has key 50, and
        // string 9, which does not exist, has key 60.
        w.chunk("TKEY", Ints({1, 1, 50, 9, 1, 60}));
    });
    LanguageSection s;
    // The bad index does not fail the parse; it shows up only when key 60 is looked up. The log
    // capture starts after this, so the message checked below comes from the look-ups.
    ASSERT_TRUE(s.parse(bytes, "bad.enu"));
    LogCapture log;
    EXPECT_EQ(*s.getStr(50), u"b");
    EXPECT_EQ(s.getStr(60), nullptr);
    EXPECT_GT(log.count("out of range (0-1)"), 0);
}

TEST(LanguageSection, SkipsUnknownBlocksWithAWarning) {
    const std::u16string strings[] = {u"x"};
    const auto bytes = Section(1, [&](IffWriter& w) {
        // Three bytes of data, so skipping the chunk must also step over its pad byte to reach the
        // next tag.
        w.chunk("JUNK", std::string_view("odd"));
        // The TEXT inside this form must not be taken for the section's own strings. The form is
        // skipped as a whole, which is why the count below is 2 and not 3.
        w.beginForm("MORE").chunk("TEXT", std::string_view("ignored")).endForm();
        w.chunk("TEXT", datagen::EncodeLanguageText(strings, 1));
    });
    LogCapture log;
    LanguageSection s;
    ASSERT_TRUE(s.parse(bytes, "intro.enu"));
    EXPECT_EQ(*s.getStr(0), u"x");
    EXPECT_EQ(log.count("Ignoring Unexpected FORM or CHUNK."), 2);
}

TEST(LanguageSection, MalformedSectionsFailWithALogLine) {
    const std::u16string two[] = {u"ab", u"c"};
    // Encodes the two strings correctly and then appends `extra` inside the same chunk, so the
    // chunk length is consistent and only the string count can reveal the surplus.
    auto text = [&](std::string_view extra) {
        auto bytes = datagen::EncodeLanguageText(two, 1);
        bytes.insert(bytes.end(), extra.begin(), extra.end());
        return bytes;
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* logged;
    };
    // `logged` is a fragment of the message for the check a row aims at, so a row that fails for
    // another reason does not pass.
    const std::vector<Case> cases = {
        {"TEXT one byte longer than its strings",
         Section(2, [&](IffWriter& w) { w.chunk("TEXT", text(std::string_view("z", 1))); }),
         "TOO MUCH DATA! Check string count."},
        {"TEXT with fewer strings than counted", Section(3, [&](IffWriter& w) { w.chunk("TEXT", text("")); }),
         "NOT ENOUGH DATA! Check string count."},
        {"wide TEXT cut in a character",
         Section(
             1, [&](IffWriter& w) { w.chunk("TEXT", std::string_view("a\0b", 3)); }, 2),
         "NOT ENOUGH DATA! Check string count."},
        {"illegal character size",
         Section(
             1, [](IffWriter&) {}, 3),
         "Illegal character size."},
        {"string count zero", Section(0, [](IffWriter&) {}), "stringCount <= 0."},
        {"string count larger than the file", Section(100000000, [](IffWriter&) {}),
         "stringCount larger than the file."},
        {"key count above 1000",
         Section(1,
                 [](IffWriter& w) {
                     // One above the limit, with no keys following. The range message is expected
                     // although the data is short as well.
                     w.chunk("TKEY", Ints({0, 1001}));
                 }),
         "Key count 1001 outside 0..1000."},
        {"key count beyond the chunk",
         Section(1,
                 [](IffWriter& w) {
                     // 900 is within the limit, but only one key follows: 4 bytes where 3600 are
                     // needed.
                     w.chunk("TKEY", Ints({0, 900, 1}));
                 }),
         "Not enough data for 900 records."},
        {"short COLR",
         Section(2,
                 [](IffWriter& w) {
                     // Two strings need six integers; three cover just the first.
                     w.chunk("COLR", Ints({1, 2, 3}));
                 }),
         "Not enough data for 2 records."},
        {"extra data in TIME",
         Section(1,
                 [](IffWriter& w) {
                     // One string takes one pair of frames, which leaves the third integer over.
                     w.chunk("TIME", Ints({1, 2, 3}));
                 }),
         "extra data in CHUNK"},
        {"extra data in INFO",
         [] {
             IffWriter w;
             auto info = datagen::EncodeLanguageInfo("enu", 1, "intro", 1);
             info.push_back(0);
             w.beginForm("DATA").beginForm("LANG").chunk("INFO", info).endForm().endForm();
             return w.take();
         }(),
         "Extra data in CHUNK INFO."},
        {"INFO code without terminator",
         [] {
             IffWriter w;
             // Eight bytes without a zero: long enough to get past the reader's four-byte minimum
             // for a string, so the failure is the missing terminator.
             w.beginForm("DATA")
                 .beginForm("LANG")
                 .chunk("INFO", std::string_view("enuxxxxx"))
                 .endForm()
                 .endForm();
             return w.take();
         }(),
         "String without terminator"},
        {"no LANG form",
         [] {
             IffWriter w;
             w.beginForm("DATA").chunk("INFO", std::string_view("x")).endForm();
             return w.take();
         }(),
         "Cannot enter FORM 'LANG'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture per row keeps one row's messages from satisfying the next row's check.
        LogCapture log;
        LanguageSection s;
        const velmor::Status status = s.parse(c.bytes, "bad.enu");
        EXPECT_FALSE(status);
        // In most rows INFO is read successfully before the failure, so these checks show that a
        // failed parse does not leave its string count behind.
        EXPECT_FALSE(s.isLoaded());
        EXPECT_EQ(s.getStringCount(), 0);
        EXPECT_GT(log.count(c.logged), 0);
        EXPECT_GT(log.count("File:bad.enu"), 0);
    }
}

TEST(LanguageSection, LoadTriesTheCodeThenTheUsersThenTheDefault) {
    LanguageSectionDescription d;
    d.name = "intro";
    d.strings = {u"hi"};
    // Only the last name to be tried exists, which forces the search through every candidate.
    std::map<std::string, std::vector<std::uint8_t>> files{
        {"language/intro.enu", datagen::EncodeLanguageSection(d)}};
    std::vector<std::string> asked;
    const LanguageFileLoader loader =
        [&](const std::string& name) -> std::optional<std::vector<std::uint8_t>> {
        asked.push_back(name);
        auto it = files.find(name);
        // An empty optional means "no such file" and sends the search on to the next name.
        if (it == files.end()) return std::nullopt;
        return it->second;
    };
    LanguageSection s;
    ASSERT_TRUE(s.load("intro", "fra", "intro", "deu", loader));
    EXPECT_EQ(s.getFileName(), "intro");
    // The code is that of the section found, not the "fra" that was asked for.
    EXPECT_EQ(s.getLanguageCode(), "enu");
    // For each language the bare name comes before the one under "language/". The comparison
    // covers order as well as content, so an extra or repeated request fails too.
    const std::vector<std::string> expected{"intro.fra",          "language/intro.fra", "intro.deu",
                                            "language/intro.deu", "intro.enu",          "language/intro.enu"};
    EXPECT_EQ(asked, expected);

    LogCapture log;
    LanguageSection missing;
    EXPECT_FALSE(missing.load("gt_0000", "enu", "gt_0000", "enu", loader));
    EXPECT_GT(log.count("LanguageSection::load: cannot load from file 'gt_0000'."), 0);
}
