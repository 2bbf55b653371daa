// QZReport: the logging facility every part of the client reports progress and faults to.
#include "shared/base/foundation/QZReport.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/InstallConfig.h"
#include "platform/MessageBox.h"
#include "platform/NamedLock.h"
#include "shared/base/foundation/ExitList.h"
#include "shared/base/foundation/MonochromeMonitor.h"

namespace {

constexpr const char* kInstanceLockName = "QZReport::startup";
// Copies beyond this many share the last number (and its files) rather than failing.
constexpr std::int32_t kMaxInstances = 100;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

struct Facility {
    // Recursive: a report may have to start the facility, which reports in turn, and an
    // observer may report.
    std::recursive_mutex mutex;
    bool started = false;
    bool stopped = false;
    bool errata = false;
    std::int32_t instance = 0;
    std::unique_ptr<std::FILE, FileCloser> file;
    std::uint8_t level = 0x0f;
    char buffer[QZReport::kReportBufferSize] = {};
    std::optional<plat::NamedLock> instanceLock;
    std::map<int, QZReport::Observer> observers;
    int nextObserver = 1;
};

// Never destroyed: objects torn down at exit may still report.
Facility& TheFacility() {
    static Facility* facility = std::make_unique<Facility>().release();
    return *facility;
}

void Report(std::uint8_t level, const char* prefix, const char* format, va_list arguments) {
    Facility& f = TheFacility();
    std::lock_guard lock(f.mutex);
    f.level = level;
    QZReport::outputText(prefix, format, arguments);
}

#define QZ_REPORT_AT(level, prefix, format)       \
    do {                                          \
        va_list arguments;                        \
        va_start(arguments, format);              \
        Report(level, prefix, format, arguments); \
        va_end(arguments);                        \
    } while (false)

std::string LogPath(const char* pattern, std::int32_t instance) {
    char name[64];
    std::snprintf(name, sizeof name, pattern, instance);
    std::string dir = plat::logDir();
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir + name;
}

// Log files keep the CR LF line ends of a text-mode file.
void WriteToFile(std::FILE* file, const std::string& prefix, const char* text) {
    std::string line;
    for (const std::string& part : {prefix, std::string(text)})
        for (char c : part) {
            if (c == '\n') line += '\r';
            line += c;
        }
    std::fwrite(line.data(), 1, line.size(), file);
    std::fflush(file);
}

// Opens a log file for writing ("w": an existing file of this instance is emptied).
void OpenLog(Facility& f, const std::string& path, bool firstStart) {
    f.file.reset(std::fopen(path.c_str(), "wb"));
    if (f.file && firstStart) QZReport::print("QZReport::startup: begin.\n");
    if (f.file)
        QZReport::message("QZReport: created file '%s' for writing.\n", path.c_str());
    else
        QZReport::warning("QZReport: cannot open file '%s' for writing.\n", path.c_str());
}

// The instance number is the first free lock of the numbered series, found before any file
// is opened: a second copy must never empty the log of the copy that is running.
void TakeInstanceNumber(Facility& f) {
    for (std::int32_t n = 0; n < kMaxInstances; ++n) {
        const std::string name = n == 0 ? kInstanceLockName : kInstanceLockName + std::to_string(n);
        bool failed = false;
        auto lock = plat::NamedLock::tryAcquire(name, &failed);
        if (lock) {
            f.instance = n;
            f.instanceLock = std::move(lock);
            return;
        }
        if (failed) {
            // The number keeps its value and start-up goes on.
            plat::messageBox("Cannot CreateMutex.", "QZReport::startup:");
            return;
        }
    }
    f.instance = kMaxInstances - 1;
}

}  // namespace

