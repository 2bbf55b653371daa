// The test-data writer's install folder: where generated data files go, and a temporary one for tests.
//
// How the test-data writer is organised (read this before adding a format):
// - Install (this file) writes files into a folder; IndexedFiles.h writes the containers most
//   formats sit in (an index file plus its data file, fixed-record files, "verdata.mul" patches);
//   RemapFiles.h writes the ".def" remap tables; SampleInstall.h writes a whole small install.
// - A new format goes in its own pair of files here, named after the format (Art.h/Art.cpp,
//   Hues.h/Hues.cpp, Fonts.h/Fonts.cpp, Language.h/Language.cpp, ...). Give it encoders that
//   return bytes (so a test can corrupt them) and writers that take an Install, built on
//   Install::writeFile, datagen::WriteIndexed or datagen::WriteVerdata and velmor::ByteWriter.
// - Give it one `void WriteSampleXxx(const datagen::Install&)` that writes what a client start
//   needs, and add that function to the list in SampleInstall.cpp: `velmor-datagen --out DIR`
//   then writes it too, and so does every test that asks for a full sample install.
// - Errors while writing (a folder that cannot be made, a full disk) throw std::runtime_error:
//   the test fails with the message, the tool prints it and exits non-zero.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace datagen {

class Install {
public:
    // Uses `root` as the install folder, creating it (and its parents) when missing.
    explicit Install(std::filesystem::path root);
    virtual ~Install() = default;
    Install(const Install&) = delete;
    Install& operator=(const Install&) = delete;

    const std::filesystem::path& root() const { return m_root; }
    // The full path of a file of the install, as text; `relative` uses '/' between folders.
    std::string path(std::string_view relative) const;
    // The install folder as the file manager wants it: ending in '/'.
    std::string folder() const;

    // Writes (replacing) one file; folders in `relative` are created.
    void writeFile(std::string_view relative, std::span<const std::uint8_t> bytes) const;
    void writeText(std::string_view relative, std::string_view text) const;
    // Writes a file of `size` bytes that reads as zeros except for the pieces given; the zeros
    // take no disk space, so large files (a whole map) cost only what a test puts in them.
    struct Piece {
        std::uint64_t offset = 0;
        std::vector<std::uint8_t> bytes;
    };
    void writeSparse(std::string_view relative, std::uint64_t size, std::span<const Piece> pieces) const;
    // Removes a file of the install when it exists.
    void removeFile(std::string_view relative) const;
    std::vector<std::uint8_t> readFile(std::string_view relative) const;

protected:
    std::filesystem::path m_root;
};

// A fresh, empty install folder under the system's temporary folder, removed with everything
// in it when the object goes. `tag` names it, to tell tests apart when one is left behind.
class TempInstall : public Install {
public:
    explicit TempInstall(std::string_view tag = "install");
    ~TempInstall() override;
};

}  // namespace datagen
