// CMMF and CMMF_Wr: a data file mapped read-only, and a file mapped read-write at a fixed size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/MappedFile.h"

// A whole file mapped read-only. Open shows a box ("MMF Error") when the file cannot be
// mapped, and gives null.
class CMMF {
public:
    explicit CMMF(std::string_view name);
    ~CMMF();
    CMMF(const CMMF&) = delete;
    CMMF& operator=(const CMMF&) = delete;

    // Maps the file; the first mapped byte, or null.
    const std::uint8_t* Open();
    void Close();
    // Copies `length` bytes from `offset`, as far as they lie inside the file; the bytes copied.
    std::int32_t Read(std::int64_t offset, std::int32_t length, void* destination) const;

    std::span<const std::uint8_t> data() const { return m_file.data(); }
    const std::uint8_t* view() const { return m_file.isOpen() ? m_file.data().data() : nullptr; }
    std::int64_t size() const { return static_cast<std::int64_t>(m_file.size()); }
    const std::string& name() const { return m_name; }

private:
    std::string m_name;
    plat::MappedFile m_file;
};

// A file opened or created for reading and writing and mapped at exactly the size given, which
// becomes the file's length. The mapping is written back to disk when the object goes.
class CMMF_Wr {
public:
    CMMF_Wr(std::string_view name, std::int64_t size);
    ~CMMF_Wr();
    CMMF_Wr(const CMMF_Wr&) = delete;
    CMMF_Wr& operator=(const CMMF_Wr&) = delete;

    // Maps the file; the first mapped byte, or null.
    std::uint8_t* Open();
    bool Flush();

    std::span<std::uint8_t> data() { return m_file.writable(); }
    std::uint8_t* view() { return m_file.isOpen() ? m_file.writable().data() : nullptr; }
    std::int64_t size() const { return m_size; }
    const std::string& name() const { return m_name; }

private:
    std::string m_name;
    std::int64_t m_size;
    plat::MappedFile m_file;
};
