// FightingStyle: the three trailing bytes of the war-mode packet 0x72. The server's 0x72 sets
// them, every 0x72 the client sends carries them back, and the fighting-style window shows and
// changes them.
#pragma once

#include <cstdint>

struct FightingStyle {
    // 1: custom (the two values count); any other value: the default style.
    std::uint8_t style = 4;
    // The two sliders, 0 to 100 as the client sends them; a server may send more.
    std::uint8_t value1 = 0;
    std::uint8_t value2 = 0;
    bool operator==(const FightingStyle&) const = default;
};

constexpr std::uint8_t kCustomFightingStyle = 1;

FightingStyle& TheFightingStyle();
// The values of a starting client.
void ResetFightingStyle();
