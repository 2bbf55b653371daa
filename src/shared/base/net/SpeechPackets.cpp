// The player's speech request, 0xAD, in its two forms.
#include "shared/base/net/SpeechPackets.h"

namespace {
constexpr std::size_t kLanguageField = 4;
constexpr std::uint8_t kKeywordModeBits = 0xC0;

PacketWriter SpeechHead(std::uint8_t mode, const SpeechStyleFields& style, std::string_view language) {
    PacketWriter w(PacketId::UnicodeSpeechRequest);
    w.u8(mode);
    w.u16be(style.hue);
    w.u16be(style.font);
    // Cutting to three characters leaves at least one byte of the four-byte field free after the
    // code: "ENUS" goes out as "ENU".
    w.text(language.substr(0, kLanguageField - 1), kLanguageField);
    return w;
}
}  // namespace

velmor::Result<Packet> BuildUnicodeSpeechPacket(const SpeechStyleFields& style, std::string_view language,
                                                std::u16string_view text) {
    PacketWriter w = SpeechHead(style.mode, style, language);
    w.utf16be(text);
    // This form closes with a 16-bit zero, the keyword form with a single zero byte.
    w.u16be(0);
    return w.finish();
}

velmor::Result<Packet> BuildKeywordSpeechPacket(const SpeechStyleFields& style, std::string_view language,
                                                std::span<const std::uint8_t> keywordBlock,
                                                std::string_view utf8Text) {
    // The OR keeps the caller's mode bits, so mode 0x02 goes out as 0xC2.
    PacketWriter w = SpeechHead(static_cast<std::uint8_t>(style.mode | kKeywordModeBits), style, language);
    // The block goes out as given, with no count added, so the caller must pass it fully encoded.
    w.bytes(keywordBlock);
    w.terminated(utf8Text);
    return w.finish();
}
