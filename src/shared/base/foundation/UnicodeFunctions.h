// The flat wide-text functions: UTF-16 units in zero-terminated arrays, and the 8-bit search.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

// Wide texts are arrays of 16-bit UTF-16 units ended by a zero unit; units compare unsigned
// and surrogate pairs get no special treatment. Functions that write take the destination as
// a span (an array converts by itself) and never write past it: a text that does not fit is
// cut, and the terminator is always written when the span has room for one.

std::int32_t UnicodeStrLen(const char16_t* text);
// -1, 0 or 1 by the first differing unit.
int UnicodeStrCmp(const char16_t* a, const char16_t* b);
// As UnicodeStrCmp, with only 'A'..'Z' folded to 'a'..'z'.
int UnicodeStrICmp(const char16_t* a, const char16_t* b);
int UnicodeStrNICmp(const char16_t* a, const char16_t* b, std::int32_t count);

char16_t* UnicodeStrCpy(std::span<char16_t> dst, const char16_t* src);
// Copies at most `count` characters and a terminator after them; an empty destination or a
// null source does nothing.
void UnicodeStrNCpy(std::span<char16_t> dst, const char16_t* src, std::int32_t count);
// A new array of length + 1 characters holding a copy (null for a null text).
std::unique_ptr<char16_t[]> UnicodeStrDup(const char16_t* text);
char16_t* UnicodeStrCat(std::span<char16_t> dst, const char16_t* src);
// Appends 8-bit text, bytes 0x80..0xFF sign-extended to 0xFF80..0xFFFF.
char16_t* UnicodeStrCatAscii(std::span<char16_t> dst, const char* src);

// Widening: bytes as 0..255, or sign-extended.
void AsciiToUnicode(std::span<char16_t> dst, const char* src);
void AsciiToUnicodeSigned(std::span<char16_t> dst, const char* src);
// Narrowing: the low byte of each unit, or only the units below 128.
void UnicodeToAscii(std::span<char> dst, const char16_t* src);
void UnicodeToAsciiStrip(std::span<char> dst, const char16_t* src);

// Widens one byte the sign-extending way, as the "Ascii" comparisons and appends do.
inline char16_t SignExtendByte(char c) {
    return static_cast<char16_t>(static_cast<signed char>(c));
}

inline bool UnicodeIsSpace(char16_t c) {
    return c == 32;
}
inline bool UnicodeIsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Decimal value: each '-' flips the sign, '+' is skipped, digits accumulate, anything else
// ends the scan. Too many digits wrap around modulo 2^32.
std::int32_t UnicodeAtoi(const char16_t* text);
// The same in hexadecimal ('0'..'9', 'a'..'f', 'A'..'F').
std::int32_t UnicodeHexToInt(const char16_t* text);
// Writes `value` in `radix` (2..36; anything else counts as 10), '-' first when negative,
// and returns dst. The most negative value works: its magnitude is taken unsigned.
char16_t* UnicodeItoa(std::int32_t value, std::span<char16_t> dst, int radix);

// The case folding of the case-insensitive searches: the old PC letters 128..154 become
// their Latin-1 forms, then Latin-1 and Latin Extended-A capitals become small letters.
char16_t UnicodeFoldCase(char16_t c);
// Index in `text` of the first case-insensitive match of `pattern`, else -1 (also for an
// empty pattern). Patterns of any length work.
std::int32_t UnicodeFindNoCase(const char16_t* pattern, const char16_t* text);
// The same for 8-bit texts, folding only 'A'..'Z'; bytes count as 0..255.
std::int32_t FindStringNoCase(const char* pattern, const char* text);
// True when two 8-bit texts are equal but for the case of their letters.
bool EqualsNoCase(std::string_view a, std::string_view b);

// 1 when a line of Chinese, Japanese or Korean text may break between c and next.
int UnicodeCanBreakBetween(char16_t c, char16_t next);

// The speech code's two word filters (8-bit and wide, in place); the speech code installs
// them at start-up. Until then, and for a filter left empty, the text stays as it is.
struct ObscenityFilters {
    std::function<void(char* text)> narrow;
    std::function<void(char16_t* text)> wide;
};
void SetObscenityFilters(ObscenityFilters filters);

// Runs the installed word filters over a wide text in place (null does nothing).
void UnicodeFilterObscenity(char16_t* text);
