// Fuzz target: a server-made window from a 0xB0 body (serial, id, x, y, a layout and its
// texts), drawn, clicked at the centre of each of its first elements, typed into, and answered.
// The reply's length field must equal its size (at most 65535), and each switch that is on
// and each text entry must appear in it once.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "core/ByteReader.h"
#include "shared/base/gumps/GenericGump.h"
#include "shared/base/net/WindowReplyPackets.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/ui/CGumpManager.h"
#include "support/datagen/FontsUnicode.h"

namespace {

const std::vector<std::uint8_t>& Font() {
    static const std::vector<std::uint8_t> font = [] {
        datagen::UnicodeGlyphs glyphs;
        for (char16_t c = 0x21; c < 0x7F; ++c)
            glyphs[c] = datagen::GlyphFromPicture(0, 2, {"###", "# #", "###"});
        return datagen::EncodeUnicodeFont(glyphs);
    }();
    return font;
}

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (std::int32_t f = 0; f < kUnicodeFontCount; ++f) UnicodeUseFontData(f, Font());
    velmor::ByteReader body(std::span<const std::uint8_t>(data, size));
    const auto serial = body.readU32BE(), gumpId = body.readU32BE();
    const auto x = body.readI32BE(), y = body.readI32BE();
    const auto length = body.readU16BE();
    if (!serial || !gumpId || !x || !y || !length) return 0;
    const auto layout = body.readFixedString(*length);
    if (!layout) return 0;
    std::vector<std::u16string> texts;
    if (const auto count = body.readU16BE()) {
        for (std::uint16_t i = 0; i < *count; ++i) {
            const auto n = body.readU16BE();
            if (!n || *n > body.remaining() / 2) break;
            std::u16string text;
            for (std::uint16_t k = 0; k < *n; ++k)
                text.push_back(static_cast<char16_t>(body.readU16BE().value()));
            texts.push_back(std::move(text));
        }
    }
    {
        GenericGump* window = CreateGump<GenericGump>(nullptr, 1u, 2u, 0, 0, *layout, std::move(texts));
        GenericGump& gump = *window;
        auto open = [&] {
            for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
                if (g == window) return true;
            return false;
        };
        const std::size_t clicks = std::min<std::size_t>(gump.Elements().size(), 8);
        for (std::size_t i = 0; i < clicks; ++i) {
            const GenericGumpElement& e = gump.Elements()[i];
            if (e.type == GumpElementType::Button && (e.flags & kGumpButtonReply) != 0) continue;
            const std::int32_t cx = static_cast<std::int32_t>((std::int64_t{e.x} + e.x + e.width) / 2);
            const std::int32_t cy = static_cast<std::int32_t>((std::int64_t{e.y} + e.y + e.height) / 2);
            gump.HandleLButtonDown(cx, cy);
            gump.HandleMouseMove(cx, cy);
            gump.HandleLButtonUp(cx, cy);
            if (!open()) break;  // a reply button under the press answered and closed it
            gump.HandleKey('a');
            gump.HandleKey(8);
        }
        if (!open()) {
            UnloadUnicodeFont();
            return 0;
        }
        const GumpReplyContent content = gump.GatherReply();
        std::size_t on = 0, entries = 0;
        for (const GenericGumpElement& e : gump.Elements()) {
            if ((e.type == GumpElementType::CheckBox || e.type == GumpElementType::Radio) && e.state != 0)
                ++on;
            if (e.type == GumpElementType::TextEntry) ++entries;
        }
        Check(content.switches.size() == on);
        Check(content.entries.size() == entries);
        const auto reply = BuildGenericGumpReplyPacket(1, 2, 0, content.switches, content.entries);
        if (reply) {
            const auto bytes = reply->bytes();
            Check(bytes.size() <= 65535);
            Check((std::size_t{bytes[1]} << 8 | bytes[2]) == bytes.size());
        }
        DeleteGump(window);  // the HTML boxes go with it
    }
    UnloadUnicodeFont();
    return 0;
}
