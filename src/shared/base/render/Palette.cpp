// Palette: reading "palette.mul".
#include "shared/base/render/Palette.h"

#include <algorithm>

#include "core/ByteReader.h"

velmor::Result<Palette> ReadPalette(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return velmor::MakeError("palette.mul is empty");
    velmor::ByteReader reader(bytes);
    // A short file is used as far as it goes, as the desktop palette always has been.
    const auto rgb = TRY(reader.readBytes(std::min(reader.remaining(), kPaletteBytes)));
    Palette palette;
    std::copy(rgb.begin(), rgb.end(), palette.rgb.begin());
    palette.bytesRead = rgb.size();
    return palette;
}
