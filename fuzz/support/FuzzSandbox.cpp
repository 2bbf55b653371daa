// Gives each fuzz process its own runtime and temporary folders, made before the first input
// and removed at exit, so that any number of targets (and copies of one) run side by side:
// none shares the instance locks, the cache file, the user's settings folder or the scratch
// install of another.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

struct FuzzSandbox {
    std::string root;

    FuzzSandbox() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/velmor-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            std::perror("velmor fuzz: mkdtemp");
            std::exit(1);
        }
        root = pattern;
        std::filesystem::create_directory(root + "/runtime");
        std::filesystem::create_directory(root + "/tmp");
        std::filesystem::create_directory(root + "/config");
        ::setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
        ::setenv("TMPDIR", (root + "/tmp").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    }
    ~FuzzSandbox() {
        std::error_code error;
        std::filesystem::remove_all(root, error);
    }
};

const FuzzSandbox g_sandbox;

}  // namespace
