// Colour names and values of HTML text.
#include "shared/base/render/HtmlColor.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>

namespace {

// Turns a colour written in HTML text into a number, by two separate routes that share no state. A
// name is compared with a fixed table whose values are already 5-5-5, while a numeric text is
// parsed digit by digit, and only its # form is repacked to 5-5-5. Both routes read
// zero-terminated text, ignore whatever follows the part they recognise, and return -1 for null or
// unrecognised text.
struct NamedColour {
    std::string_view name;
    std::int32_t value;
};

// Tried in this order; the first name the text begins with wins.
constexpr std::array<NamedColour, 24> kNamedColours{{
    {"BLACK", 0x0001},      {"RED", 0x7C00},       {"LIME", 0x03E0},        {"BLUE", 0x001F},
    {"YELLOW", 0x7FE0},     {"MAGENTA", 0x7C1F},   {"FUCHSIA", 0x7C1F},     {"CYAN", 0x03FF},
    {"AQUA", 0x03FF},       {"WHITE", 0x7BDE},     {"DARKRED", 0x3C00},     {"MAROON", 0x3C00},
    {"GREEN", 0x01E0},      {"DARKGREEN", 0x0168}, {"DARKBLUE", 0x000F},    {"NAVY", 0x000F},
    {"DARKYELLOW", 0x3DE0}, {"OLIVE", 0x3DE0},     {"DARKMAGENTA", 0x3C0F}, {"PURPLE", 0x3C0F},
    {"DARKCYAN", 0x01EF},   {"TEAL", 0x01EF},      {"GRAY", 0x3DEF},        {"GREY", 0x3DEF},
}};

char16_t Upper(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// The zero test stops the scan inside a text shorter than the name, so nothing past the terminator
// is read. Table names must be upper case, since only the text is folded.
bool BeginsWith(const char16_t* text, std::string_view name) {
    for (std::size_t i = 0; i < name.size(); ++i)
        if (text[i] == 0 || Upper(text[i]) != static_cast<char16_t>(name[i])) return false;
    return true;
}

// The -1 also ends the caller's digit loop, as the terminating zero is no digit.
std::int32_t HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

}  // namespace

std::int32_t ColorFromHtmlName(const char16_t* name) {
    if (name == nullptr) return -1;
    for (const NamedColour& colour : kNamedColours)
        if (BeginsWith(name, colour.name)) return colour.value;
    return -1;
}

std::int32_t ColorFromHtmlValue(const char16_t* text) {
    if (text == nullptr) return -1;
    if (text[0] == u'#') {
        if (HexDigit(text[1]) < 0) return -1;
        // Only the last six digits count, so longer runs of digits cannot overflow.
        std::uint32_t value = 0;
        for (std::size_t i = 1; HexDigit(text[i]) >= 0; ++i)
            value = ((value << 4) | static_cast<std::uint32_t>(HexDigit(text[i]))) & 0xFFFFFF;
        // Drops the low three bits of each channel: #FF8000 gives 31, 16, 0, packed as 0x7E00.
        return static_cast<std::int32_t>(((value >> 19) & 31) << 10 | ((value >> 11) & 31) << 5 |
                                         ((value >> 3) & 31));
    }
    if (text[0] >= u'0' && text[0] <= u'9') {
        // Decimal, held at the largest 32-bit value rather than overflowing.
        std::int64_t value = 0;
        // Clamping at every step keeps the next multiplication by ten well within 64 bits.
        for (std::size_t i = 0; text[i] >= u'0' && text[i] <= u'9'; ++i)
            value = std::min<std::int64_t>(value * 10 + (text[i] - u'0'),
                                           std::numeric_limits<std::int32_t>::max());
        return static_cast<std::int32_t>(value);
    }
    return -1;
}
