// Built into every test program: gives the process its own lock folder and log folder, so
// that test programs running side by side never share log instance numbers or log files,
// and its own user settings folder.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

class PrivateRuntimeFolder {
public:
    PrivateRuntimeFolder() : m_owner(::getpid()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmor-test-run-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) return;
        m_path = pattern;
        ::setenv("XDG_RUNTIME_DIR", m_path.c_str(), 1);
        ::setenv("VELMOR_LOGDIR", m_path.c_str(), 1);
        // The user's settings folder too: nothing a test writes there reaches the real one.
        ::setenv("XDG_CONFIG_HOME", (m_path + "/config").c_str(), 1);
    }
    ~PrivateRuntimeFolder() {
        // A death test's child ends through exit() too; only the process that made it removes it.
        if (m_path.empty() || ::getpid() != m_owner) return;
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

private:
    pid_t m_owner;
    std::string m_path;
};

PrivateRuntimeFolder g_privateRuntimeFolder;

}  // namespace
