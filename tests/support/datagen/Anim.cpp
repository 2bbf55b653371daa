/*
 * Turns animation specs into the bytes of one group: the palette, the frame count, a table of
 * frame offsets, then each present frame's header and runs. The offsets are filled in while the
 * frames are appended, since a frame's place depends on the size of those before it.
 */
#include "Anim.h"

namespace datagen {

namespace {
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
// Overwrites in place without growing the buffer, so the four bytes must already exist.
void Set32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
}  // namespace

std::array<std::uint16_t, 256> GreyRampPalette() {
    std::array<std::uint16_t, 256> p{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        const std::uint32_t l = i / 8;
        p[i] = static_cast<std::uint16_t>(l << 10 | l << 5 | l);
    }
    return p;
}

AnimFrameSpec RectFrame(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                        std::uint8_t index) {
    AnimFrameSpec f;
    f.centreX = static_cast<std::int16_t>(-left);
    f.centreY = static_cast<std::int16_t>(bottom);
    f.width = static_cast<std::int16_t>(right - left);
    f.height = static_cast<std::int16_t>(bottom - top);
    for (std::int32_t y = top; y < bottom; ++y)
        f.runs.push_back({left, y, std::vector<std::uint8_t>(static_cast<std::size_t>(right - left), index)});
    return f;
}

// Masking keeps negative offsets as 10-bit two's complement: x -8, y -44, count 16 gives
// 0xFE3D4010. A count above 4095 would lose its high bits.
std::uint32_t AnimRunHeader(std::int32_t x, std::int32_t y, std::uint32_t count) {
    return (static_cast<std::uint32_t>(x) & 0x3FF) << 22 | (static_cast<std::uint32_t>(y) & 0x3FF) << 12 |
           (count & 0xFFF);
}

std::vector<std::uint8_t> EncodeAnimGroup(const AnimGroupSpec& group) {
    std::vector<std::uint8_t> out;
    for (const std::uint16_t c : group.palette) Put16(out, c);
    Put32(out, static_cast<std::uint32_t>(group.frames.size()));
    const std::size_t table = out.size();
    // The new entries are zero, which is what a missing frame keeps.
    out.resize(out.size() + 4 * group.frames.size());
    for (std::size_t i = 0; i < group.frames.size(); ++i) {
        const AnimFrameSpec& f = group.frames[i];
        if (f.missing) continue;
        // Offsets count from the end of the 512-byte palette: with two frames, the first starts at
        // 4 + 8 = 12.
        Set32(out, table + 4 * i, static_cast<std::uint32_t>(out.size() - 512));
        Put16(out, static_cast<std::uint16_t>(f.centreX));
        Put16(out, static_cast<std::uint16_t>(f.centreY));
        Put16(out, static_cast<std::uint16_t>(f.width));
        Put16(out, static_cast<std::uint16_t>(f.height));
        for (const AnimRunSpec& r : f.runs) {
            Put32(out, AnimRunHeader(r.x, r.y, static_cast<std::uint32_t>(r.pixels.size())));
            out.insert(out.end(), r.pixels.begin(), r.pixels.end());
        }
        Put32(out, 0x7FFF7FFF);
    }
    return out;
}

}  // namespace datagen
