// FileManager: the one way the client opens its data and settings files, through an ordered
// list of search paths, with a table of every file it opened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// A stream opened through the file manager, or none (false). Every open hands out a new value,
// so a holder whose file was reopened by someone else keeps a value that no longer matches and
// is refused as unknown, instead of reaching the new stream.
struct FileStream {
    std::uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const FileStream&) const = default;
};

namespace FileManager {

// Limits of the tables; the fatal reports name them.
constexpr std::size_t kMaxSearchPaths = 10;   // at most 9 may be added
constexpr std::size_t kMaxPathLength = 512;   // search paths shorter than this
constexpr std::size_t kMaxNameLength = 1023;  // given and actual names in the open-file table
constexpr std::size_t kMaxAccessModeLength = 7;
constexpr std::size_t kMaxOpenFiles = 1000;  // reaching this count is fatal
constexpr std::size_t kMaxCdPathLength = 1024;

// Reads the install and CD folders (plat::loadInstallConfig) and builds the search paths:
// the install folder, the CD folder's "client/", and the "tutorial/" folders of both.
void startup();
// Reports the open files and forgets every path and record; safe to call twice.
void shutdown();
bool isStarted();

void setHDPath();
void setCDPath();
// The install folder ending in '/', and the CD folder ending in "client/" (empty without a CD).
// Both start the manager first (with a warning) when nobody has.
const std::string& getHDPath();
const std::string& getCDPath();

// Appends a search path; the two flags are kept with it and read by nobody. A path that is
// already in the list is not added again.
void addSearchPath(std::string_view path, std::uint8_t first, std::uint8_t second);
std::vector<std::string> searchPaths();

// Opens a file by a name relative to the search paths, tried in order, and when none has it
// as written, by a search that ignores case. Modes are those of fopen ("rb", "r+b", "wb", ...).
FileStream open(std::string_view name, std::string_view mode);
// Opens exactly `path`.
FileStream openAbsolute(std::string_view path, std::string_view mode);
// Enters an opened file in the table and returns its stream.
FileStream addFile(std::string_view givenName, std::string_view actualName, std::string_view mode,
                   std::FILE* file);

// fseek on the stream (origin SEEK_SET, SEEK_CUR or SEEK_END); 0 on success. An unknown stream
// is fatal.
int seek(FileStream stream, std::int64_t offset, int origin);
std::int64_t tell(FileStream stream);
// Reads up to `count` items; returns the items read. An unknown stream reads nothing.
std::size_t read(void* buffer, std::size_t itemSize, std::size_t count, FileStream stream);
std::size_t write(const void* buffer, std::size_t itemSize, std::size_t count, FileStream stream);
// Hands what was written to the system; false for an unknown stream or a failed flush.
bool flush(FileStream stream);
void close(FileStream stream);

// The path of `name` inside `folder` (a search path, ending in '/'): as written when that file
// exists, else the one found by ignoring case; empty when there is none. Opens nothing.
std::string findInFolder(std::string_view folder, std::string_view name);

// Reads a whole file found like open(name, "rb") into `buffer` (resized to fit); returns the
// number of bytes loaded, 0 on failure.
std::int32_t load(std::string_view name, std::vector<std::uint8_t>& buffer);

// The size the file had when it was opened, and the path that was opened.
std::int64_t getOpenFileSize(FileStream stream);
std::string getActualName(FileStream stream);

// The open-file table, for the log at shut-down.
void reportOpenFiles();

// One row of the open-file table, for tests and the report.
struct OpenFileInfo {
    std::string givenName;
    std::string actualName;
    std::string accessMode;
    bool open = false;
    std::int32_t timesOpened = 0;
    std::int64_t size = 0;
    std::int32_t reads = 0;
};
std::vector<OpenFileInfo> openFiles();

}  // namespace FileManager
