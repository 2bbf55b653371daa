// Fuzz target: cursor art from art.mul, as the cursor loader reads it: the hot spot from the
// green markers, the picture with its clip and even width, the tint and the facet colours.
#include <cstdint>
#include <span>

#include "shared/base/ui/CursorArt.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // The first two bytes are the tint colour; the rest is the art item.
    const auto tint = static_cast<std::uint16_t>((data[0] | data[1] << 8) & 0x7FFF);
    auto item = ArtItem::Parse(std::span<const std::uint8_t>(data + 2, size - 2));
    if (!item) return 0;
    const CursorHotSpot hot = FindCursorHotSpot(*item);
    (void)hot;
    CursorPicture picture = MakeCursorPicture(*item);
    if (!picture.Empty() && picture.pixels.size() != static_cast<std::size_t>(picture.width) *
                                                         static_cast<std::size_t>(picture.height))
        __builtin_trap();
    if (picture.width % 2 != 0) __builtin_trap();
    TintCursorPicture(picture, tint);
    RecolourCursorPicture(picture,
                          [](std::uint32_t level) { return static_cast<std::uint16_t>(level << 10); });
    return 0;
}
