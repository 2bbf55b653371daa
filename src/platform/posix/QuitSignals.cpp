// SIGINT and SIGTERM as a quit request: a flag plus a self-pipe that wakes any wait.
#include "platform/posix/QuitSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

#include "platform/Window.h"

namespace plat {
namespace {
// The handler touches only these: lock-free atomics and write(2) are async-signal-safe.
std::atomic<int> g_signalCount{0};
std::atomic<int> g_takenCount{0};
std::atomic<int> g_pipeWrite{-1};
std::atomic<int> g_pipeRead{-1};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnQuitSignal(int) {
    const int savedErrno = errno;
    g_signalCount.fetch_add(1);
    const int fd = g_pipeWrite.load();
    if (fd >= 0) {
        const char byte = 'q';
        // A full pipe already wakes the reader; the byte is only a wake-up.
        [[maybe_unused]] ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}
}  // namespace

void installQuitSignals() {
    static std::once_flag once;
    std::call_once(once, [] {
        int fds[2];
        if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
            g_pipeRead = fds[0];
            g_pipeWrite = fds[1];
        }
        struct sigaction action = {};
        action.sa_handler = OnQuitSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGINT, &action, nullptr);
        ::sigaction(SIGTERM, &action, nullptr);
        // A parent may start us with them blocked; one that arrived before now is delivered
        // here, to the handler, and ends the client through its normal shut-down.
        sigset_t quit;
        sigemptyset(&quit);
        sigaddset(&quit, SIGINT);
        sigaddset(&quit, SIGTERM);
        ::pthread_sigmask(SIG_UNBLOCK, &quit, nullptr);
    });
}

bool quitSignalled() {
    return g_signalCount.load() > 0;
}

int quitSignalHandle() {
    return g_pipeRead.load();
}

void drainQuitSignalPipe() {
    const int fd = g_pipeRead.load();
    if (fd < 0) return;
    char drain[64];
    while (::read(fd, drain, sizeof drain) > 0) {
    }
}

bool takeQuitSignal() {
    const int count = g_signalCount.load();
    int taken = g_takenCount.load();
    if (taken >= count) return false;
    drainQuitSignalPipe();
    while (taken < count) {
        if (g_takenCount.compare_exchange_weak(taken, count)) return true;
    }
    return false;
}

}  // namespace plat
