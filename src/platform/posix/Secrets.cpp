// The desktop's secret store through libsecret, when the build has it.
#include "platform/Secrets.h"

#include "platform/Platform.h"

#if VELMOR_HAVE_LIBSECRET
#include <libsecret/secret.h>
#endif

namespace plat {

#if VELMOR_HAVE_LIBSECRET
namespace {

// One schema for the client: each secret is found by its "key" attribute.
const SecretSchema* Schema() {
    // Built on the first call and kept for the life of the program, so each libsecret call gets
    // the same pointer and it never dangles.
    static const SecretSchema schema = [] {
        SecretSchema s{};  // the reserved fields stay zero
        s.name = "org.velmor.Client";
        s.flags = SECRET_SCHEMA_NONE;
        // The zeroed entry after this one has a null name, which is how libsecret finds the end of
        // the attribute list.
        s.attributes[0] = {"key", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

// Connects to the secret service and drops the connection again: only whether an object came back
// counts, and the error text is freed unread.
bool Probe() {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (error) g_error_free(error);
    if (!service) return false;
    g_object_unref(service);
    return true;
}

}  // namespace

// The headless check comes first, so a headless run never contacts the service. Otherwise the
// first answer is kept, and a service that starts later goes unnoticed until the next run.
bool desktopSecretsAvailable() {
    if (isHeadless()) return false;
    static const bool available = Probe();
    return available;
}

bool storeDesktopSecret(std::string_view key, std::string_view secret) {
    if (!desktopSecretsAvailable()) return false;
    // A string_view need not end in a zero byte, but libsecret takes C strings, hence the copies.
    const std::string k(key), s(secret);
    GError* error = nullptr;
    // The trailing name and value pairs must end with nullptr. Storing under a key that already
    // has an item in the collection replaces its secret.
    const gboolean stored = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, "Velmor Online",
                                                       s.c_str(), nullptr, &error, "key", k.c_str(), nullptr);
    if (error) g_error_free(error);
    return stored;
}

std::optional<std::string> lookupDesktopSecret(std::string_view key) {
    if (!desktopSecretsAvailable()) return std::nullopt;
    const std::string k(key);
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(Schema(), nullptr, &error, "key", k.c_str(), nullptr);
    if (error) g_error_free(error);
    // Null means either a failure or no item for this key; the caller cannot tell which.
    if (!found) return std::nullopt;
    std::string secret = found;
    // libsecret allocated the text, so its own function must free it, after the copy is made.
    secret_password_free(found);
    return secret;
}

void removeDesktopSecret(std::string_view key) {
    if (!desktopSecretsAvailable()) return;
    const std::string k(key);
    GError* error = nullptr;
    secret_password_clear_sync(Schema(), nullptr, &error, "key", k.c_str(), nullptr);
    if (error) g_error_free(error);
}

#else

bool desktopSecretsAvailable() {
    return false;
}
bool storeDesktopSecret(std::string_view, std::string_view) {
    return false;
}
std::optional<std::string> lookupDesktopSecret(std::string_view) {
    return std::nullopt;
}
void removeDesktopSecret(std::string_view) {}

#endif

}  // namespace plat
