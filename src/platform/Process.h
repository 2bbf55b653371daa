// Starting other programs: the web browser and the helper programs of the client.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Opens an http:// or https:// address in the user's browser with `xdg-open URL` (the
// address as one argument, never through a shell). Any other scheme, an address without a
// host, or one holding control characters, is refused; spaces, quotes and bytes past ASCII
// are percent-encoded. Headless: the address is recorded, not launched.
bool openUrl(std::string_view url);
std::vector<std::string> recordedUrls();
void clearRecordedUrls();

using Pid = int;
// Runs `path` with `args` (argv[1..]) without a shell; none when it cannot be started.
std::optional<Pid> spawn(const std::string& path, const std::vector<std::string>& args);
// Ends a process started by spawn and reaps it.
void terminate(Pid pid);
// True while a process started by spawn still runs.
bool isRunning(Pid pid);

}  // namespace plat
