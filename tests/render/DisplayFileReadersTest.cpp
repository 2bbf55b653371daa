// The display's file readers: "palette.mul", "animinfo.mul" and art sent by the server, each
// read from bytes into a plain value or an error.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "shared/base/render/AnimInfo.h"
#include "shared/base/render/Palette.h"
#include "shared/base/render/ServerArt.h"

namespace {

// Byte i is (7i + 1) mod 256, so a file starts 1, 8, 15. The values repeat only after 256 bytes,
// so input shifted by fewer would fail the comparisons.
std::vector<std::uint8_t> Counting(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return bytes;
}

// A file's size against what each reader takes of it; none for an error.
TEST(DisplayFileReaders, PaletteAndAnimInfoTakeWhatTheFileHolds) {
    struct Case {
        std::size_t size;
        std::optional<std::size_t> paletteBytes;
        std::optional<std::size_t> animEntries;
    };
    // Animinfo entries are byte pairs: 5 bytes give 2 entries with one byte over, and a single
    // byte gives none, which is an error. Past 768 palette bytes or 1000 entries the rest is
    // ignored.
    const std::vector<Case> cases = {
        {0, std::nullopt, std::nullopt},
        {1, 1, std::nullopt},
        {5, 5, 2},
        {768, 768, 384},
        {2001, 768, 1000},
        {5000, 768, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const auto file = Counting(c.size);
        const auto palette = ReadPalette(file);
        ASSERT_EQ(palette.ok(), c.paletteBytes.has_value());
        if (palette) {
            EXPECT_EQ(palette->bytesRead, *c.paletteBytes);
            // Walks the whole table, not just bytesRead, so the tail a short file leaves must be
            // zero.
            for (std::size_t i = 0; i < kPaletteBytes; ++i)
                ASSERT_EQ(palette->rgb[i], i < *c.paletteBytes ? file[i] : 0) << i;
        }
        const auto info = ReadAnimInfo(file);
        ASSERT_EQ(info.ok(), c.animEntries.has_value());
        if (info) {
            EXPECT_EQ(info->entriesRead, *c.animEntries);
            for (std::size_t i = 0; i < info->entries.size(); ++i) {
                // For 5 bytes the entries are {1, 8} and {15, 22}; from entry 2 on each must hold
                // the default {4, 2}.
                const std::array<std::uint8_t, 2> expected =
                    i < *c.animEntries ? std::array<std::uint8_t, 2>{file[2 * i], file[2 * i + 1]}
                                       : std::array<std::uint8_t, 2>{4, 2};
                ASSERT_EQ(info->entries[i], expected) << i;
            }
        }
    }
}

TEST(DisplayFileReaders, ServerArtThatCannotBeStoredIsAnError) {
    // Puts runBytes in bytes 0..3 and height in bytes 6..7, low byte first. The size checks allow
    // buffers shorter than a header.
    auto header = [](std::uint32_t runBytes, std::uint16_t height, std::size_t size) {
        std::vector<std::uint8_t> bytes(size, 0);
        for (int i = 0; i < 4 && static_cast<std::size_t>(i) < size; ++i)
            bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(runBytes >> (8 * i));
        if (size > 7) {
            bytes[6] = static_cast<std::uint8_t>(height);
            bytes[7] = static_cast<std::uint8_t>(height >> 8);
        }
        return bytes;
    };
    struct Case {
        const char* what;
        std::int32_t artId;
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    // An item claims 8 header bytes, 2 per row and its run bytes: 8 + 2 * 10 = 28. With 0xFFFFFFF8
    // run bytes the sum is 2^32, which would wrap to 0 in 32 bits and seem to fit.
    const std::vector<Case> cases = {
        {"land short of its pixels", 5, std::vector<std::uint8_t>(2023, 1), "fewer than 2024"},
        {"item without a whole header", 0x4005, header(0, 0, 7), "has no header"},
        {"row table past the bytes", 0x4005, header(0, 10, 20), "claims 28 bytes but 20 arrived"},
        {"run bytes near 4 GiB", 0x4005, header(0xFFFFFFF8, 0, 64), "claims 4294967296 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto stored = ServerArtToStore(c.bytes, c.artId);
        ASSERT_FALSE(stored.ok());
        EXPECT_NE(stored.error().message.find(c.message), std::string::npos) << stored.error().message;
    }
    // Long land art keeps its first 2048 bytes; an item exactly its header's size is kept whole.
    const auto land = ServerArtToStore(Counting(3000), 5);
    ASSERT_TRUE(land.ok());
    EXPECT_EQ(*land, std::vector<std::uint8_t>(Counting(2048)));
    // 8 + 2 * 2 + 4 = 16, so the claim equals the size. An error would become an empty vector
    // below and fail the comparison.
    const auto item = header(4, 2, 16);
    EXPECT_EQ(ServerArtToStore(item, 0x4005).valueOr({}), item);
}

}  // namespace
