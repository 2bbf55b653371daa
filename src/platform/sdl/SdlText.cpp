// UTF-8 and UTF-16 conversion for SDL's text events, clipboard and dialogs.
#include "platform/sdl/SdlText.h"

#include <cstdint>

namespace plat::sdl {
namespace {

// Converts between UTF-8 and UTF-16 and repairs text of unknown encoding for the desktop. Both
// directions go through single code points: decodeOne reads one from UTF-8 and appendUtf8 writes
// one. Input that is no valid character turns into this replacement instead of an error, and
// isValidUtf8 detects bad bytes by watching for it. No state is kept between calls.
constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at `pos` and moves `pos` past it; malformed input yields
// U+FFFD and moves by one byte, so the next lead byte is still seen.
char32_t decodeOne(std::string_view text, std::size_t& pos) {
    // Needs pos < text.size(); the callers' loops check that before each call.
    const auto lead = static_cast<std::uint8_t>(text[pos]);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    std::size_t length;
    char32_t value;
    // The smallest value that needs this many bytes. C0 80 decodes to 0, below the two-byte
    // minimum 0x80, so the overlong form is refused.
    char32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        ++pos;
        return kReplacement;
    }
    // Written as a subtraction from the size, so the check cannot overflow; it keeps the loop
    // below from reading past the end.
    if (text.size() - pos < length) {
        ++pos;
        return kReplacement;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<std::uint8_t>(text[pos + i]);
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return kReplacement;
        }
        // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        value = (value << 6) | (next & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++pos;
        return kReplacement;
    }
    pos += length;
    return value;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::u16string utf8ToUtf16(std::string_view text) {
    std::u16string out;
    // Enough for any input: one to three bytes give one unit, and four bytes give two.
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char32_t c = decodeOne(text, pos);
        if (c < 0x10000) {
            out += static_cast<char16_t>(c);
        } else {
            // A code point past U+FFFF becomes a surrogate pair: 0x1F600 leaves 0xF600, which
            // splits into 0xD83D and 0xDE00.
            const char32_t v = c - 0x10000;
            out += static_cast<char16_t>(0xD800 + (v >> 10));
            out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
        }
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            appendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
            // The low surrogate was used up with the high one, so the loop must not see it again
            // as a lone one.
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            appendUtf8(out, kReplacement);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

bool isValidUtf8(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t before = pos;
        // A real U+FFFD takes three bytes; a malformed byte yields it after one.
        if (decodeOne(text, pos) == kReplacement && pos - before != 3) return false;
    }
    return true;
}

std::string toDesktopText(std::string_view text) {
    if (isValidUtf8(text)) return std::string(text);
    std::string out;
    // A Latin-1 byte takes at most two bytes in UTF-8: E9 becomes C3 A9.
    out.reserve(text.size() * 2);
    // The cast to unsigned matters where char is signed: without it a byte from 0x80 up would
    // widen to a huge code point.
    for (char c : text) appendUtf8(out, static_cast<std::uint8_t>(c));
    return out;
}

}  // namespace plat::sdl
