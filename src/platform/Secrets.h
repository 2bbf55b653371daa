// The desktop's secret store (libsecret over the session bus), where remembered passwords
// live instead of a settings file. Headless, or without a store that answers, it is absent.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plat {

// True when a secret service answers (asked once, then remembered).
bool desktopSecretsAvailable();
bool storeDesktopSecret(std::string_view key, std::string_view secret);
std::optional<std::string> lookupDesktopSecret(std::string_view key);
void removeDesktopSecret(std::string_view key);

}  // namespace plat