namespace QZReport {

void start() {
    Facility& f = TheFacility();
    std::lock_guard lock(f.mutex);
    if (f.started && !f.stopped) {
        warning("QZReport::start: already started!\n");
        return;
    }
    if (f.started && !f.errata) {
        f.errata = true;
        const std::string path = LogPath("QZErrata%d.log", f.instance);
        warning("QZReport::start: already started & stopped! look in file '%s' for further information.\n",
                path.c_str());
        OpenLog(f, path, false);
    } else if (!f.started && f.stopped) {
        fatal("QZReport::start: !started && stopped => freak occurance!\n");
    } else if (!f.started) {
        f.started = true;
        TakeInstanceNumber(f);
        OpenLog(f, LogPath("QZReport%d.log", f.instance), true);
        message("QZReport: starting up...\n");
    }
    MonochromeMonitor::Global().init();
    message("QZReport: started.\n");
}

void stop() {
    Facility& f = TheFacility();
    std::lock_guard lock(f.mutex);
    if (!f.started) {
        warning("QZReport::stop: not started!\n");
    } else if (f.stopped) {
        warning("QZReport::stop: already stopped!\n");
    } else {
        message("QZReport: stopping...\n");
        f.file.reset();
        f.stopped = true;
    }
}

void reset() {
    Facility& f = TheFacility();
    std::lock_guard lock(f.mutex);
    f.file.reset();
    f.instanceLock.reset();
    f.started = f.stopped = f.errata = false;
    f.instance = 0;
    f.level = 0x0f;
}

void outputText(const char* prefix, const char* format, va_list arguments) {
    if (prefix == nullptr && format == nullptr) return;
    if (prefix == nullptr) prefix = "";
    Facility& f = TheFacility();
    std::optional<std::pair<std::string, std::string>> box;  // text, caption
    {
        std::lock_guard lock(f.mutex);
        if (!f.started || (f.stopped && !f.errata)) {
            // Starting reports at its own levels; this report keeps the one it was given.
            const std::uint8_t level = f.level;
            start();
            warning("QZReport::outputText: had to call 'start'\n");
            f.level = level;
        }
        if (format != nullptr)
            std::vsnprintf(f.buffer, sizeof f.buffer, format, arguments);
        else
            f.buffer[0] = 0;
        std::fprintf(stderr, "%s%s", prefix, f.buffer);
        if (f.file) WriteToFile(f.file.get(), prefix, f.buffer);
        if (!f.observers.empty()) {
            const Line line{f.level, prefix, f.buffer};
            for (auto& [id, observer] : f.observers) observer(line);
        }
        if ((f.level & LevelBox) == LevelBox) box.emplace(f.buffer, prefix);
    }
    // Shown outside the lock: a box waits for the player, and other threads go on reporting.
    if (box) plat::messageBox(box->first, box->second);
}

void fatal(const char* format, ...) {
    QZ_REPORT_AT(LevelFatal, "QZReport::fatal: ", format);
    // A fatal report made by a shut-down function while the exit list runs ends at once.
    static std::atomic<bool> ending{false};
    if (ending.exchange(true)) std::_Exit(EXIT_FAILURE);
    ExitList::RunAll();
    std::exit(EXIT_FAILURE);
}

void error(const char* format, ...) {
    QZ_REPORT_AT(LevelError, "QZReport::error: ", format);
}
void warning(const char* format, ...) {
    QZ_REPORT_AT(LevelWarning, "QZReport::warning: ", format);
}
void message(const char* format, ...) {
    QZ_REPORT_AT(LevelMessage, "QZReport::message: ", format);
}
void print(const char* format, ...) {
    QZ_REPORT_AT(LevelPrint, "", format);
}

std::int32_t getInstanceCount() {
    Facility& f = TheFacility();
    std::lock_guard lock(f.mutex);
    return f.instance;
}

int addObserver(Observer observer) {
    Facility& f = TheFacility();
    std::lock_guard lock(f.mutex);
    f.observers[f.nextObserver] = std::move(observer);
    return f.nextObserver++;
}

void removeObserver(int id) {
    Facility& f = TheFacility();
    std::lock_guard lock(f.mutex);
    f.observers.erase(id);
}

}  // namespace QZReport

void DebugTrace(const char* file, int line, const char* text) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "%s(%d): %s\n", file ? file : "", line, text ? text : "");
    std::fputs(buffer, stderr);
}

std::uint32_t TickDifference(std::uint32_t now, std::uint32_t then) {
    return then > now ? now - then - 1 : now - then;
}
