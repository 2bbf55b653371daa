// The IFF walk: nesting, pad bytes, strings and integers, error lines, malformed files, a real AIFF.
#include "Iff.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

#include "resources/LogCapture.h"
#include "support/datagen/LanguageFiles.h"
#include "support/harness/TempDir.h"

namespace {

constexpr IffTag kData = MakeIffTag("DATA");
constexpr IffTag kLang = MakeIffTag("LANG");
constexpr IffTag kOdd = MakeIffTag("ODDC");
constexpr IffTag kEven = MakeIffTag("EVEN");

std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<std::uint8_t> bytes;
    for (int v : values) bytes.push_back(static_cast<std::uint8_t>(v));
    return bytes;
}

// DATA > LANG > ODDC "ab\0" (odd, padded) and EVEN "xyz\0" + int32 LE 7 + int32 BE 9.
std::vector<std::uint8_t> SampleFile() {
    datagen::IffWriter w;
    w.beginForm("DATA").beginForm("LANG");
    w.chunk("ODDC", std::string_view("ab\0", 3));
    w.chunk("EVEN", Bytes({'x', 'y', 'z', 0, 7, 0, 0, 0, 0, 0, 0, 9}));
    w.endForm().endForm();
    return w.take();
}

}  // namespace

TEST(Iff, WalksNestedFormsAndSkipsThePadByteOfAnOddChunk) {
    const auto file = SampleFile();
    Iff iff(file);
    iff.setFileName("sample.iff");
    EXPECT_TRUE(iff.isForm(0));
    EXPECT_TRUE(iff.isForm(kData));
    EXPECT_FALSE(iff.isForm(kLang));
    ASSERT_TRUE(iff.enterForm(kData));
    ASSERT_TRUE(iff.enterForm(kLang));
    EXPECT_EQ(iff.getDepth(), 2u);
    EXPECT_FALSE(iff.atEndOfChunk());

    EXPECT_TRUE(iff.isChunk(kOdd));
    EXPECT_FALSE(iff.isChunk(0));
    ASSERT_TRUE(iff.enterChunk(kOdd));
    EXPECT_EQ(iff.charsLeft(), 3u);
    EXPECT_EQ(iff.getCurrentData().size(), 3u);
    ASSERT_TRUE(iff.exitChunk(kOdd));
    // 12 + 12 bytes of FORM headers, then 8 + 3 + 1 pad: the next tag is at 36.
    EXPECT_EQ(iff.getCurrentTag(), kEven);
    EXPECT_EQ(iff.getCurrentData().data() - file.data(), 36);

    ASSERT_TRUE(iff.enterChunk(kEven));
    auto text = iff.readString();
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "xyz");
    EXPECT_EQ(*iff.readInt32(), 7);
    EXPECT_EQ(*iff.readInt32(true), 9);
    EXPECT_TRUE(iff.atEndOfChunk());
    EXPECT_EQ(iff.charsLeft(), 0u);
    ASSERT_TRUE(iff.exitChunk(kEven, true));
    EXPECT_TRUE(iff.atEndOfChunk());
    ASSERT_TRUE(iff.exitForm(kLang));
    ASSERT_TRUE(iff.exitForm(kData));
    EXPECT_EQ(iff.getDepth(), 0u);
    EXPECT_EQ(iff.getCurrentTag(), 0u);
}

TEST(Iff, ErrorLineNamesFileTagPathAndCurrentTag) {
    const auto file = SampleFile();
    LogCapture log;
    Iff iff(file);
    iff.setFileName("sample.iff");
    ASSERT_TRUE(iff.enterForm(kData));
    ASSERT_TRUE(iff.enterForm(kLang));
    auto status = iff.enterChunk(kEven);
    ASSERT_FALSE(status);
    const std::string line =
        "File:sample.iff, Path:/DATA/LANG: Cannot enter CHUNK 'EVEN' Tag at current position = 'ODDC'.";
    EXPECT_EQ(status.error().message, line);
    EXPECT_GT(log.count("bool Iff::enterChunk (IffTag tag) " + line), 0);
    // The failed enter leaves the walk where it was.
    EXPECT_TRUE(iff.isChunk(kOdd));
}

