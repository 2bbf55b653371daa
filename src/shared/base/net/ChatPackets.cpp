// The conference chat's requests.
#include "shared/base/net/ChatPackets.h"

#include <algorithm>

namespace {
constexpr std::size_t kLanguageField = 4;
}  // namespace

velmor::Result<Packet> BuildOpenChatPacket(std::u16string_view name) {
    PacketWriter w(PacketId::OpenChat);
    w.u8(0);
    const std::size_t end = name.find(u'\0');
    const std::u16string_view used = name.substr(0, std::min({end, name.size(), kOpenChatNameUnits}));
    w.utf16be(used);
    w.zeros((kOpenChatNameUnits - used.size()) * 2);
    w.u16be(0);
    return w.finish();
}

velmor::Result<Packet> BuildChatTextPacket(std::string_view language, std::u16string_view text) {
    PacketWriter w(PacketId::ChatText);
    w.text(language.substr(0, kLanguageField - 1), kLanguageField);
    // Room for the terminator is kept: a text too long for the packet is cut, not refused.
    const std::size_t room = w.room() >= 2 ? (w.room() - 2) / 2 : 0;
    const std::size_t end = text.find(u'\0');
    w.utf16be(text.substr(0, std::min({end, text.size(), room})));
    w.u16be(0);
    return w.finish();
}
