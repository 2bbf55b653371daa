// Animation groups as the data-file cache hands them out: a palette, a frame count, the frame
// offsets and run-length frames. A bounded view checks a frame once before any drawer walks it;
// the drawers then draw it opaque, hued, partially hued or darkening, its shadow, and test it
// for a pixel under the mouse.
#pragma once

#include <cstdint>
#include <span>

#include "shared/base/render/SpanTarget.h"

constexpr std::uint32_t kAnimEndMarker = 0x7FFF7FFF;
constexpr std::size_t kAnimPaletteBytes = 512;
constexpr std::size_t kAnimFrameTableStart = 516;
constexpr std::size_t kAnimFrameHeaderBytes = 8;

// One run of a frame: its row and first column from the anchor and its palette indexes.
struct AnimRun {
    std::int32_t x = 0, y = 0;  // signed 10-bit offsets from the anchor
    std::span<const std::uint8_t> pixels;
};

// The runs of one checked frame: every run and the end marker lie inside the group.
class AnimRuns {
public:
    AnimRuns() = default;
    bool empty() const { return m_bytes.empty(); }
    // Calls fn(const AnimRun&) for each run in order; fn returns false to stop.
    template <class Fn>
    void ForEach(Fn&& fn) const {
        std::size_t at = 0;
        while (at + 4 <= m_bytes.size()) {
            const std::uint32_t h = ReadHeader(at);
            if (h == kAnimEndMarker) return;
            AnimRun run = Decode(h);
            run.pixels = m_bytes.subspan(at + 4, h & 0xFFF);
            at += 4 + run.pixels.size();
            if (!fn(run)) return;
        }
    }
    static AnimRun Decode(std::uint32_t header);

private:
    friend class AnimGroupView;
    explicit AnimRuns(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    std::uint32_t ReadHeader(std::size_t at) const {
        return std::uint32_t{m_bytes[at]} | std::uint32_t{m_bytes[at + 1]} << 8 |
               std::uint32_t{m_bytes[at + 2]} << 16 | std::uint32_t{m_bytes[at + 3]} << 24;
    }
    std::span<const std::uint8_t> m_bytes;  // the runs up to and with the end marker
};

// The group's 256 colours (16-bit 5-5-5), read in place.
class AnimPalette {
public:
    AnimPalette() = default;
    std::uint16_t operator[](std::uint8_t index) const {
        if (m_bytes.size() < kAnimPaletteBytes) return 0;
        return static_cast<std::uint16_t>(m_bytes[index * 2u] | m_bytes[index * 2u + 1] << 8);
    }

private:
    friend class AnimGroupView;
    explicit AnimPalette(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    std::span<const std::uint8_t> m_bytes;
};

struct AnimFrame {
    std::int16_t centreX = 0, centreY = 0, width = 0, height = 0;
    AnimRuns runs;  // empty: nothing drawn, the hit test misses
    bool empty() const { return runs.empty(); }
};

// A borrowed group item; keep it only until the next cache request.
class AnimGroupView {
public:
    AnimGroupView() = default;
    // `group` names the group in the one log line of a malformed group.
    AnimGroupView(std::span<const std::uint8_t> bytes, std::int32_t group);
    // The group from the cache; an absent group, a negative number or one past the index is empty.
    static AnimGroupView FromCache(std::int32_t group);

    bool empty() const { return m_bytes.size() < kAnimFrameTableStart; }
    // The low 16 bits of the count word.
    std::uint32_t FrameCount() const;
    AnimPalette Palette() const {
        return empty() ? AnimPalette{} : AnimPalette(m_bytes.first(kAnimPaletteBytes));
    }
    // Frame n, or an empty frame when it is missing, past the count or does not lie inside.
    AnimFrame Frame(std::int32_t n) const;

private:
    std::span<const std::uint8_t> m_bytes;
    std::int32_t m_group = -1;
};

// Forget which groups have been logged as malformed (tests).
void ResetAnimGroupLog();

// Draws a frame into the current span target; (x, y) is the anchor in world-screen pixels, the
// clip rectangle in window pixels. Hue word: bits 0-13 the hue number, bit 14 darkening, bit 15
// partial hueing.
void DrawAnimFrame(bool mirrored, std::uint16_t hue, std::int32_t x, std::int32_t y, const ClipRect& clip,
                   const AnimPalette& palette, const AnimRuns& runs);
// Halves every channel under the frame's skewed half-height shadow.
void DrawAnimShadow(bool mirrored, std::int32_t x, std::int32_t y, const ClipRect& clip,
                    const AnimRuns& runs);
// True when (px, py) lies on a pixel of the frame anchored at (x, y), all in one coordinate space.
bool AnimFrameHitTest(std::int32_t px, std::int32_t py, bool mirrored, std::int32_t x, std::int32_t y,
                      const AnimRuns& runs);
