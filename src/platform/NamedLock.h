// Named locks between processes of the same user (single instance, log numbering, patcher).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/FileHandle.h"

namespace plat {

// The folder of the lock files: $XDG_RUNTIME_DIR/velmor/, else /tmp/velmor-$UID/ (created 0700).
std::string runtimeDir();

// An exclusive flock on <runtimeDir>/<name>.lock, held until destruction or release().
class NamedLock {
public:
    NamedLock() = default;

    // Takes the lock when no other holder has it; none when it is held elsewhere or the
    // lock file cannot be made (then `failed` is set, when given).
    static std::optional<NamedLock> tryAcquire(std::string_view name, bool* failed = nullptr);
    // True when another process (or another NamedLock in this one) holds the lock.
    static bool isHeld(std::string_view name);

    bool held() const { return m_fd.valid(); }
    void release();

private:
    explicit NamedLock(int fd) : m_fd(fd) {}
    FileHandle m_fd;
};

}  // namespace plat
