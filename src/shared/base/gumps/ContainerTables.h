// The tables of container windows: the window art of a container graphic, the area of that art
// where items lie, and the sounds a window of that art plays when it opens and closes.
#pragma once

#include <cstdint>

#include "shared/base/render/SpanTarget.h"

// The window art of a container item graphic (9 for any graphic not listed).
std::int32_t GetContainerGumpArt(std::int32_t graphic);
// The item area of a container window art, in window pixels (0, 0, 200, 200 for any other art).
ClipRect GetContainerItemArea(std::int32_t art);
// Whether the item area table lists the art.
bool HasContainerItemArea(std::int32_t art);

struct ContainerSounds {
    std::int32_t open = -1, close = -1;  // -1: silent
};
ContainerSounds GetContainerSounds(std::int32_t art);
