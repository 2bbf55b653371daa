// AddTextOutline: a one-pixel outline around drawn text.
#pragma once

#include <cstdint>
#include <span>

// For every pixel off the border (rows 1..height-2, columns 1..width-2) that is neither 0 nor
// `colour`, each of its 8 neighbours that is 0 becomes `colour`; neighbours coloured earlier in
// the pass count as outline and are not outlined again. Nothing for a height of 2 or less.
void AddTextOutline(std::span<std::uint16_t> pixels, std::int32_t width, std::int32_t height,
                    std::uint16_t colour);
