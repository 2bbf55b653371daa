// Settings files are rewritten through a temporary file and a rename.
#include "shared/base/resources/SettingsFile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "shared/base/foundation/QZReport.h"

namespace fs = std::filesystem;

namespace {
bool g_failNextRename = false;

enum class Written { Done, NotOpened, Failed };

Written WriteAll(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return Written::NotOpened;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return out ? Written::Done : Written::Failed;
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
    switch (WriteAll(temporary, bytes)) {
        case Written::Done:
            if (g_failNextRename) {
                g_failNextRename = false;
                return WriteOutcome::Failed;
            }
            fs::rename(temporary, path, error);
            if (!error) return WriteOutcome::Replaced;
            fs::remove(temporary, error);
            break;
        case Written::Failed:
            // The temporary file took the bytes only in part (a full disk): rewriting the old
            // file in place would lose it as well.
            fs::remove(temporary, error);
            QZReport::error("WriteSettingsFile: cannot write '%s'; '%s' is left as it was.\n",
                            temporary.c_str(), path.c_str());
            return WriteOutcome::Failed;
        case Written::NotOpened:
            break;
    }
    // No temporary file in that folder: the old way, truncate and write in place.
    if (WriteAll(path, bytes) == Written::Done) return WriteOutcome::RewrittenInPlace;
    return WriteOutcome::Failed;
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
