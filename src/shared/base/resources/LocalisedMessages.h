// Localised messages: where a localised text number lives among the "textloc" sections.
#pragma once

#include <cstdint>
#include <string>

// Numbers below 1000000 live in "textloc-1" at number - 500000 (negative: no text); the rest
// in "textloc" + the thousands above 1000000 written with at least two digits, at the
// remainder: 1000999 is textloc00 #999, 1001000 textloc01 #0, 1100000 textloc100 #0.
struct TextlocLocation {
    std::string section;
    std::int32_t index = 0;
};
TextlocLocation LocateTextloc(std::int32_t number);
