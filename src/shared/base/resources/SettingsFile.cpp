// Settings files are rewritten through a temporary file and a rename.
#include "shared/base/resources/SettingsFile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <set>
#include <system_error>

#include "shared/base/foundation/QZReport.h"

namespace fs = std::filesystem;

namespace {
bool g_failNextRename = false;
// Files whose last save failed and was reported: a client that saves on every change would
// otherwise write the same line again and again.
std::set<std::string> g_failingFiles;

enum class Written { Done, NotOpened, Failed };

Written WriteAll(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return Written::NotOpened;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return out ? Written::Done : Written::Failed;
}
WriteOutcome Fail(const std::string& path, const char* reason, const std::string& detail) {
    if (g_failingFiles.insert(path).second)
        QZReport::error("WriteSettingsFile: cannot save '%s' (%s%s%s); the file is left as it was.\n",
                        path.c_str(), reason, detail.empty() ? "" : ": ", detail.c_str());
    return WriteOutcome::Failed;
}
}  // namespace

std::optional<std::string> ReadSettingsFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return text.str();
}

WriteOutcome WriteSettingsFile(const std::string& path, std::string_view bytes) {
    const std::string temporary = path + ".tmp";
    std::error_code error;
    // A temporary file left by a save that was killed half-way holds nothing of value.
    const fs::file_status stale = fs::symlink_status(temporary, error);
    if (fs::exists(stale) && !fs::is_directory(stale)) fs::remove(temporary, error);
    switch (WriteAll(temporary, bytes)) {
        case Written::Done:
            break;
        case Written::NotOpened:
            return Fail(path, "no temporary file can be made beside it", temporary);
        case Written::Failed:
            // The temporary file took the bytes only in part (a full disk).
            fs::remove(temporary, error);
            return Fail(path, "the temporary file cannot take all its bytes", temporary);
    }
    if (g_failNextRename) {
        g_failNextRename = false;
        return WriteOutcome::Failed;
    }
    fs::rename(temporary, path, error);
    if (error) {
        const std::string reason = error.message();
        fs::remove(temporary, error);
        return Fail(path, "the temporary file cannot replace it", reason);
    }
    g_failingFiles.erase(path);
    return WriteOutcome::Replaced;
}

bool MakeParentFolders(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    if (parent.empty()) return true;
    std::error_code error;
    fs::create_directories(parent, error);
    return !error && fs::is_directory(parent, error);
}

void FailNextSettingsRenameForTest() {
    g_failNextRename = true;
}
