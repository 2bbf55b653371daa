/*
 * Turns a profile packet into a window. The serial, the narrow title and the two wide texts come
 * from one reader that each helper advances, so the order of the reads must match the packet. A
 * text that was cut is reported but still shown.
 */
#include "shared/base/handlers/ProfileHandlers.h"

#include <string>

#include "shared/base/foundation/QZReport.h"
#include "shared/base/gumps/ProfileGump.h"
#include "shared/base/world/objects.h"

namespace {
// Reads to the terminator or the packet's end, keeping at most `most` characters; answers
// whether anything was cut.
bool ReadNarrow(velmor::ByteReader& body, std::string& out, std::size_t most) {
    bool cut = false;
    while (!body.atEnd()) {
        const std::uint8_t c = body.readU8().valueOr(0);
        if (c == 0) break;
        // Past the limit the loop still consumes characters, so the next text starts in the right
        // place: of a 1030-byte title, 1023 are kept and 7 dropped.
        if (out.size() < most)
            out.push_back(static_cast<char>(c));
        else
            cut = true;
    }
    return cut;
}

bool ReadWide(velmor::ByteReader& body, std::u16string& out, std::size_t most) {
    bool cut = false;
    while (body.remaining() >= 2) {
        const std::uint16_t c = body.readU16BE().valueOr(0);
        if (c == 0) return cut;
        if (out.size() < most)
            out.push_back(static_cast<char16_t>(c));
        else
            cut = true;
    }
    // An odd last byte is no character.
    if (!body.atEnd()) (void)body.skip(body.remaining());
    return cut;
}
}  // namespace

velmor::Status HandleProfilePacket(PacketContext&, velmor::ByteReader body) {
    const std::uint32_t serial = TRY(body.readU32BE());
    std::string title;
    std::u16string fixedText, profileText;
    const bool titleCut = ReadNarrow(body, title, kProfileTextMax);
    const bool fixedCut = ReadWide(body, fixedText, kProfileTextMax);
    const bool profileCut = ReadWide(body, profileText, kProfileTextMax);
    if (titleCut || fixedCut || profileCut)
        QZReport::warning("HandleProfilePacket: a text of profile 0x%08X is longer than %zu and was cut.\n",
                          serial, kProfileTextMax);
    // A window already open for this serial keeps its texts; the ones just read are dropped.
    if (CProfileGump* open = FindProfileGump(serial)) {
        open->ClampToScreen();
        return {};
    }
    // Without a player the profile counts as someone else's.
    const CPlayerMobile* player = ThePlayer();
    const bool own = player != nullptr && player->Serial() == serial;
    CreateGump<CProfileGump>(nullptr, title, fixedText, profileText, own, serial);
    return {};
}
