// What a draw of a static or an item uses: the art, the hue index, the mode word and its span
// operation, worked out apart from the drawing so that each rule can be checked alone.
#pragma once

#include <cstdint>

#include "shared/base/render/ArtItem.h"
#include "shared/base/render/SpanOp.h"

class CObj;

struct ObjectDrawPlan {
    bool draw = false;         // false: the object is not drawn at all
    bool landInstead = false;  // no art: land art 0 stands in
    bool grey = false;
    ArtItem art;
    std::int32_t hueIndex = -1;
    std::uint32_t mode = 0;  // tile flags & 0x60008, plus 2 when hued
    SpanOp op = SpanCopy;
};

// The span operation of a mode word.
SpanOp SpanOpForMode(std::uint32_t mode);
ObjectDrawPlan PlanObjectDraw(const CObj& object);
