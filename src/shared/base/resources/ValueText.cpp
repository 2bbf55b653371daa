// Numbers and colours of settings lines.
#include "shared/base/resources/ValueText.h"

#include <algorithm>
#include <array>
#include <climits>

namespace {

// The leading decimal integer of a text, as the C library reads one, held inside 33 bits so
// that the callers can tell a number that does not fit.
std::int64_t LeadingInteger(std::string_view text, bool* digits) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    std::int64_t value = 0;
    const std::size_t first = i;
    // The cap is applied at each digit, so `value` never passes 2^32 and the next multiplication
    // stays far inside 64 bits, however long the text is. A capped number is outside the 32-bit
    // range with either sign.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), std::int64_t{1} << 32);
    if (digits) *digits = i > first;
    return negative ? -value : value;
}

// A character that is no hex digit counts as 0, so a malformed colour still gives a number.
std::uint32_t HexDigit(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<std::uint32_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<std::uint32_t>(c - 'A' + 10);
    return 0;
}

// Keeps the top five bits of each channel: red in bits 10-14, green in 5-9, blue in 0-4. Channels
// 255, 128, 0 give 0x7C00 | 0x200 | 0 = 0x7E00.
std::int32_t PackColor(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    return static_cast<std::int32_t>(((red & 0xF8) << 7) | ((green & 0xF8) << 2) | ((blue & 0xFF) >> 3));
}

}  // namespace

LeadingNumber ReadLeadingNumber(std::string_view text) {
    LeadingNumber number;
    const std::int64_t value = LeadingInteger(text, &number.digits);
    number.value = static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
    number.clipped = number.value != value;
    return number;
}

std::int32_t ParseColorString(std::string_view text) {
    if (!text.empty() && text[0] == '#') {
        // Digits the text lacks stay 0 and those past the sixth are ignored: "#FF" is red 255 with
        // green and blue 0.
        std::array<std::uint32_t, 6> digits{};
        for (std::size_t i = 0; i < digits.size() && i + 1 < text.size(); ++i)
            digits[i] = HexDigit(text[i + 1]);
        return PackColor(digits[0] * 16 + digits[1], digits[2] * 16 + digits[3], digits[4] * 16 + digits[5]);
    }
    const std::int64_t value = LeadingInteger(text, nullptr);
    // The value cannot be positive here, so only the lower end needs holding.
    if (!text.empty() && text[0] == '-')
        return static_cast<std::int32_t>(std::max<std::int64_t>(value, INT32_MIN));
    const auto n = static_cast<std::uint32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
    return PackColor((n >> 16) & 0xFF, (n >> 8) & 0xFF, n & 0xFF);
}
