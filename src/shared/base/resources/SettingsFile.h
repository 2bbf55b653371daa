// Reading and safely rewriting the files that hold the user's settings.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The whole file, or none when it cannot be read.
std::optional<std::string> ReadSettingsFile(const std::string& path);

enum class WriteOutcome { Replaced, Failed };

// Writes `bytes` to a temporary file in the same folder and renames it over `path`, so that
// a crash or a full disk leaves the old file whole. The file is never rewritten in place:
// when no temporary file can be made there, or the rename fails, the save fails and the old
// file stays as it was. One error line names the file and the reason; further failures of
// the same file are quiet until one of its saves succeeds.
WriteOutcome WriteSettingsFile(const std::string& path, std::string_view bytes);

// Creates the folders on the way to `path` (not the file). False when that fails.
bool MakeParentFolders(const std::string& path);

// Test seam: the next rename of a finished temporary file fails as if the process had died
// before it, leaving the temporary file in place of a finished save.
void FailNextSettingsRenameForTest();
