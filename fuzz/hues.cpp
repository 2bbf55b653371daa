// Fuzz target: "hues.mul" loaded into the hue table, and the same bytes as a colour text.
#include <cstdint>
#include <span>
#include <string_view>

#include "shared/base/render/hue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    HueManager::LoadHues(std::span<const std::uint8_t>(data, size));
    for (const auto& entry : g_hueTable)
        for (auto color : entry.colors)
            if (color == 0 || color > 0x7FFF) __builtin_trap();  // the table's promise to every drawer
    (void)ParseColorString(std::string_view(reinterpret_cast<const char*>(data), size < 32 ? size : 32));
    (void)FindClosestHue(size);
    return 0;
}