TEST(Iff, RefusesWhatThePartsRequire) {
    const auto file = SampleFile();
    LogCapture log;
    Iff iff(file);
    EXPECT_FALSE(iff.enterChunk(0));
    EXPECT_GT(log.count("Cannot enter CHUNK '"), 0);
    EXPECT_FALSE(iff.enterForm(kLang));
    EXPECT_GT(log.count("Cannot enter FORM 'LANG'"), 0);
    EXPECT_FALSE(iff.exitChunk(kOdd));
    EXPECT_GT(log.count("depth <= 0. Cannot exit CHUNK 'ODDC'"), 0);
    EXPECT_FALSE(iff.exitForm(0));
    EXPECT_GT(log.count("depth <= 0. Cannot exit FORM"), 0);
    EXPECT_EQ(iff.charsLeft(), 0u);
    EXPECT_GT(log.count("unsigned int Iff::charsLeft (void)"), 0);

    // "ab\0" leaves three bytes in the chunk: a string read wants four.
    ASSERT_TRUE(iff.enterForm(kData));
    ASSERT_TRUE(iff.enterForm(kLang));
    ASSERT_TRUE(iff.enterChunk(kOdd));
    EXPECT_FALSE(iff.readString());
    EXPECT_TRUE(
        log.count("void Iff::readString File:, Path:/DATA/LANG/ODDC: At end of CHUNK. Not enough data ?") >
        0);
    EXPECT_FALSE(iff.readInt32());
    EXPECT_FALSE(iff.exitChunk(kOdd, true));
    EXPECT_GT(log.count("extra data in CHUNK"), 0);
    // The block is left even so; the walk goes on with the next chunk.
    EXPECT_EQ(iff.getCurrentTag(), kEven);

    Iff empty(std::span<const std::uint8_t>{});
    EXPECT_FALSE(empty.isForm(0));
    EXPECT_GT(log.count("Function:Iff::isForm: no current data!"), 0);
}

TEST(Iff, DeepNestingKeepsTheOuterEntries) {
    constexpr int kLevels = 70;
    datagen::IffWriter w;
    for (int i = 0; i < kLevels; ++i) w.beginForm(i == 0 ? "OUT0" : "NEST");
    w.chunk("LEAF", std::string_view("abc\0", 4));
    for (int i = 0; i < kLevels; ++i) w.endForm();
    const auto file = w.take();

    Iff iff(file);
    for (int i = 0; i < kLevels; ++i) ASSERT_TRUE(iff.enterForm(0)) << i;
    ASSERT_TRUE(iff.enterChunk(MakeIffTag("LEAF")));
    EXPECT_EQ(*iff.readString(), "abc");
    const std::string line = iff.reportError("test", "where", false).message;
    EXPECT_EQ(line.rfind("File:, Path:/OUT0/NEST/", 0), 0u) << line;
    ASSERT_TRUE(iff.exitChunk(0));
    for (int i = 0; i < kLevels; ++i) ASSERT_TRUE(iff.exitForm(0));
    EXPECT_EQ(iff.getCurrentData().size(), 0u);
}

TEST(Iff, ParentThatForgetsThePadStillEndsAtItsOwnEnd) {
    // FORM LANG of length 4 + 8 + 3: the pad byte of its odd chunk is not counted.
    const auto file = Bytes(
        {'F', 'O', 'R', 'M', 0, 0, 0, 15, 'L', 'A', 'N', 'G', 'O', 'D', 'D', 'C', 0, 0, 0, 3, 'a', 'b', 0});
    Iff iff(file);
    ASSERT_TRUE(iff.enterForm(kLang));
    ASSERT_TRUE(iff.enterChunk(kOdd));
    ASSERT_TRUE(iff.exitChunk(kOdd));
    EXPECT_TRUE(iff.atEndOfChunk());
    ASSERT_TRUE(iff.exitForm(kLang));
}

