// Fuzzes the configuration reader and writer with arbitrary files: the line reader, the
// keyword split, every directive's setter, and a rewrite of the hostile file.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/InstallConfig.h"
#include "platform/Platform.h"
#include "shared/base/app/CApp.h"
#include "shared/base/render/hue.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/resources/LoginState.h"
#include "shared/base/resources/config.h"

namespace {

// The path is made on the first call and kept for the process. That call comes from Write, so the
// install folder is set and the platform started before FileManager::startup runs.
const std::string& Folder() {
    static const std::string folder = [] {
        std::string path = (std::filesystem::temp_directory_path() / "velmor-fuzz-config").string();
        std::filesystem::create_directories(path);
        plat::setCommandLineInstall(path + "/", std::nullopt);
        plat::startup(true, nullptr);
        return path + "/";
    }();
    return folder;
}

// Truncation matters because the same names are reused: a short input must not keep the tail of a
// longer one before it. Binary mode keeps line ending bytes as the input gave them.
void Write(const std::string& name, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(Folder() + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

// Both files get the same bytes, so one input goes through readConfig with either flag.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Write("login.cfg", data, size);
    Write("qz.cfg", data, size);
    FileManager::startup();
    readConfig("login.cfg", false);
    readConfig("qz.cfg", true);
    saveMainConfigDirective("Sound", "on");
    std::string value;
    getQZCfgDirective("UserLanguageCodeString", &value);
    FileManager::shutdown();
    // These settings outlive a call, so they are reset here; otherwise a result could depend on
    // the inputs run before.
    ResetConfig();
    ResetLoginState();
    CApp::state() = CAppState{};
    HueManager::shutdown();
    return 0;
}
