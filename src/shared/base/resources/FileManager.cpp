// FileManager: search paths, the open-file table, the case-ignoring search, and stream I/O.
#include "shared/base/resources/FileManager.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/InstallConfig.h"
#include "shared/base/foundation/QZReport.h"

namespace {

namespace fs = std::filesystem;

// Opens files by name across an ordered list of folders and hands out small stream values in place
// of the FILE pointers, which stay in a table here. An open first looks in that table for the
// name, then tries each folder with the exact name, then tries them again ignoring case; what is
// found becomes a new row. Reading, seeking and closing look the stream value up among the open
// rows, so a value from an earlier open matches nothing. The state is shared by the whole process
// and has no locking. Startup fills the folder list, and several entry points run it on demand.
struct SearchPathInfo {
    std::string path;
    std::uint8_t first = 0;
    std::uint8_t second = 0;
};

// One row per name that was opened. The row outlives the close, so a later open of the same name
// goes straight to the path that worked before.
struct OpenFileRecord {
    FileManager::OpenFileInfo info;
    std::FILE* file = nullptr;
    FileStream stream;  // the value handed out for the current open
};

constexpr const char* kSeparator = "/";

// startup and shutdown replace this whole value, carrying over nothing but lastStream. A field
// that must survive a restart has to be saved and put back in both.
struct State {
    // Unset means setHDPath has not run since the last reset. The CD path differs: after setCDPath
    // it is set but may be empty, which stands for no CD folder.
    std::optional<std::string> hdPath;
    std::optional<std::string> cdPath;
    // Searched from front to back, so the order in which paths are added decides which folder wins
    // when a name exists in several.
    std::vector<SearchPathInfo> searchPaths;
    // Rows are appended and stay until a reset. A pointer to a row is good only until the next
    // addFile, since growing the vector can move them.
    std::vector<OpenFileRecord> openFiles;
    std::uint32_t lastStream = 0;
    bool initialising = false;
    bool started = false;
};
State g_state;

// The cast to unsigned char is needed because tolower is undefined for negative values, which a
// plain char above 127 can be.
bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Read modes may not fail quietly: the file was there before. Modes that write or create may,
// since a file first found on a read-only CD folder cannot be reopened for writing.
bool IsReadOnlyMode(std::string_view mode) {
    // "rb" counts as read-only; "r+b", "wb" and an empty mode do not.
    return !mode.empty() && mode[0] == 'r' && mode.find('+') == std::string_view::npos;
}

FileStream NextStream() {
    // Numbers grow across opens and restarts, so an old value does not match a newer open until
    // the counter has gone round. After 0xFFFFFFFF the increment gives 0, which is skipped, and
    // the next stream is 1.
    if (++g_state.lastStream == 0) ++g_state.lastStream;  // 0 means none
    return FileStream{g_state.lastStream};
}

// A size that cannot be read is given as 0, so callers cannot tell it from an empty file.
std::int64_t FileSize(const std::string& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    return ec ? 0 : static_cast<std::int64_t>(size);
}

// Both the open mark and the number must match. Closed rows are passed over, and the empty stream
// is turned away first because closed rows hold that same value.
OpenFileRecord* FindOpenRecord(FileStream stream) {
    if (!stream) return nullptr;
    for (OpenFileRecord& record : g_state.openFiles)
        if (record.info.open && record.stream == stream) return &record;
    return nullptr;
}

// Compares the name the caller asked for, not the path it was found at. "Map.dat" and "map.dat"
// therefore share one row, even where the disk has both.
OpenFileRecord* FindRecordByName(std::string_view given) {
    for (OpenFileRecord& record : g_state.openFiles)
        if (EqualNoCase(record.info.givenName, given)) return &record;
    return nullptr;
}

// Leaves the names and counters in place for the next open of this name. Clearing the file pointer
// matters as well, since shutdown closes every pointer that is not null.
void CloseRecord(OpenFileRecord& record) {
    QZReport::print("FileManager::close: closing file '%s'.\n", record.info.actualName.c_str());
    if (record.file != nullptr) std::fclose(record.file);
    record.file = nullptr;
    record.stream = FileStream{};
    record.info.open = false;
}

void ReportSearchPaths(const char* header) {
    QZReport::print("%s", header);
    for (const SearchPathInfo& info : g_state.searchPaths) QZReport::print(" %s\n", info.path.c_str());
}

// The initialising test keeps a call made in the middle of startup from starting it again. Such a
// call sees whatever has been set up so far.
void EnsureStarted(const char* who) {
    if (g_state.started || g_state.initialising) return;
    QZReport::warning("%s: had to startup FileManager. QZ startup code needs to be re-designed!\n", who);
    FileManager::startup();
}

// Steps shared by open and openAbsolute: a name already in the table is reopened from the same
// place. The stream of an earlier open is closed first, and its holder's value stops matching.
// Returns the stream, or none; `handled` tells whether the table had the name.
FileStream ReopenRecorded(const char* who, std::string_view name, std::string_view mode, bool& handled) {
    handled = false;
    FileStream result;
    if (OpenFileRecord* record = FindRecordByName(name)) {
        // Set before the reopen is tried, so a failure still counts as handled and the caller
        // returns no stream instead of searching the other folders.
        handled = true;
        if (record->info.open) {
            QZReport::warning("%s: file '%s' currently open. closing.\n", who, std::string(name).c_str());
            CloseRecord(*record);
        }
        const std::string modeText(mode);
        // Uses the recorded path, not the given name, so a file first found by ignoring case needs
        // no second search.
        std::FILE* file = std::fopen(record->info.actualName.c_str(), modeText.c_str());
        if (file == nullptr) {
            // Only a pure read mode is fatal here. For "wb" or "r+b" the warning below is given,
            // the row stays closed and the result is no stream.
            if (IsReadOnlyMode(mode))
                QZReport::fatal(
                    "%s: file '%s' was opened before, but cannot be opened again. check for illegal access "
                    "mode.\n",
                    who, std::string(name).c_str());
            QZReport::warning(
                "%s: file '%s' was opened before, but cannot be opened again. check for illegal access "
                "mode.\n",
                who, std::string(name).c_str());
        } else {
            record->file = file;
            // A fresh number for each open is what makes the values held from earlier opens go
            // stale, although the row is the same.
            record->stream = NextStream();
            record->info.size = FileSize(record->info.actualName);
            record->info.open = true;
            ++record->info.timesOpened;
            QZReport::print("%s: file '%s' now open %d times.\n", who, std::string(name).c_str(),
                            record->info.timesOpened);
            result = record->stream;
        }
    }
    QZReport::print("%s: finished searching list of opened files.\n", who);
    if (result) QZReport::print("%s: seeking to start of file.\n", who);
    return result;
}

// The given name becomes the key of the row and the candidate its actual path. A failed fopen
// leaves the table untouched, so the caller can go on to the next folder.
FileStream TryOpen(const char* who, std::string_view given, const std::string& candidate,
                   std::string_view mode) {
    const std::string modeText(mode);
    QZReport::print("%s: trying to open '%s' with mode '%s'.\n", who, candidate.c_str(), modeText.c_str());
    std::FILE* file = std::fopen(candidate.c_str(), modeText.c_str());
    if (file == nullptr) return {};
    FileStream stream = FileManager::addFile(given, candidate, mode, file);
    QZReport::print("%s: opened '%s' with mode '%s'.\n", who, candidate.c_str(), modeText.c_str());
    return stream;
}

// The path below `base` whose every component equals one of `relative` without regard to case,
// preferring an exact match; an existing regular file only.
std::optional<std::string> FindIgnoringCase(const std::string& base, std::string_view relative) {
    // An empty base is searched as ".", but the returned text starts without it: the result is
    // "art/map.dat", not "./art/map.dat".
    fs::path current = base.empty() ? fs::path(".") : fs::path(base);
    std::string found = base;
    std::size_t start = 0;
    // Walks one component at a time. With base "/qz/" and "Art//MAP.dat", "Art" may match "art",
    // the empty part is skipped, and "MAP.dat" may match "map.dat", giving "/qz/art/map.dat". The
    // bound includes the size so that a trailing slash yields one last empty part, which is
    // refused below.
    while (start <= relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string_view::npos) end = relative.size();
        const std::string_view part = relative.substr(start, end - start);
        const bool last = end == relative.size();
        start = end + 1;
        // Empty and "." parts add nothing to the path. As the last part they name no file, so
        // "art/" and an empty name find nothing.
        if (part.empty() || part == ".") {
            if (last) return std::nullopt;
            continue;
        }
        std::error_code ec;
        std::string match;
        // ".." is taken as it stands because the directory listing does not contain it. Any other
        // part that exists exactly wins without a listing.
        if (part == ".." || fs::exists(current / std::string(part), ec)) {
            match = std::string(part);
        } else {
            // Takes the first entry that matches in listing order, which the standard leaves
            // unspecified. There is no going back: if the chosen folder lacks the next part,
            // another folder differing only in case is not tried. A folder that cannot be listed
            // ends as no match.
            for (fs::directory_iterator it(current, ec), endIt; !ec && it != endIt; it.increment(ec)) {
                const std::string entry = it->path().filename().string();
                if (EqualNoCase(entry, part)) {
                    match = entry;
                    break;
                }
            }
            if (match.empty()) return std::nullopt;
        }
        current /= match;
        // Adds the separator only where it is missing, so a base works with or without its
        // trailing slash.
        if (!found.empty() && found.back() != '/') found += kSeparator;
        found += match;
        if (last) {
            std::error_code fileEc;
            // A folder with the wanted name is refused here, even when a file differing only in
            // case lies beside it.
            if (!fs::is_regular_file(current, fileEc)) return std::nullopt;
            return found;
        }
    }
    return std::nullopt;
}

}  // namespace

