// Where the game's files are: the install folder and the CD folder (the registry's role),
// the log folder, and the user's language from the locale.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace plat {

struct InstallConfig {
    std::optional<std::string> installPath;  // the "ExePath" of the original
    std::optional<std::string> cdPath;       // the "InstCDPath" of the original
};

// Sources in order: the command line (--install DIR, --cd DIR, given through
// setCommandLineInstall), then VELMOR_INSTALL / VELMOR_CD, then the lines "install=DIR" and
// "cd=DIR" of $XDG_CONFIG_HOME/velmor/install.cfg (else ~/.config/velmor/install.cfg).
InstallConfig loadInstallConfig();
// The folders named by the text of an install.cfg; `source` names it in the log lines about
// lines that are neither. Bad lines are skipped, never fatal.
InstallConfig parseInstallConfig(std::string_view text, std::string_view source = "install.cfg");
void setCommandLineInstall(std::optional<std::string> install, std::optional<std::string> cd);

// The folder of the log files: --logdir, else VELMOR_LOGDIR, else the current folder.
std::string logDir();
void setCommandLineLogDir(std::optional<std::string> dir);

// The user's own settings folder: $XDG_CONFIG_HOME/velmor, else ~/.config/velmor; empty
// when neither is known.
std::string userConfigDir();
// Writes `bytes` as the whole file at `path`, readable by the user alone (0600), making its
// folder (0700) when needed; a link in its place is not followed. False on any failure.
bool writePrivateFile(const std::string& path, std::span<const std::uint8_t> bytes);

// The user's language as a three-letter code (enu, deu, fra, jpn, kor, chs, cht, ...) from
// LC_ALL / LC_MESSAGES / LANG; empty when unknown.
std::string systemLanguage3();

}  // namespace plat
