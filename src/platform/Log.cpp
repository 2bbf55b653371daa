// The platform layer's log lines: to the installed sink, else to the standard error stream.
#include "platform/Log.h"

#include <atomic>
#include <cstdio>

namespace plat {
namespace {
std::atomic<LogSink> g_sink{nullptr};
}

void setLogSink(LogSink sink) {
    g_sink = sink;
}

void log(LogLevel level, std::string_view line) {
    if (LogSink sink = g_sink.load()) {
        sink(level, line);
        return;
    }
    std::fprintf(stderr, "velmor: %.*s", static_cast<int>(line.size()), line.data());
    if (line.empty() || line.back() != '\n') std::fputc('\n', stderr);
}

}  // namespace plat
