// QZReport: the logging facility every part of the client reports progress and faults to.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <string>

#define QZ_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))

namespace QZReport {

// Report levels; bit 0x20 marks a fatal report, 0x20|0x08 shows a box.
constexpr std::uint8_t LevelFatal = 0x3f;
constexpr std::uint8_t LevelError = 0x1f;
constexpr std::uint8_t LevelWarning = 0x15;
constexpr std::uint8_t LevelMessage = 0x15;
constexpr std::uint8_t LevelPrint = 0x15;

void start();
void stop();

// Shows the text in a box, runs the exit list and ends the program with a non-zero code.
[[noreturn]] void fatal(const char* format, ...) QZ_PRINTF(1, 2);
void error(const char* format, ...) QZ_PRINTF(1, 2);
void warning(const char* format, ...) QZ_PRINTF(1, 2);
void message(const char* format, ...) QZ_PRINTF(1, 2);
void print(const char* format, ...) QZ_PRINTF(1, 2);
void outputText(const char* prefix, const char* format, va_list arguments);

std::int32_t getInstanceCount();

// One formatted report as it was written (prefix, then text): tests and tools watch these.
struct Line {
    std::uint8_t level;
    std::string prefix;
    std::string text;
};
using Observer = std::function<void(const Line&)>;
// Adds an observer and returns its id; removeObserver(id) takes it away. Thread-safe.
int addObserver(Observer observer);
void removeObserver(int id);

}  // namespace QZReport

// The milliseconds from `then` to `now` on the wrapping 32-bit tick counter.
std::uint32_t TickDifference(std::uint32_t now, std::uint32_t then);