namespace FileManager {

bool isStarted() {
    return g_state.started;
}

// Calling it again while started only prints. Otherwise the state is rebuilt from scratch, so
// search paths added before startup are dropped and have to be added afterwards.
void startup() {
    QZReport::print("FileManager::startup: starting...\n");
    if (g_state.started) return;
    const std::uint32_t lastStream = g_state.lastStream;
    g_state = State{};
    g_state.lastStream = lastStream;  // streams of an earlier run must stay unknown
    g_state.initialising = true;
    // Must come first, since the lines below read hdPath. The resulting search order is the
    // install folder, the CD client folder if there is one, then the tutorial folders of each.
    setHDPath();
    addSearchPath(*g_state.hdPath, 1, 1);
    setCDPath();
    addSearchPath(*g_state.hdPath + "tutorial" + kSeparator, 1, 1);
    // Without a CD folder its tutorial folder would be "tutorial/" of whatever folder the
    // program was started in; there is nothing of the install there.
    if (!g_state.cdPath->empty()) addSearchPath(*g_state.cdPath + "tutorial" + kSeparator, 1, 1);
    ReportSearchPaths("FileManager::startup: search paths are:\n");
    // The flags change only once all paths are in place, so isStarted does not report true during
    // the setup.
    g_state.initialising = false;
    g_state.started = true;
}

// Only stores the path; startup is what adds it to the search list. The code after the check
// relies on the fatal report not returning, as it goes on to use the path.
void setHDPath() {
    const plat::InstallConfig config = plat::loadInstallConfig();
    if (!config.installPath || config.installPath->empty())
        QZReport::fatal(
            "Velmor Online does not appear to be installed correctly on your system. Please re-install QZ by "
            "running "
            "the setup.exe program located on your QZ CD-ROM\n");
    std::string path = *config.installPath;
    if (path.back() != '/') path += kSeparator;
    g_state.hdPath = path;
    QZReport::print("FileManager::setHDPath: set HDPath to '%s'\n", path.c_str());
}

// Unlike setHDPath, this also adds its result to the search list. A configured "/cd" becomes
// "/cd/client/".
void setCDPath() {
    const plat::InstallConfig config = plat::loadInstallConfig();
    std::string path = config.cdPath.value_or("");
    // Measured before "client/" is appended, so the stored path can be longer than this limit. A
    // path of exactly the limit is already refused.
    if (path.size() >= kMaxCdPathLength)
        QZReport::fatal("FileManager::setCDPath: temp >= MAX_CD_PATH_LENGTH.\n");
    if (!path.empty()) {
        if (path.back() != '/') path += kSeparator;
        path += "client";
        path += kSeparator;
    }
    // Stored even when empty, because startup dereferences it and getCDPath treats an unset value
    // as fatal.
    g_state.cdPath = path;
    if (!path.empty()) {
        QZReport::print("FileManager::setCDPath: set CDPath to '%s'\n", path.c_str());
        addSearchPath(path, 1, 0);
    } else {
        QZReport::error("FileManager::setCDPath: CDPath not set\n");
    }
}

// The reference points into the shared state. Copy the string if it must outlive a shutdown or a
// new setHDPath.
const std::string& getHDPath() {
    EnsureStarted("FileManager::getHDPath");
    if (!g_state.hdPath)
        QZReport::fatal(
            "FileManager::getHDPath: HDPath is not set. maybe you have not called FileManager::startup?\n");
    return *g_state.hdPath;
}

// May return an empty string, meaning no CD folder is configured; callers should test for that
// before building a path from it.
const std::string& getCDPath() {
    EnsureStarted("FileManager::getCDPath");
    if (!g_state.cdPath)
        QZReport::fatal(
            "FileManager::getCDPath: CDPath is not set. maybe you have not called FileManager::startup?\n");
    return *g_state.cdPath;
}

// open joins the path and the file name without adding a slash, so the path must end in one. The
// duplicate test compares exact text: "/a" and "/a/" count as two paths.
void addSearchPath(std::string_view path, std::uint8_t first, std::uint8_t second) {
    if (path.size() >= kMaxPathLength)
        QZReport::fatal(
            "FileManager::addSearchPath: strlen(new_path) >= SearchPathInfo::MAX_PATH_LENGTH. QZ startup "
            "code needs "
            "to be re-designed so we can allocate memory here!\n");
    // The configuration is read again at every world entry and may add its path each time; a
    // second copy would find nothing new and only bring the table to its fatal limit.
    for (const SearchPathInfo& info : g_state.searchPaths)
        if (info.path == path) return;
    g_state.searchPaths.push_back({std::string(path), first, second});
    // Checked after the insert, so the entry that brings the count up to kMaxSearchPaths is the
    // one that ends the program.
    if (g_state.searchPaths.size() >= kMaxSearchPaths)
        QZReport::fatal(
            "FileManager::addSearchPath: numSearchPaths >= MAX_SEARCH_PATHS. QZ startup code needs to be "
            "re-designed so we can allocate memory here!\n");
    ReportSearchPaths("FileManager::addSearchPath: search paths are:\n");
}

// Returns copies in search order, so a caller may keep them or add paths while going through them.
std::vector<std::string> searchPaths() {
    std::vector<std::string> paths;
    for (const SearchPathInfo& info : g_state.searchPaths) paths.push_back(info.path);
    return paths;
}

FileStream open(std::string_view name, std::string_view mode) {
    const std::string nameText(name);
    const std::string modeText(mode);
    QZReport::print("FileManager::open: begin. filename='%s'\n", nameText.c_str());
    EnsureStarted("FileManager::open");

    // The flag is needed beside the stream because no stream has two meanings: the name is not in
    // the table, or it is and could not be reopened.
    bool recorded = false;
    FileStream stream = ReopenRecorded("FileManager::open", name, mode, recorded);
    if (recorded) return stream;

    QZReport::print("FileManager::open: looking for file with name 'as-is' on all search paths.\n");
    // The exact name is tried in all folders before case is ignored in any, so an exact match in
    // the last folder beats a near match in the first. With a creating mode such as "wb", the
    // first folder that allows it gets the file.
    for (const SearchPathInfo& info : g_state.searchPaths)
        if ((stream = TryOpen("FileManager::open", name, info.path + nameText, mode))) return stream;

    QZReport::warning(
        "FileManager::open: failed to open '%s' with given mode '%s' on any of paths in searchPaths.\n",
        nameText.c_str(), modeText.c_str());
    QZReport::warning(
        "FileManager::open ('fuzzy find'): looking for '%s' on searchPaths, but ignoring case.\n",
        nameText.c_str());
    // This pass yields existing regular files only, so it does not create a file even for a
    // writing mode.
    for (const SearchPathInfo& info : g_state.searchPaths) {
        if (auto found = FindIgnoringCase(info.path, name))
            if ((stream = TryOpen("FileManager::open", name, *found, mode))) return stream;
    }
    QZReport::warning(
        "FileManager::open: failed to open '%s' with given mode '%s' on any of paths in searchPaths, even by "
        "ignoring case.\n",
        nameText.c_str(), modeText.c_str());
    return {};
}

// Shares the table with open, keyed by the full path text. Neither the search paths nor the
// case-ignoring search are used for a path not yet in the table.
FileStream openAbsolute(std::string_view path, std::string_view mode) {
    const std::string pathText(path);
    QZReport::print("FileManager::openAbsolute: begin. filename='%s'\n", pathText.c_str());
    EnsureStarted("FileManager::openAbsolute");

    bool recorded = false;
    FileStream stream = ReopenRecorded("FileManager::openAbsolute", path, mode, recorded);
    if (recorded) return stream;

    QZReport::print("FileManager::openAbsolute: looking for file with name 'as-is'.\n");
    if ((stream = TryOpen("FileManager::openAbsolute", path, pathText, mode))) return stream;
    QZReport::warning("FileManager::openAbsolute: failed to open '%s'.\n", pathText.c_str());
    return {};
}

// Takes over the FILE: from here close, a reopen of the same name or shutdown closes it, and the
// caller must not. It appends without looking for an existing row of that name, which the open
// functions have done before they get here.
FileStream addFile(std::string_view givenName, std::string_view actualName, std::string_view mode,
                   std::FILE* file) {
    if (givenName.size() > kMaxNameLength)
        QZReport::fatal(
            "FileManager::addFile: strlen(given_filename) > SearchPathInfo::MAX_PATH_LENGTH. QZ startup code "
            "needs "
            "to be re-designed so we can allocate memory here!\n");
    if (actualName.size() > kMaxNameLength)
        QZReport::fatal(
            "FileManager::addFile: strlen(actual_filename) > SearchPathInfo::MAX_PATH_LENGTH. QZ startup "
            "code "
            "needs to be re-designed so we can allocate memory here!\n");
    if (mode.size() > kMaxAccessModeLength)
        QZReport::fatal(
            "FileManager::addFile: strlen(access_mode) > SearchPathInfo::MAX_ACCESS_MODE_LENGTH. QZ startup "
            "code "
            "needs to be re-designed so we can allocate memory here!\n");
    OpenFileRecord record;
    record.info.givenName = std::string(givenName);
    record.info.actualName = std::string(actualName);
    record.info.accessMode = std::string(mode);
    record.info.open = true;
    record.info.timesOpened = 1;
    // Taken once at opening. Later writes do not change it, and a file just created or truncated
    // by "wb" has 0.
    record.info.size = FileSize(record.info.actualName);
    record.file = file;
    record.stream = NextStream();
    g_state.openFiles.push_back(record);
    QZReport::print("FileManager::addOpenFile: file '%s' added to list. size is %lld.\n",
                    record.info.givenName.c_str(), static_cast<long long>(record.info.size));
    // Counts rows, closed ones included, so the limit is on the different names used in a run
    // rather than on files open at one moment.
    if (g_state.openFiles.size() >= kMaxOpenFiles)
        QZReport::fatal(
            "FileManager::addOpenFile: numOpenFiles >= MAX_OPEN_FILES. QZ startup code needs to be "
            "re-designed so "
            "we can allocate memory here!\n");
    return record.stream;
}

// An unknown stream is fatal here, while tell, read and write report it through their result.
// Otherwise it returns what fseek does: 0 for success.
int seek(FileStream stream, std::int64_t offset, int origin) {
    OpenFileRecord* record = FindOpenRecord(stream);
    if (record == nullptr)
        QZReport::fatal("FileManager::seek: trying to seek into unopened or unknown file!\n");
    return std::fseek(record->file, static_cast<long>(offset), origin);
}

std::int64_t tell(FileStream stream) {
    OpenFileRecord* record = FindOpenRecord(stream);
    // ftell also gives -1 when it fails, so callers see one error value for both cases.
    return record == nullptr ? -1 : static_cast<std::int64_t>(std::ftell(record->file));
}

std::size_t read(void* buffer, std::size_t itemSize, std::size_t count, FileStream stream) {
    OpenFileRecord* record = FindOpenRecord(stream);
    if (record == nullptr) {
        QZReport::warning("FileManager::read: trying to read from unopened or unknown file!\n");
        return 0;
    }
    // Counts calls, not items or bytes, and does so even when the read comes up short.
    ++record->info.reads;
    const std::size_t itemsRead = std::fread(buffer, itemSize, count, record->file);
    // Reaching the end of the file also lands here. It is only a warning, and the caller must use
    // the returned count, as the rest of the buffer was not filled.
    if (itemsRead != count)
        QZReport::warning("FileManager::read: items_read(%zu) != count(%zu)\n", itemsRead, count);
    return itemsRead;
}

std::size_t write(const void* buffer, std::size_t itemSize, std::size_t count, FileStream stream) {
    OpenFileRecord* record = FindOpenRecord(stream);
    if (record == nullptr) {
        QZReport::warning("FileManager::write: trying to write to unopened or unknown file!\n");
        return 0;
    }
    // A short write gives no warning, so the caller has to compare the result with count. The data
    // may sit in the stdio buffer until flush or close.
    return std::fwrite(buffer, itemSize, count, record->file);
}

bool flush(FileStream stream) {
    OpenFileRecord* record = FindOpenRecord(stream);
    return record != nullptr && std::fflush(record->file) == 0;
}

void close(FileStream stream) {
    // Closing the empty stream is allowed and silent, so the result of a failed open can be passed
    // here.
    if (!stream) return;
    if (OpenFileRecord* record = FindOpenRecord(stream)) {
        CloseRecord(*record);
        return;
    }
    // Also reached with a value from before a reopen; the newer open of that name is left alone.
    QZReport::warning("FileManager::close: trying to close unopened or unknown file!\n");
}

// Gives the size noted at opening. The stream must still be open, so load asks for it before
// closing.
std::int64_t getOpenFileSize(FileStream stream) {
    OpenFileRecord* record = FindOpenRecord(stream);
    if (record == nullptr) QZReport::fatal("FileManager::getOpenFileSize: file not found.\n");
    return record->info.size;
}

std::string getActualName(FileStream stream) {
    OpenFileRecord* record = FindOpenRecord(stream);
    return record == nullptr ? std::string() : record->info.actualName;
}

// Works on the disk alone, without the file table or startup. The exact test joins the two texts
// directly, so the folder should end in a slash; the case-ignoring search adds one itself. Nothing
// found gives an empty string.
std::string findInFolder(std::string_view folder, std::string_view name) {
    std::string path = std::string(folder) + std::string(name);
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) return path;
    return FindIgnoringCase(std::string(folder), name).value_or(std::string());
}

