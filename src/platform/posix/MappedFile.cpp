// Memory-mapped files through open, fstat and mmap.
#include "platform/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

namespace plat {
namespace {
// Maps whole regular files into memory, either read-only or as a shared writable mapping of a
// chosen size. Both open functions check the file, map it and hand over a MappedFile that owns the
// mapping, while the descriptor is closed on return. Ownership moves with the object and ends in
// close, which the destructor calls too. Failures come back as error values that name the path
// and, for a failed system call, the reason from errno.
velmor::Error SystemError(const char* what, const std::string& path, int error) {
    return velmor::MakeError(std::string(what) + " " + path + ": " + std::strerror(error));
}

// Closes the descriptor on every way out; the mapping stays valid without it.
struct FileHandle {
    int fd;
    ~FileHandle() {
        if (fd >= 0) ::close(fd);
    }
};
}  // namespace

// The source is left empty, so its destructor has nothing to unmap and the mapping is released
// once.
MappedFile::MappedFile(MappedFile&& other) noexcept
    : m_base(std::exchange(other.m_base, nullptr)),
      m_size(std::exchange(other.m_size, 0)),
      m_writable(std::exchange(other.m_writable, false)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    // Without this test, assigning an object to itself would unmap its own memory first.
    if (this != &other) {
        close();
        m_base = std::exchange(other.m_base, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_writable = std::exchange(other.m_writable, false);
    }
    return *this;
}

MappedFile::~MappedFile() {
    close();
}

// May be called again: a null base skips the unmapping. Pointers into the mapping are invalid
// afterwards.
void MappedFile::close() {
    if (m_base != nullptr) ::munmap(m_base, m_size);
    m_base = nullptr;
    m_size = 0;
    m_writable = false;
}

// MS_SYNC waits until the changed pages are written. An empty or read-only object gives false, not
// a success with nothing to do.
bool MappedFile::flush() {
    if (m_base == nullptr || !m_writable) return false;
    return ::msync(m_base, m_size, MS_SYNC) == 0;
}

velmor::Result<MappedFile> MappedFile::openRead(const std::string& path) {
    FileHandle file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    // errno is passed by value here, before the handle's destructor calls close, which could
    // change it.
    if (file.fd < 0) return SystemError("cannot open", path, errno);
    struct stat info;
    if (::fstat(file.fd, &info) != 0) return SystemError("cannot read the size of", path, errno);
    if (!S_ISREG(info.st_mode)) return velmor::MakeError("not a regular file: " + path);
    // An empty file has nothing to map (mmap refuses a zero length).
    if (info.st_size <= 0) return velmor::MakeError("empty file: " + path);
    // Matters where size_t is narrower than the file size type, as on a 32-bit build with 64-bit
    // file offsets; the cast below would cut the size there.
    if (static_cast<std::uint64_t>(info.st_size) > std::numeric_limits<std::size_t>::max())
        return velmor::MakeError("file too large to map: " + path);
    const auto size = static_cast<std::size_t>(info.st_size);
    void* base = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.fd, 0);
    // mmap reports failure as MAP_FAILED, which is not a null pointer.
    if (base == MAP_FAILED) return SystemError("cannot map", path, errno);
    MappedFile mapped;
    mapped.m_base = static_cast<std::uint8_t*>(base);
    mapped.m_size = size;
    return mapped;
}

// The file ends up exactly size bytes long: a longer one is cut, a shorter one grows, and the
// content within size is kept.
velmor::Result<MappedFile> MappedFile::openReadWrite(const std::string& path, std::size_t size) {
    if (size == 0) return velmor::MakeError("cannot map zero bytes of " + path);
    // ftruncate takes a signed off_t, so a larger size would not survive the cast.
    if (size > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
        return velmor::MakeError("mapping too large for " + path);
    FileHandle file{::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)};
    if (file.fd < 0) return SystemError("cannot open", path, errno);
    struct stat info;
    if (::fstat(file.fd, &info) != 0) return SystemError("cannot read the size of", path, errno);
    if (!S_ISREG(info.st_mode)) return velmor::MakeError("not a regular file: " + path);
    // Extending with ftruncate leaves a hole that reads as zeros and takes no disk space.
    if (::ftruncate(file.fd, static_cast<off_t>(size)) != 0) return SystemError("cannot resize", path, errno);
    // MAP_SHARED carries writes through to the file; with a private mapping they would stay in
    // this process.
    void* base = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, file.fd, 0);
    if (base == MAP_FAILED) return SystemError("cannot map", path, errno);
    MappedFile mapped;
    mapped.m_base = static_cast<std::uint8_t*>(base);
    mapped.m_size = size;
    mapped.m_writable = true;
    return mapped;
}

}  // namespace plat
