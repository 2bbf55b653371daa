// The configuration file: the reader and setter of "qz.cfg", its per-character copies and
// "login.cfg", the writers, the line reader, the address helpers and the folder-name cleaner.
// Directives are named by their keyword; the table of them is in Directives.h.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

// Reads a configuration file and applies every known directive. With `main`, the
// per-character copy is read when the account and player names are set.
void readConfig(const std::string& path, bool main);
// Applies the value of the directive `name` as a line of a file would.
void setConfigDirective(std::string_view name, const char* value, bool main);
// Rewrites or appends one directive in the per-character copy (when the names are set),
// else in "qz.cfg".
void saveConfigDirective(std::string_view name, const char* value);
// The same, always in "qz.cfg".
void saveMainConfigDirective(std::string_view name, const char* value);
// The last non-empty value of the directive in the file (up to a blank).
bool getQZCfgDirective(std::string_view name, std::string* value);

// The next line without its end (CR, LF, CR LF or LF CR); none at the end of the stream.
// Lines are cut at 255 characters; the rest of a longer line is skipped.
std::optional<std::string> ReadLine(std::istream& in);
// The keyword and value of one line, split as the reader does.
struct DirectiveLine {
    std::string keyword;
    std::string value;
};
DirectiveLine SplitDirectiveLine(std::string_view line);

bool IsNumericAddress(const char* text);
// Resolves "host[,port]": a..d are the address bytes from the first; 0 when unresolved.
void ResolveHostAddress(const char* text, int* a, int* b, int* c, int* d, int* port);
// The port after the first comma of a host text (0 without one), or none above 65535.
std::optional<std::uint16_t> HostTextPort(const char* value);

// Replaces every piece separator (\ / : * ? " < > | .) so that the name is one folder name;
// built as a new string. A name that leaves nothing (dots or separators only, or empty)
// becomes "_", so that no character shares the shard's folder.
std::string SanitizeFolderName(std::string_view name);
// True when `name` can be one folder of a path as it stands: not empty, ".", "..", absolute,
// and holding no "/", "\" or control character. Account and shard names are used as they
// are, or not at all.
bool IsSafeFolderComponent(std::string_view name);

void ScramblePassword(std::string& text);
void UnscramblePassword(std::string& text);

// The path of a settings file: the install folder (or "./") followed by the name.
std::string SettingsPath(const std::string& name);
// The per-character folder "Desktop/<account>/<shard>/<character>/" (relative to the settings
// folder), or none when the account or player name is unset, or the account, shard or cleaned
// character name cannot be a folder of its own (the shared settings are then used).
std::optional<std::string> PerCharacterFolder();
// "Desktop/<account>/<shard>/<character>/<file>" under the settings folder; the shared file
// when there is no per-character folder.
std::string PerCharacterPath(const std::string& file);

// Marks that live for the run (the once-per-run obscenity rule, "GDIFullScreen" seen).
void ResetConfigRunMarks();
