// The prompt handlers.
#include "shared/base/handlers/PromptHandlers.h"

#include <algorithm>
#include <span>
#include <string>

#include "shared/base/foundation/QZReport.h"
#include "shared/base/handlers/AppService.h"
#include "shared/base/ui/CInputWindow.h"

namespace {
velmor::Status KeepPrompt(velmor::ByteReader& body, bool unicode) {
    const std::uint32_t serial = TRY(body.readU32BE());
    const std::uint32_t promptId = TRY(body.readU32BE());
    TRY(body.skip(4));               // the type is not used
    if (unicode) TRY(body.skip(4));  // nor the language
    // A 0x9A prompt is answered with 0x9A even when it replaces a wide one still waiting: the
    // server reads the answer in the form it asked in.
    if (CInputWindow* line = InputWindow()) line->SetPrompt(serial, promptId, unicode);
    return {};
}
}  // namespace

velmor::Status HandlePromptPacket(PacketContext&, velmor::ByteReader body) {
    return KeepPrompt(body, false);
}

velmor::Status HandleOpenWebPagePacket(PacketContext&, velmor::ByteReader body) {
    const std::span<const std::uint8_t> rest = TRY(body.readBytes(body.remaining()));
    std::string url(rest.begin(), rest.end());
    url.resize(std::min(url.size(), url.find('\0')));
    if (url.empty()) {
        QZReport::warning("HandleOpenWebPagePacket: no address.\n");
        return {};
    }
    // The browser refuses every scheme but http and https, so the server cannot open files.
    AppSide().OpenWebPage(url);
    return {};
}

velmor::Status HandleUnicodePromptPacket(PacketContext&, velmor::ByteReader body) {
    return KeepPrompt(body, true);
}
