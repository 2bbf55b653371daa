// The desktop's secret store, where remembered passwords go instead of a settings file.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // False when no store answers (then nothing can be remembered).
    virtual bool available() = 0;
    virtual bool store(std::string_view key, std::string_view secret) = 0;
    virtual std::optional<std::string> lookup(std::string_view key) = 0;
    virtual void remove(std::string_view key) = 0;
};

// The store in use: the desktop's (libsecret) when the program runs with a window, the
// in-memory one headless (which forgets at exit). Tests install their own.
SecretStore& Secrets();
// Installs `store` (not owned); null returns to the default.
void InstallSecretStore(SecretStore* store);

// A store in memory, for the headless backend and tests.
class MemorySecretStore : public SecretStore {
public:
    explicit MemorySecretStore(bool available = true) : m_available(available) {}
    bool available() override { return m_available; }
    bool store(std::string_view key, std::string_view secret) override;
    std::optional<std::string> lookup(std::string_view key) override;
    void remove(std::string_view key) override;
    std::size_t size() const;

private:
    struct Entries;
    bool m_available;
    std::shared_ptr<Entries> m_entries;
};
