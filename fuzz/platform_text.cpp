// Fuzz target: the platform layer's readers of outside text: install.cfg, dotted quads and
// browser addresses from the server. The first byte picks the reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/InstallConfig.h"
#include "platform/Net.h"
#include "platform/Platform.h"
#include "platform/Process.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
        case 0: {
            plat::InstallConfig config = plat::parseInstallConfig(text, "fuzz");
            // A folder is never empty and never holds a line break.
            for (const auto& folder : {config.installPath, config.cdPath})
                if (folder && (folder->empty() || folder->find('\n') != std::string::npos)) std::abort();
            break;
        }
        case 1: {
            std::uint32_t address = 0;
            if (plat::parseIPv4(text, &address)) {
                std::uint32_t again = 0;
                if (!plat::parseIPv4(plat::formatIPv4(address), &again) || again != address) std::abort();
            }
            break;
        }
        case 2: {
            static const bool started = plat::startup(true, nullptr);
            (void)started;
            plat::clearRecordedUrls();
            if (plat::openUrl(text)) {
                // What reaches the browser is one plain token of a web address.
                const std::string url = plat::recordedUrls().at(0);
                std::string scheme = url.substr(0, url.find(':'));
                for (char& c : scheme) c = static_cast<char>(c | 0x20);
                if (scheme != "http" && scheme != "https") std::abort();
                for (char c : url)
                    if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7F ||
                        c == '"' || c == '\'')
                        std::abort();
            }
            break;
        }
    }
    return 0;
}
