// Where the platform layer's own log lines go: the client installs its log at start-up;
// until then they go to the standard error stream.
#pragma once

#include <string_view>

namespace plat {

enum class LogLevel { Error, Warning, Message };
using LogSink = void (*)(LogLevel level, std::string_view line);

// Installs `sink` (null: back to the standard error stream). Lines may come from any thread.
void setLogSink(LogSink sink);
void log(LogLevel level, std::string_view line);

}  // namespace plat
