// The prompt handlers.
#include "shared/base/handlers/PromptHandlers.h"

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

velmor::Status HandleUnicodePromptPacket(PacketContext&, velmor::ByteReader body) {
    return KeepPrompt(body, true);
}
