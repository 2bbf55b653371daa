// Animated art: the frame rows of "animdata.mul" that step the graphic increment of animated
// statics and items, all objects of one graphic together.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

struct AnimDataRow {
    std::array<std::int8_t, 64> offsets{};  // the graphic increment of each frame
    std::uint8_t currentFrame = 0;
    std::uint8_t frameCount = 0;
    std::uint8_t interval = 8;  // ticks per frame
    std::uint8_t startDelay = 0;
    std::uint32_t lastAdvanced = 0;
};

constexpr std::int32_t kAnimDataRows = 0x4000;
constexpr std::int32_t kAnimDataGroupSize = 4 + 8 * 68;  // 548
constexpr std::int64_t kAnimDataFileSize = std::int64_t{kAnimDataRows / 8} * kAnimDataGroupSize;

// Fills the rows from the bytes of "animdata.mul":
//   2048 groups of { u32 header | 8 x { i8 offsets[64] | u8 current frame | u8 frame count |
//   u8 interval | u8 start delay } }
// Rows the bytes do not reach keep what they hold. Frame counts above 64 become 64 and the
// current frame stays below the count (below 1 for an empty row), so no frame index leaves
// the 64 offsets. Returns the number of whole rows read.
std::int32_t ReadAnimData(std::span<const std::uint8_t> bytes, std::vector<AnimDataRow>& rows);

// One row in its stored 68-byte form.
std::vector<std::uint8_t> EncodeAnimDataRow(const AnimDataRow& row);

class animCrap {
public:
    // Every row back to interval 8 and no frames, then "animdata.mul" when it opens.
    static void startup();
    // One world step: the tick advances and the animated objects take their rows' frames.
    static void Update();
    static const AnimDataRow& Row(std::int32_t graphic);
    static std::uint32_t Tick();
    // Back to the state before start-up (tests).
    static void reset();
};
