// QZReport: first form, writes reports to stderr. The full facility replaces this file.
#include "shared/base/app/QZReport.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "shared/base/app/ExitList.h"

namespace {
// Formats a report, writes it to stderr and hands the same text to the registered observers. The
// reporting functions pass their level and prefix to Emit; fatal then runs the exit list and ends
// the process. One mutex guards both the observer map and the id counter.
std::mutex g_observerMutex;
std::map<int, QZReport::Observer> g_observers;
int g_nextObserver = 1;

void Emit(std::uint8_t level, const char* prefix, const char* format, va_list arguments) {
    char buffer[2048];
    // Text past 2047 characters is cut off, and a null format gives an empty text.
    std::vsnprintf(buffer, sizeof buffer, format ? format : "", arguments);
    std::fprintf(stderr, "%s%s", prefix, buffer);
    std::lock_guard lock(g_observerMutex);
    // The lock stays held during these calls and is not recursive, so an observer must not report,
    // add or remove observers itself.
    for (auto& [id, observer] : g_observers) observer({level, prefix, buffer});
}
}  // namespace

namespace QZReport {
void start() {}
void stop() {}
void outputText(const char* prefix, const char* format, va_list arguments) { Emit(LevelPrint, prefix, format, arguments); }
#define QZ_ENTRY(name, level, prefix)        \
    void name(const char* format, ...) {     \
        va_list arguments;                   \
        va_start(arguments, format);         \
        Emit(level, prefix, format, arguments); \
        va_end(arguments);                   \
    }
QZ_ENTRY(error, LevelError, "QZReport::error: ")
QZ_ENTRY(warning, LevelWarning, "QZReport::warning: ")
QZ_ENTRY(message, LevelMessage, "QZReport::message: ")
QZ_ENTRY(print, LevelPrint, "")
void fatal(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    Emit(LevelFatal, "QZReport::fatal: ", format, arguments);
    va_end(arguments);
    // Runs before std::exit starts destroying static objects.
    ExitList::RunAll();
    std::exit(EXIT_FAILURE);
}
std::int32_t getInstanceCount() { return 0; }
int addObserver(Observer observer) {
    std::lock_guard lock(g_observerMutex);
    g_observers[g_nextObserver] = std::move(observer);
    // Ids count up from 1 and are not reused after a removal.
    return g_nextObserver++;
}
void removeObserver(int id) {
    std::lock_guard lock(g_observerMutex);
    g_observers.erase(id);
}
}  // namespace QZReport

std::uint32_t TickDifference(std::uint32_t now, std::uint32_t then) {
    return then > now ? now - then - 1 : now - then;
}
