// QZReport: the logging facility every part of the client reports progress and faults to.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#define QZ_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))

namespace QZReport {

// Report levels; a level with 0x20 and 0x08 shows the text in a box, and 0x20 (fatal only)
// ends the program after the box.
constexpr std::uint8_t LevelFatal = 0x3f;
constexpr std::uint8_t LevelError = 0x1f;
constexpr std::uint8_t LevelWarning = 0x15;
constexpr std::uint8_t LevelMessage = 0x15;
constexpr std::uint8_t LevelPrint = 0x15;
constexpr std::uint8_t LevelBox = 0x28;

// At most this many characters of a report are kept; the rest is cut.
constexpr std::size_t kReportBufferSize = 2048;

// Starts the facility: takes the instance number (the first free "QZReport::startup" lock),
// then creates "QZReport<n>.log" in the log folder, whose first line is
// "QZReport::startup: begin.". Started again after stop(), it writes "QZErrata<n>.log".
void start();
// Closes the log file; reports after this go to the errata file.
void stop();
// Returns the facility to its never-started state: closes the files and gives the instance
// number back. For tests, and for a program that starts a fresh client in the same process.
void reset();

// Shows the text in a box, runs the exit list and ends the program with exit code 1.
[[noreturn]] void fatal(const char* format, ...) QZ_PRINTF(1, 2);
void error(const char* format, ...) QZ_PRINTF(1, 2);
void warning(const char* format, ...) QZ_PRINTF(1, 2);
void message(const char* format, ...) QZ_PRINTF(1, 2);
void print(const char* format, ...) QZ_PRINTF(1, 2);
// The common worker: reports at the level the calling entry point set. Thread-safe; each
// report reaches the log, stderr and the observers as one whole line.
void outputText(const char* prefix, const char* format, va_list arguments);

// 0 for the first running copy of the client, 1 for a copy started while it runs, and so on.
std::int32_t getInstanceCount();

// One formatted report as it was written (prefix, then text): tests and tools watch these.
struct Line {
    std::uint8_t level;
    std::string prefix;
    std::string text;
};
using Observer = std::function<void(const Line&)>;
// Adds an observer and returns its id; removeObserver(id) takes it away. Thread-safe. An
// observer runs while the facility is locked: it may report, but must not wait for a thread
// that reports.
int addObserver(Observer observer);
void removeObserver(int id);

}  // namespace QZReport

// Writes "file(line): text" (cut to 255 characters) to the debugger output, here stderr.
void DebugTrace(const char* file, int line, const char* text);

// The milliseconds from `then` to `now` on the wrapping 32-bit tick counter; across a wrap
// the result is one less than the modular difference, as the timers have always counted.
std::uint32_t TickDifference(std::uint32_t now, std::uint32_t then);
