// Test-data writer for the cursor art: the 39 run-length arts 0x6053..0x6079 in grey, each
// with its hot spot marked in green in its first row and first column: eight direction
// arrows, a spare arrow, the pointer (two arts), a hand, the target, the hourglass and two
// more hands, the war set first and the peace set after it.
#pragma once

#include <cstdint>
#include <vector>

#include "support/datagen/Art.h"
#include "support/datagen/IndexedFiles.h"

namespace datagen {

constexpr std::int32_t kFirstCursorArtId = 0x6053;
constexpr std::int32_t kCursorArtIds = 39;

struct CursorShape {
    Picture picture;  // with the marker row and column
    std::int32_t hotX = 0, hotY = 0;
};

// The shape of cursor art `index` (0..38, art 0x6053 + index).
CursorShape SampleCursorShape(std::int32_t index);
// The 39 arts as art items (numbered by art id).
std::vector<Item> SampleCursorArtItems();

}  // namespace datagen
