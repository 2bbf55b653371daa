// The test shard's speech.
#include "support/testshard/SpeechScript.h"

namespace testshard {

Bytes UnicodeSpeechPacket(std::uint32_t serial, std::uint8_t type, const std::string& name,
                          std::u16string_view text, std::uint16_t hue, std::uint16_t font) {
    Wire w(0xAE, true);
    w.u32(serial).u16(0x190).u8(type).u16(hue).u16(font).text("ENU", 4).text(name, 30);
    for (char16_t c : text) w.u16(c);
    w.u16(0);
    return w.done();
}

std::vector<SpeechLine> SpeechLines(std::uint32_t mobile, std::uint32_t item) {
    std::vector<SpeechLine> lines;
    // Type 6 is left out here because the item sends it below. The digit is the type modulo 10, so
    // type 10 says "type 0", the same text as type 0; the type field tells the two apart.
    for (std::uint8_t type = 0; type <= 10; ++type)
        if (type != 6) lines.push_back({mobile, type, u"type " + std::u16string(1, u'0' + type % 10)});
    lines.push_back({item, 6, u"a label"});
    lines.push_back({0x00012345, 0, u"from nobody"});
    return lines;
}

// `timeoutMs` applies to each packet read, so other packets in between lengthen the wait. A
// `count` of 0 returns an empty list without reading.
velmor::Result<std::vector<Bytes>> RecordSpeech(ShardPeer& game, std::size_t count, int timeoutMs) {
    std::vector<Bytes> said;
    while (said.size() < count) {
        Bytes packet = TRY(game.ExpectPacket(timeoutMs));
        if (packet.empty()) continue;
        if (packet[0] == 0xAD || packet[0] == 0x9A || packet[0] == 0xC2) said.push_back(std::move(packet));
    }
    return said;
}

}  // namespace testshard
