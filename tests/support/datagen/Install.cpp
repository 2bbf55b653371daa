// The test-data writer's install folder: file writes, and temporary folders for tests.
#include "Install.h"

#include <atomic>
#include <chrono>
#include <algorithm>
#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>

namespace datagen {

namespace fs = std::filesystem;

// Turns paths relative to one root folder into files on disk and reports failed writes as
// std::runtime_error with the path in the message. The constructor makes the root first, and the
// file methods join their relative path to m_root. writeText and the emptying step of writeSparse
// go through writeFile, so folder creation sits in one place. TempInstall passes the constructor a
// newly made-up folder name and deletes the whole tree in its destructor.
Install::Install(fs::path root) : m_root(std::move(root)) {
    std::error_code ec;
    fs::create_directories(m_root, ec);
    if (ec)
        throw std::runtime_error("cannot create install folder '" + m_root.string() + "': " + ec.message());
}

std::string Install::path(std::string_view relative) const {
    return (m_root / fs::path(relative)).string();
}

std::string Install::folder() const {
    std::string text = m_root.string();
    if (text.empty() || text.back() != '/') text += '/';
    return text;
}

void Install::writeFile(std::string_view relative, std::span<const std::uint8_t> bytes) const {
    const fs::path target = m_root / fs::path(relative);
    std::error_code ec;
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing before the check flushes the buffer, so a full disk that only shows on the last
    // flush still sets the fail state and throws.
    out.close();
    if (!out) throw std::runtime_error("cannot write '" + target.string() + "'");
}

void Install::writeText(std::string_view relative, std::string_view text) const {
    writeFile(relative, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

void Install::writeSparse(std::string_view relative, std::uint64_t size,
                          std::span<const Piece> pieces) const {
    // Emptying the file first drops old content: resize_file alone would keep the old bytes up to
    // the new size, and they would not read as zeros.
    writeFile(relative, {});
    const fs::path target = m_root / fs::path(relative);
    std::error_code ec;
    fs::resize_file(target, size, ec);
    if (ec) throw std::runtime_error("cannot size '" + target.string() + "': " + ec.message());
    // Opening with `in` as well as `out` keeps the size just set; `out` alone would truncate the
    // file.
    std::fstream out(target, std::ios::binary | std::ios::in | std::ios::out);
    for (const Piece& piece : pieces) {
        // A piece may end exactly at the end: with size 100, 4 bytes at offset 96 pass and 5
        // throw.
        if (piece.offset + piece.bytes.size() > size)
            throw std::invalid_argument("piece past the end of the file");
        out.seekp(static_cast<std::streamoff>(piece.offset));
        out.write(reinterpret_cast<const char*>(piece.bytes.data()),
                  static_cast<std::streamsize>(piece.bytes.size()));
    }
    out.close();
    if (!out) throw std::runtime_error("cannot write '" + target.string() + "'");
}

void Install::removeFile(std::string_view relative) const {
    std::error_code ec;
    fs::remove(m_root / fs::path(relative), ec);
}

std::vector<std::uint8_t> Install::readFile(std::string_view relative) const {
    const fs::path source = m_root / fs::path(relative);
    std::ifstream in(source, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read '" + source.string() + "'");
    in.seekg(0, std::ios::end);
    // tellg() gives -1 on failure, which the max turns into an empty result.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

namespace {
fs::path FreshTempFolder(std::string_view tag) {
    // A random tag per process and a counter keep parallel test programs and repeated runs apart.
    static const unsigned processTag = std::random_device{}();
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    std::string name = "velmor-" + std::string(tag) + "-" + std::to_string(processTag) + "-" +
                       std::to_string(stamp) + "-" + std::to_string(counter.fetch_add(1));
    return fs::temp_directory_path() / name;
}
}  // namespace

TempInstall::TempInstall(std::string_view tag) : Install(FreshTempFolder(tag)) {}

TempInstall::~TempInstall() {
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing, since an exception
    // leaving a destructor would end the program.
    fs::remove_all(m_root, ec);
}

}  // namespace datagen
