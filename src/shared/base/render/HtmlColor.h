// Colour names and colour values of HTML text, as 15-bit 5-5-5 colours.
#pragma once

#include <cstdint>

// The colour of a named colour (BLACK, RED, ..., GREY), matched when the text begins with the
// name, 'A'..'Z' compared without case; -1 for no name. BLACK is 1, since 0 is transparent.
std::int32_t ColorFromHtmlName(const char16_t* name);
// "#RRGGBB" (hexadecimal digits) in 5-5-5, keeping the top five bits of each channel; a text
// starting with a digit gives its decimal value; anything else -1.
std::int32_t ColorFromHtmlValue(const char16_t* text);