std::int32_t load(std::string_view name, std::vector<std::uint8_t>& buffer) {
    const std::string nameText(name);
    FileStream stream = open(name, "rb");
    if (!stream) {
        QZReport::warning("FileManager::load: failed to load '%s'.\n", nameText.c_str());
        return 0;
    }
    const std::int64_t size = getOpenFileSize(stream);
    // Zero covers both an empty file and an unreadable size. The upper bound keeps the length
    // within the 32-bit result. On this path and after a failed open the caller's buffer is left
    // as it was.
    if (size <= 0 || size > INT32_MAX) {
        QZReport::error("FileManager::load: len=%lld.\n", static_cast<long long>(size));
        QZReport::warning("FileManager::load: failed to load '%s'.\n", nameText.c_str());
        close(stream);
        return 0;
    }
    const auto length = static_cast<std::int32_t>(size);
    if (buffer.empty())
        QZReport::print("FileManager::load: file '%s'. allocating %d bytes of memory\n", nameText.c_str(),
                        length);
    // Sets the buffer to exactly the file's length, shrinking a larger one, so its old contents do
    // not trail behind the new data.
    buffer.resize(static_cast<std::size_t>(length));
    const std::size_t loaded = read(buffer.data(), 1, buffer.size(), stream);
    // Fewer bytes than the size noted at opening is fatal rather than a 0 result, unlike the
    // failures above.
    if (loaded != buffer.size())
        QZReport::fatal("FileManager::load: file '%s'. loaded(%zu) != len(%d)\n", nameText.c_str(), loaded,
                        length);
    close(stream);
    return length;
}

