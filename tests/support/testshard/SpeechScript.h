// The test shard's speech: 0xAE as a server sends it, the speech steps of the world (every
// type from a mobile, a label for an item in a container, a line from an unknown serial), and
// the recorder of what the client says (0xAD, and the prompt answers 0x9A and 0xC2).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/testshard/TestShard.h"
#include "support/testshard/WorldPackets.h"

namespace testshard {

// 0xAE  serial | graphic | type | hue | font | language[4] | name[30] | UTF-16BE text | 0
Bytes UnicodeSpeechPacket(std::uint32_t serial, std::uint8_t type, const std::string& name,
                          std::u16string_view text, std::uint16_t hue = 52, std::uint16_t font = 3);

struct SpeechLine {
    std::uint32_t serial = 0;
    std::uint8_t type = 0;
    std::u16string text;
};
// Types 0 to 10 from `mobile`, type 6 for `item`, and type 0 from a serial nobody knows.
std::vector<SpeechLine> SpeechLines(std::uint32_t mobile, std::uint32_t item);

// Reads the client's packets until `count` of them are speech (0xAD, 0x9A, 0xC2), dropping
// the others; the speech packets in the order they came.
velmor::Result<std::vector<Bytes>> RecordSpeech(ShardPeer& game, std::size_t count, int timeoutMs);

}  // namespace testshard
