// Closing a descriptor owned by plat::FileHandle.
#include "platform/FileHandle.h"

#include <unistd.h>

namespace plat {

void FileHandle::reset() {
    // Not retried on EINTR: on Linux the descriptor is gone either way.
    if (m_fd >= 0) ::close(std::exchange(m_fd, -1));
}

}  // namespace plat
