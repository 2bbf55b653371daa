// Fuzz target: the display's outside input: "palette.mul", "animinfo.mul" and art sent by the
// server, checked before it would be stored.
#include <cstdint>
#include <span>

#include "shared/base/render/AnimInfo.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/render/Palette.h"
#include "shared/base/render/ServerArt.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    GraphicManager::LoadPalette(bytes);
    GraphicManager::LoadAnimInfo(bytes);
    for (std::int32_t body = -1; body <= kAnimInfoCount; body += 250) (void)GraphicManager::AnimInfo(body);
    // The readers never claim more than the file holds.
    if (auto palette = ReadPalette(bytes); palette && palette->bytesRead > size) __builtin_trap();
    if (auto info = ReadAnimInfo(bytes); info && info->entriesRead > size / 2) __builtin_trap();
    // The first byte picks land or item art; the stored bytes never exceed what arrived, but
    // land art is padded to its item size.
    const std::int32_t artId = size > 0 && (data[0] & 1) ? 0x4001 : 0x0001;
    auto stored = ServerArtToStore(bytes, artId);
    if (stored && artId >= 0x4000 && stored->size() > size) __builtin_trap();
    if (stored && artId < 0x4000 && stored->size() != 2048) __builtin_trap();
    return 0;
}
