// Mapped files: what cannot be mapped is an error value; read-write maps reach the file.
#include "platform/MappedFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/harness/TempDir.h"

using velmor::harness::TempDir;

TEST(MappedFile, UnmappableFilesAreErrors) {
    TempDir dir;
    dir.write("empty.mul", std::string_view());
    std::filesystem::create_directory(dir.file("folder"));
    // Three different causes: no file, a file of zero length and a folder. Each error message has
    // to name the file.
    for (const char* name : {"missing.mul", "empty.mul", "folder"}) {
        auto mapped = plat::MappedFile::openRead(dir.file(name));
        ASSERT_FALSE(mapped.ok()) << name;
        EXPECT_NE(mapped.error().message.find(name), std::string::npos) << mapped.error().message;
    }
    // A size of zero is refused, as an empty range cannot be mapped. The next line shows that
    // parent folders are not created.
    EXPECT_FALSE(plat::MappedFile::openReadWrite(dir.file("zero.mul"), 0).ok());
    EXPECT_FALSE(plat::MappedFile::openReadWrite(dir.file("no/such/folder.mul"), 16).ok());
}

TEST(MappedFile, ReadMapShowsTheFile) {
    TempDir dir;
    std::string path = dir.write("art.mul", "\x01\x02\x03");
    auto mapped = plat::MappedFile::openRead(path);
    ASSERT_TRUE(mapped.ok()) << mapped.error().message;
    ASSERT_EQ(mapped->size(), 3u);
    EXPECT_EQ(mapped->data()[2], 3);
    // A read-only map offers no writable bytes, and with nothing to write back flush reports
    // false.
    EXPECT_TRUE(mapped->writable().empty());
    EXPECT_FALSE(mapped->flush());

    // The move hands the mapping over and leaves the source closed, so only one object unmaps it.
    plat::MappedFile moved = std::move(*mapped);
    EXPECT_FALSE(mapped->isOpen());
    EXPECT_EQ(moved.data()[0], 1);
    moved.close();
    // Closing twice must do no harm.
    moved.close();
    EXPECT_FALSE(moved.isOpen());
    EXPECT_TRUE(moved.data().empty());
}

TEST(MappedFile, ReadWriteMapIsSizedAndFlushedToTheFile) {
    TempDir dir;
    std::string path = dir.file("cache.bin");
    {
        auto mapped = plat::MappedFile::openReadWrite(path, 1 << 20);
        ASSERT_TRUE(mapped.ok()) << mapped.error().message;
        auto bytes = mapped->writable();
        ASSERT_EQ(bytes.size(), 1u << 20);
        EXPECT_EQ(bytes[12345], 0);  // new space reads as zeros
        bytes[0] = 0xAB;
        // Marks the last byte as well as the first, to show that the file was grown to its full 1
        // MiB.
        bytes[bytes.size() - 1] = 0xCD;
        EXPECT_TRUE(mapped->flush());
        // Reads through an ordinary stream while the map is still open, so the flush and not the
        // close has to make the bytes visible.
        std::ifstream in(path, std::ios::binary);
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_EQ(content.size(), 1u << 20);
        // char may be signed, in which case 0xAB would compare as -85 without the cast.
        EXPECT_EQ(static_cast<std::uint8_t>(content.front()), 0xAB);
        EXPECT_EQ(static_cast<std::uint8_t>(content.back()), 0xCD);
    }
    // Opening again keeps what was written, up to the new size.
    auto again = plat::MappedFile::openReadWrite(path, 16);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->data()[0], 0xAB);
    // The smaller size cuts the file from 1 MiB to 16 bytes; the first byte survives.
    EXPECT_EQ(std::filesystem::file_size(path), 16u);
}
