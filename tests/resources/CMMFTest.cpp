// Mapped files: read-only views, the "MMF Error" box, fixed-size writable mappings.
#include "shared/base/resources/CMMF.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/MessageBox.h"
#include "support/datagen/Install.h"

namespace {

// Maps small files from a temporary folder and checks the view, the bounds of reads and what
// failure leaves behind. The read-only class is tested on a good file and on two bad ones, whose
// failures are observed through the recorded message boxes. The writable class is judged by the
// file on disk after its mapping has ended.
TEST(CMMF, MapsAFileAndReadsInsideIt) {
    datagen::TempInstall dir{"mmf"};
    dir.writeText("data.mul", "0123456789");
    CMMF map(dir.path("data.mul"));
    const std::uint8_t* view = map.Open();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(map.size(), 10);
    char out[8] = {};
    EXPECT_EQ(map.Read(2, 3, out), 3);
    EXPECT_EQ(std::string(out, 3), "234");
    // Only 10 - 8 = 2 bytes remain, so the count returned is shorter than the count asked for. An
    // offset at the end or below zero yields 0.
    EXPECT_EQ(map.Read(8, 5, out), 2);  // cut at the end of the file
    EXPECT_EQ(map.Read(10, 1, out), 0);
    EXPECT_EQ(map.Read(-1, 1, out), 0);
    map.Close();
    EXPECT_EQ(map.view(), nullptr);
}

TEST(CMMF, MissingOrEmptyFileShowsTheMmfErrorBoxAndGivesNull) {
    datagen::TempInstall dir{"mmf"};
    dir.writeText("empty.mul", "");
    const struct {
        const char* file;
        const char* text;
    } cases[] = {{"missing.mul", "Failed to open mmf "}, {"empty.mul", "Failed to create mapping for mmf "}};
    for (const auto& c : cases) {
        // Boxes are recorded globally, so each case starts from none and can demand exactly one.
        plat::clearRecordedBoxes();
        CMMF map(dir.path(c.file));
        EXPECT_EQ(map.Open(), nullptr) << c.file;
        const auto boxes = plat::recordedBoxes();
        ASSERT_EQ(boxes.size(), 1u) << c.file;
        EXPECT_EQ(boxes[0].caption, "MMF Error");
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test. The error number after the prefix is left open.
        EXPECT_EQ(boxes[0].text.rfind(std::string(c.text) + dir.path(c.file) + ": Error ", 0), 0u)
            << boxes[0].text;
    }
    plat::clearRecordedBoxes();
}

TEST(CMMF_Wr, CreatesTheFileAtItsSizeAndKeepsWhatWasWritten) {
    datagen::TempInstall dir{"mmf"};
    {
        CMMF_Wr map(dir.path("cache0.qz"), 4096);
        std::uint8_t* view = map.Open();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(map.data().size(), 4096u);
        view[0] = 0xAB;
        view[4095] = 0xCD;
    }
    const auto bytes = dir.readFile("cache0.qz");
    ASSERT_EQ(bytes.size(), 4096u);
    EXPECT_EQ(bytes[0], 0xAB);
    EXPECT_EQ(bytes[4095], 0xCD);
    EXPECT_EQ(bytes[1], 0);
}

}  // namespace
