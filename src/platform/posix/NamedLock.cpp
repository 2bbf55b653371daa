// Named locks as flock(2) on files in the user's runtime folder.
#include "platform/NamedLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace plat {
namespace {
// Lock names come from the program and its settings: keep them one plain file name so that
// none can reach outside the runtime folder.
std::string CleanName(std::string_view name) {
    std::string clean;
    for (char c : name) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_' || (c == '.' && !clean.empty());
        clean.push_back(plain ? c : '_');
    }
    if (clean.empty()) clean = "_";
    return clean;
}

// Makes the folder (only its last part) and checks that it is ours and private: /tmp is
// shared, and a folder someone else made there must not be trusted.
bool EnsurePrivateDir(const std::string& dir) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info;
    if (::lstat(dir.c_str(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 0077) == 0;
}

std::string LockPath(std::string_view name) {
    return runtimeDir() + CleanName(name) + ".lock";
}

int FlockRetrying(int fd, int operation) {
    int result;
    do {
        result = ::flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    return result;
}
}  // namespace

std::string runtimeDir() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') return std::string(runtime) + "/velmor/";
    return "/tmp/velmor-" + std::to_string(::getuid()) + "/";
}

void NamedLock::release() {
    // Closing the file ends the flock; the file stays, as unlinking it would race a new holder.
    m_fd.reset();
}

std::optional<NamedLock> NamedLock::tryAcquire(std::string_view name, bool* failed) {
    if (failed) *failed = false;
    std::string dir = runtimeDir();
    if (!EnsurePrivateDir(dir.substr(0, dir.size() - 1))) {
        if (failed) *failed = true;
        return std::nullopt;
    }
    int fd = ::open(LockPath(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (failed) *failed = true;
        return std::nullopt;
    }
    if (FlockRetrying(fd, LOCK_EX | LOCK_NB) != 0) {
        if (failed) *failed = errno != EWOULDBLOCK;
        ::close(fd);
        return std::nullopt;
    }
    return NamedLock(fd);
}

bool NamedLock::isHeld(std::string_view name) {
    int fd = ::open(LockPath(name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;  // never made, so never held
    // A shared probe: it conflicts with a holder but not with another probe.
    bool held = FlockRetrying(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

}  // namespace plat
