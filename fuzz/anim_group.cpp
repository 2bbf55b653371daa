// Fuzz target: hostile animation group items through the checked view, every hue mode of the
// frame drawer (plain and mirrored), the shadow, the hit test and the seated renderer, into a
// small ring buffer.
#include <cstdint>
#include <span>
#include <vector>

#include "shared/base/render/SkipDrawHandler.h"
#include "shared/base/world/AnimFrame.h"
#include "shared/base/world/Seated.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::vector<std::uint16_t> pixels(96 * 64);
    SetSpanTarget(plat::Surface16{96, 64, 96, pixels}, 96 * 40 + 7);
    const AnimGroupView view(std::span<const std::uint8_t>(data, size), 1);
    const std::int32_t count = static_cast<std::int32_t>(view.FrameCount() < 4 ? view.FrameCount() : 4);
    const ClipRect clip{-5, 3, 200, 60};
    for (std::int32_t n = 0; n < count; ++n) {
        const AnimFrame frame = view.Frame(n);
        for (const std::uint16_t hue : {0, 1, 0x8000 | 5, 0x4000 | 5, 0xC000 | 5, 0x3FFF}) {
            DrawAnimFrame(false, hue, 48, 40, clip, view.Palette(), frame.runs);
            DrawAnimFrame(true, hue, 48, 40, clip, view.Palette(), frame.runs);
        }
        DrawAnimShadow(false, 48, 40, clip, frame.runs);
        DrawAnimShadow(true, 10, 60, clip, frame.runs);
        (void)AnimFrameHitTest(48, 39, false, 48, 40, frame.runs);
        (void)AnimFrameHitTest(47, 39, true, 48, 40, frame.runs);
        for (const std::int32_t facing : {0, 4}) {
            BeginSeatedPicture(10, 5, facing);
            RenderSeatedFrame(0x8000 | 7, view.Palette(), frame.runs);
            RenderSeatedFrame(3000, view.Palette(), frame.runs);
            (void)SeatedPixel(40, 60);
        }
    }
    return 0;
}
