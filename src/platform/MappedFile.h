// Memory-mapped files: read-only views of data files and read-write mappings of the cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/Result.h"

namespace plat {

class MappedFile {
public:
    MappedFile() = default;
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    // Maps a whole existing file read-only. A missing or zero-length file is an error.
    static velmor::Result<MappedFile> openRead(const std::string& path);
    // Opens or creates a file, sets its length to `size` (sparse) and maps it shared read-write.
    static velmor::Result<MappedFile> openReadWrite(const std::string& path, std::size_t size);

    std::span<const std::uint8_t> data() const { return {m_base, m_size}; }
    std::span<std::uint8_t> writable() { return m_writable ? std::span<std::uint8_t>{m_base, m_size} : std::span<std::uint8_t>{}; }
    std::size_t size() const { return m_size; }
    bool isOpen() const { return m_base != nullptr; }
    // Writes dirty pages of a read-write mapping back to the file.
    bool flush();
    void close();

private:
    std::uint8_t* m_base = nullptr;
    std::size_t m_size = 0;
    bool m_writable = false;
};

}  // namespace plat