// Each malformed file is walked as a reader of language files would; each must give an
// error value and a log line, and never read outside the buffer (the sanitizer build checks).
TEST(Iff, MalformedFilesGiveAnErrorAndALogLine) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"FORM length past the data", Bytes({'F', 'O', 'R', 'M', 0, 0, 1, 0, 'D', 'A', 'T', 'A'}),
         "does not fit the enclosing block"},
        {"FORM length below its type", Bytes({'F', 'O', 'R', 'M', 0, 0, 0, 2, 'D', 'A', 'T', 'A'}),
         "Cannot enter FORM 'DATA'"},
        {"truncated FORM header", Bytes({'F', 'O', 'R', 'M', 0, 0}), "Cannot enter FORM 'DATA'"},
        {"chunk length past its parent", Bytes({'F', 'O', 'R', 'M', 0, 0, 0, 16, 'D', 'A', 'T', 'A',
                                                'T', 'E', 'X', 'T', 0, 0, 0, 9,  'a', 'b', 'c', 0}),
         "Cannot enter CHUNK 'TEXT'. Its length 9 does not fit"},
        {"chunk length near 4 GiB", Bytes({'F', 'O', 'R', 'M', 0,    0,    0,    16,   'D', 'A', 'T', 'A',
                                           'T', 'E', 'X', 'T', 0xFF, 0xFF, 0xFF, 0xF8, 'a', 'b', 'c', 0}),
         "does not fit"},
        {"truncated chunk header",
         Bytes({'F', 'O', 'R', 'M', 0, 0, 0, 8, 'D', 'A', 'T', 'A', 'T', 'E', 'X', 'T'}),
         "Cannot enter CHUNK 'TEXT'"},
        {"string without terminator", Bytes({'F', 'O', 'R', 'M', 0, 0, 0, 16, 'D', 'A', 'T', 'A',
                                             'T', 'E', 'X', 'T', 0, 0, 0, 4,  'a', 'b', 'c', 'd'}),
         "String without terminator"},
        {"integer past the chunk", Bytes({'F', 'O', 'R', 'M', 0, 0, 0, 18,  'D', 'A', 'T', 'A', 'T',
                                          'E', 'X', 'T', 0,   0, 0, 5, 'a', 0,   1,   0,   0,   0}),
         "At end of CHUNK. Not enough data ?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // Copy into a buffer of exactly the file's size so that an overrun is caught.
        const std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[c.bytes.size()]);
        std::copy(c.bytes.begin(), c.bytes.end(), exact.get());
        Iff iff(std::span<const std::uint8_t>(exact.get(), c.bytes.size()));
        iff.setFileName("bad.iff");
        velmor::Status status = iff.enterForm(kData);
        if (status) status = iff.enterChunk(MakeIffTag("TEXT"));
        if (status) {
            auto text = iff.readString();
            status = text ? velmor::Status() : velmor::Status(text.error());
        }
        if (status) {
            auto number = iff.readInt32();
            status = number ? velmor::Status() : velmor::Status(number.error());
        }
        ASSERT_FALSE(status);
        EXPECT_NE(status.error().message.find("File:bad.iff"), std::string::npos) << status.error().message;
        EXPECT_GT(log.count(c.logged), 0) << status.error().message;
    }
}

// A file no one here wrote: sox makes an AIFF ("FORM" of type "AIFF" holding COMM and SSND).
TEST(Iff, WalksAnAiffFileMadeBySox) {
    if (std::system("command -v sox >/dev/null 2>&1") != 0) {
        GTEST_SKIP()
            << "sox is not installed (tools/lib.sh installs it); the real-file test of the IFF reader "
               "did not run";
    }
    const velmor::harness::TempDir dir;
    const std::string aiff = dir.file("tone.aiff");
    // 8000 Hz, mono, 16-bit, 101 frames: the SSND chunk holds 8 bytes of offset and block
    // size, then 2 × 101 sample bytes. sox also writes a comment chunk, walked like any other.
    const std::string command = "sox -q -r 8000 -n -c 1 -b 16 '" + aiff + "' synth 101s sine 440";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(aiff, std::ios::binary);
    const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
    ASSERT_GT(file.size(), 12u);

    Iff iff(file);
    iff.setFileName("tone.aiff");
    ASSERT_TRUE(iff.enterForm(MakeIffTag("AIFF")));
    bool sawComm = false;
    bool sawSound = false;
    while (!iff.atEndOfChunk()) {
        const IffTag tag = iff.getCurrentTag();
        ASSERT_NE(tag, 0u);
        ASSERT_TRUE(iff.enterChunk(tag));
        if (tag == MakeIffTag("COMM")) {
            sawComm = true;
            EXPECT_EQ(iff.charsLeft(), 18u);
            // u16 channels, u32 frames, u16 sample size, all big-endian.
            const auto data = iff.getCurrentData();
            EXPECT_EQ((data[2] << 24) | (data[3] << 16) | (data[4] << 8) | data[5], 101);
            EXPECT_EQ((data[6] << 8) | data[7], 16);
            EXPECT_EQ(*iff.readInt32(true), 0x00010000);  // one channel, then the frames' high half
        } else if (tag == MakeIffTag("SSND")) {
            sawSound = true;
            EXPECT_EQ(iff.charsLeft(), 8u + 2u * 101u);
        }
        ASSERT_TRUE(iff.exitChunk(tag));
    }
    ASSERT_TRUE(iff.exitForm(MakeIffTag("AIFF")));
    EXPECT_TRUE(sawComm);
    EXPECT_TRUE(sawSound);
    EXPECT_EQ(iff.getCurrentData().size(), 0u);
}
