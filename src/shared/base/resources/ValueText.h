// Reading the value texts of settings lines: numbers as the C library's atoi reads them, and
// colours as "#RRGGBB", a decimal 0xRRGGBB or a negative hue.
#pragma once

#include <cstdint>
#include <string_view>

struct LeadingNumber {
    std::int32_t value = 0;  // held inside 32 bits: a longer number gives the nearest end
    bool digits = false;     // false: the text starts with no number, and the value is 0
    bool clipped = false;    // the number did not fit in 32 bits
};
// Leading blanks and tabs, a sign, then the decimal digits up to the first other character.
LeadingNumber ReadLeadingNumber(std::string_view text);

// "#RRGGBB" or a decimal 0xRRGGBB number become a 15-bit colour; "-n" stays the negative hue
// number -n.
std::int32_t ParseColorString(std::string_view text);
