// The secret-store seam and its in-memory store.
#include "shared/base/resources/SecretStore.h"

#include <map>

#include "platform/Platform.h"
#include "platform/Secrets.h"

// Keeps named secrets behind one interface and picks which store answers. Callers go through
// Secrets(), which returns an installed store first, then the in-memory one when headless, else
// the desktop one, whose calls pass straight to the platform layer. The in-memory store makes its
// map at the first successful store call, so lookup, remove and size treat a null map as empty.
struct MemorySecretStore::Entries {
    std::map<std::string, std::string, std::less<>> secrets;
};

bool MemorySecretStore::store(std::string_view key, std::string_view secret) {
    if (!m_available) return false;
    // The map is held by shared pointer, so copies of this store made after this point share its
    // secrets, while copies made earlier do not.
    if (!m_entries) m_entries = std::make_shared<Entries>();
    m_entries->secrets[std::string(key)] = std::string(secret);
    return true;
}

std::optional<std::string> MemorySecretStore::lookup(std::string_view key) {
    if (!m_available || !m_entries) return std::nullopt;
    auto found = m_entries->secrets.find(key);
    if (found == m_entries->secrets.end()) return std::nullopt;
    return found->second;
}

void MemorySecretStore::remove(std::string_view key) {
    if (m_entries) {
        auto found = m_entries->secrets.find(key);
        if (found != m_entries->secrets.end()) m_entries->secrets.erase(found);
    }
}

std::size_t MemorySecretStore::size() const {
    return m_entries ? m_entries->secrets.size() : 0;
}

namespace {
// Not owned: an installed store must stay alive until null or another store is installed.
SecretStore* g_installed = nullptr;

// The desktop's store (libsecret), for a client with a window.
class DesktopSecretStore : public SecretStore {
public:
    bool available() override { return plat::desktopSecretsAvailable(); }
    bool store(std::string_view key, std::string_view secret) override {
        return plat::storeDesktopSecret(key, secret);
    }
    std::optional<std::string> lookup(std::string_view key) override {
        return plat::lookupDesktopSecret(key);
    }
    void remove(std::string_view key) override { plat::removeDesktopSecret(key); }
};
}  // namespace

SecretStore& Secrets() {
    if (g_installed) return *g_installed;
    static MemorySecretStore headless;
    static DesktopSecretStore desktop;
    if (plat::isHeadless()) return headless;
    return desktop;
}

void InstallSecretStore(SecretStore* store) {
    g_installed = store;
}