// Lists closed rows too, since they carry the counts of how often a name was opened and read.
void reportOpenFiles() {
    QZReport::print("FileManager::reportOpenFiles:\n");
    QZReport::print(" open timesOpened         size numreads            givenName actualName\n");
    for (const OpenFileRecord& record : g_state.openFiles) {
        const OpenFileInfo& info = record.info;
        QZReport::print("%s %11d %12lld %8d %20s %s\n", info.open ? "  yes" : "   no", info.timesOpened,
                        static_cast<long long>(info.size), info.reads, info.givenName.c_str(),
                        info.actualName.c_str());
    }
}

// Copies the public part of the rows, without the FILE pointers or stream values.
std::vector<OpenFileInfo> openFiles() {
    std::vector<OpenFileInfo> rows;
    for (const OpenFileRecord& record : g_state.openFiles) rows.push_back(record.info);
    return rows;
}

void shutdown() {
    QZReport::print("FileManager::shutdown: stopping...\n");
    // Must run before the reset below, which empties the table it prints.
    if (g_state.started) reportOpenFiles();
    // Streams nobody closed would otherwise stay open for the rest of the process, and a
    // restarted manager could not reach them.
    for (OpenFileRecord& record : g_state.openFiles)
        if (record.file != nullptr) std::fclose(record.file);
    const std::uint32_t lastStream = g_state.lastStream;
    g_state = State{};
    // Kept so that a value held from before the shutdown does not match a file opened after a
    // restart. The next open, openAbsolute or path getter starts the manager again by itself.
    g_state.lastStream = lastStream;
    QZReport::print("FileManager::shutdown: stopped.\n");
}

}  // namespace FileManager
