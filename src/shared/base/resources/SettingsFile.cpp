// Settings files are rewritten through a temporary file and a rename.
#include "shared/base/resources/SettingsFile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "shared/base/app/QZReport.h"

namespace fs = std::filesystem;

namespace {
bool g_failNextRename = false;

bool WriteAll(const std::string& path, std::string_view bytes, std::ios::openmode mode) {
    std::ofstream out(path, mode);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    return static_cast<bool>(out);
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
    if (WriteAll(temporary, bytes, std::ios::binary | std::ios::trunc)) {
        if (g_failNextRename) {
            g_failNextRename = false;
            return WriteOutcome::Failed;
        }
        std::error_code error;
        fs::rename(temporary, path, error);
        if (!error) return WriteOutcome::Replaced;
        fs::remove(temporary, error);
    }
    // No temporary file in that folder: the old way, truncate and write in place.
    if (WriteAll(path, bytes, std::ios::binary | std::ios::trunc)) return WriteOutcome::RewrittenInPlace;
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
