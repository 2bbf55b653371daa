// The flat wide-text functions: UTF-16 units in zero-terminated arrays, and the 8-bit search.
#include "shared/base/foundation/UnicodeFunctions.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

// Compares, copies, converts, parses and searches zero-terminated UTF-16 text, one unit at a time.
// The bounded writers, apart from the two narrowing ones, go through WriteUnits, which cuts the
// text to the span and terminates it. Comparisons share CompareFolded, number parsing shares
// ScanNumber, and both searches fold their pattern first and run BoyerMooreFind with a matching
// fold on the text. Line breaking looks units up in sorted tables, and the obscenity filter runs
// whatever callbacks were installed beforehand.
constexpr char16_t kEmpty[1] = {0};
// Lets the loops below read at least a terminator, so null behaves as empty text.
const char16_t* OrEmpty(const char16_t* text) {
    return text != nullptr ? text : kEmpty;
}

char16_t FoldAsciiLetter(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

int Sign(char16_t a, char16_t b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Compares at most `count` units; a count of 0 or less gives 0. The difference test comes before
// the end test, so a text that ends first yields its 0 against a real unit and sorts lower, and
// neither text is read past its terminator.
template <typename Fold>
int CompareFolded(const char16_t* a, const char16_t* b, std::int64_t count, Fold fold) {
    a = OrEmpty(a);
    b = OrEmpty(b);
    for (std::int64_t i = 0; i < count; ++i) {
        const char16_t x = fold(a[i]);
        const char16_t y = fold(b[i]);
        if (x != y) return Sign(x, y);
        if (x == 0) return 0;
    }
    return 0;
}

// Writes `count` units made by `make(i)` at `at` in dst, cut to leave room for the terminator.
template <typename Make>
void WriteUnits(std::span<char16_t> dst, std::size_t at, std::size_t count, Make make) {
    // An `at` equal to the size means no terminator was found, and the span is left untouched.
    if (dst.empty() || at >= dst.size()) return;
    // One unit is held back for the terminator: with 8 units, `at` 5 and `count` 4, two units go
    // to 5 and 6 and the zero to 7.
    const std::size_t fits = std::min(count, dst.size() - 1 - at);
    for (std::size_t i = 0; i < fits; ++i) dst[at + i] = make(i);
    dst[at + fits] = 0;
}

// Where dst's text ends, or none when the span holds no terminator.
std::size_t TerminatorIn(std::span<const char16_t> dst) {
    for (std::size_t i = 0; i < dst.size(); ++i)
        if (dst[i] == 0) return i;
    // The size is no valid index, which makes WriteUnits append nothing.
    return dst.size();
}

// Reads digits until `digit` returns a negative value. Signs are accepted anywhere, not just in
// front: each minus flips the result and each plus is skipped, so "1-2" gives -12 and "--5" gives
// 5. Leading blanks are not skipped; " 5" stops at once and gives 0.
template <typename Digit>
std::int32_t ScanNumber(const char16_t* text, std::uint32_t radix, Digit digit) {
    // Unsigned arithmetic: an overlong number wraps instead of overflowing a signed value.
    std::uint32_t value = 0;
    bool negative = false;
    for (const char16_t* p = OrEmpty(text); *p != 0; ++p) {
        if (*p == u'-') {
            negative = !negative;
        } else if (*p != u'+') {
            const int d = digit(*p);
            if (d < 0) break;
            value = value * radix + static_cast<std::uint32_t>(d);
        }
    }
    // Negating as unsigned keeps the most negative value defined: 2147483648 with a minus comes
    // out as -2147483648.
    return static_cast<std::int32_t>(negative ? 0u - value : value);
}

int DecimalDigit(char16_t c) {
    return UnicodeIsDigit(c) ? c - u'0' : -1;
}
int HexDigit(char16_t c) {
    if (UnicodeIsDigit(c)) return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Good-suffix shifts of the Boyer-Moore search: shift[i] is how far the pattern may move
// when its characters after index i matched and the one at i did not.
std::vector<std::int32_t> GoodSuffixShifts(std::span<const char16_t> x) {
    // The pattern must not be empty, since the last element is written at once; BoyerMooreFind
    // turns empty patterns away first.
    const std::int32_t m = static_cast<std::int32_t>(x.size());
    // suffix[i] is the length of the longest run ending at i that also ends the pattern. For
    // "abab" it becomes 0, 2, 0, 4.
    std::vector<std::int32_t> suffix(m);
    suffix[m - 1] = m;
    std::int32_t f = m - 1;
    std::int32_t g = m - 1;
    for (std::int32_t i = m - 2; i >= 0; --i) {
        // Positions g+1 to f are already known to match the pattern's end, so a run that stays
        // inside that window is copied instead of compared again.
        if (i > g && suffix[i + m - 1 - f] < i - g) {
            suffix[i] = suffix[i + m - 1 - f];
        } else {
            g = std::min(g, i);
            f = i;
            while (g >= 0 && x[g] == x[g + m - 1 - f]) --g;
            suffix[i] = f - g;
        }
    }
    // Without any reoccurrence the pattern moves its whole length. This pass then lowers the shift
    // where a prefix of the pattern is also its ending: for "abab" the prefix "ab" sets shift[0]
    // and shift[1] to 2.
    std::vector<std::int32_t> shift(m, m);
    std::int32_t j = 0;
    for (std::int32_t i = m - 1; i >= 0; --i)
        if (suffix[i] == i + 1)
            for (; j < m - 1 - i; ++j)
                if (shift[j] == m) shift[j] = m - 1 - i;
    // Runs last and with i rising, so the rightmost reoccurrence, which has the smallest shift,
    // wins; a larger one could jump over a match. "abab" ends with shifts 2, 2, 4, 1.
    for (std::int32_t i = 0; i <= m - 2; ++i) shift[m - 1 - suffix[i]] = m - 1 - i;
    return shift;
}

// The leftmost match of the folded pattern in a text of n units, read folded through textAt.
// The bad-character table holds each character's last index in the pattern plus one (0: not
// in the pattern). It is per thread and handed back zeroed, so a search costs time for its
// own pattern only instead of refilling 65536 entries.
template <typename TextAt>
std::int32_t BoyerMooreFind(std::span<const char16_t> pattern, std::int64_t n, TextAt textAt) {
    const std::int64_t m = static_cast<std::int64_t>(pattern.size());
    if (m == 0 || m > n) return -1;
    // Built before the table is filled, so a failed allocation here leaves the table zeroed for
    // the next search.
    const std::vector<std::int32_t> goodSuffix = GoodSuffixShifts(pattern);
    thread_local std::unique_ptr<std::uint32_t[]> lastPlusOne;
    // 65536 entries cover every char16_t value, so no unit needs a range check.
    if (!lastPlusOne) lastPlusOne = std::make_unique<std::uint32_t[]>(0x10000);
    // A repeated character keeps its last index, because later writes replace earlier ones.
    for (std::int64_t i = 0; i < m; ++i) lastPlusOne[pattern[i]] = static_cast<std::uint32_t>(i + 1);

    std::int64_t found = -1;
    for (std::int64_t j = 0; j <= n - m;) {
        std::int64_t i = m - 1;
        while (i >= 0 && pattern[i] == textAt(i + j)) --i;
        if (i < 0) {
            found = j;
            break;
        }
        // Lines the text's unit up with its last place in the pattern. For "abc" failing at i = 2,
        // a text 'a' gives 3 - 1 = 2 and an absent unit gives 3. The value can be zero or negative
        // when that place lies right of i; the good-suffix shift is at least 1 and keeps the
        // search moving.
        const std::int64_t badCharacter = i + 1 - static_cast<std::int64_t>(lastPlusOne[textAt(i + j)]);
        j += std::max<std::int64_t>(goodSuffix[i], badCharacter);
    }
    // Must run after a match as well as a miss, which is why the loop breaks instead of returning.
    for (const char16_t c : pattern) lastPlusOne[c] = 0;
    return static_cast<std::int32_t>(found);
}

bool IsCjk(char16_t c) {
    return (c >= 0x3000 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF);
}

// Characters a line must not end with (openers) or start with (closers); sorted.
constexpr std::array<char16_t, 22> kOpening = {0x22,   0x24,   0x27,   0x28,   0x5B,   0x5C,   0x7B,   0xA3,
                                               0xA5,   0x3008, 0x300A, 0x300C, 0x300E, 0x3010, 0x3014, 0xFF04,
                                               0xFF08, 0xFF3B, 0xFF5B, 0xFF62, 0xFFE1, 0xFFE5};
constexpr std::array<char16_t, 51> kClosing = {
    0x21,   0x22,   0x25,   0x27,   0x29,   0x2C,   0x2E,   0x3A,   0x3B,   0x3F,   0x5D,   0x7D,   0xA2,
    0xB0,   0x2030, 0x2032, 0x2033, 0x2103, 0x3001, 0x3002, 0x3005, 0x3009, 0x300B, 0x300D, 0x300F, 0x3011,
    0x3015, 0x309B, 0x309C, 0x309D, 0x309E, 0x30FB, 0x30FD, 0x30FE, 0xFF01, 0xFF05, 0xFF09, 0xFF0C, 0xFF0E,
    0xFF1A, 0xFF1B, 0xFF1F, 0xFF3D, 0xFF5D, 0xFF61, 0xFF63, 0xFF64, 0xFF65, 0xFF9E, 0xFF9F, 0xFFE0};
// binary_search in UnicodeCanBreakBetween needs this order; an entry added out of place stops the
// build.
static_assert(std::is_sorted(kOpening.begin(), kOpening.end()));
static_assert(std::is_sorted(kClosing.begin(), kClosing.end()));

// The old PC character set's accented letters and the Latin-1 letters they stand for.
constexpr std::array<std::pair<char16_t, char16_t>, 20> kPcLetters = {{
    {128, 199}, {129, 252}, {130, 233}, {131, 226}, {132, 228}, {133, 224}, {135, 231},
    {136, 234}, {137, 235}, {138, 232}, {139, 239}, {140, 238}, {142, 196}, {144, 201},
    {147, 244}, {148, 246}, {150, 251}, {151, 249}, {153, 214}, {154, 220},
}};

}  // namespace

std::int32_t UnicodeStrLen(const char16_t* text) {
    if (text == nullptr) return 0;
    std::size_t n = 0;
    while (text[n] != 0) ++n;
    // Longer texts report the largest 32-bit value instead of wrapping to a negative length.
    return static_cast<std::int32_t>(std::min<std::size_t>(n, std::numeric_limits<std::int32_t>::max()));
}

int UnicodeStrCmp(const char16_t* a, const char16_t* b) {
    return CompareFolded(a, b, std::numeric_limits<std::int64_t>::max(), [](char16_t c) { return c; });
}

int UnicodeStrICmp(const char16_t* a, const char16_t* b) {
    return CompareFolded(a, b, std::numeric_limits<std::int64_t>::max(), FoldAsciiLetter);
}

int UnicodeStrNICmp(const char16_t* a, const char16_t* b, std::int32_t count) {
    return CompareFolded(a, b, count, FoldAsciiLetter);
}

char16_t* UnicodeStrCpy(std::span<char16_t> dst, const char16_t* src) {
    src = OrEmpty(src);
    WriteUnits(dst, 0, static_cast<std::size_t>(UnicodeStrLen(src)), [&](std::size_t i) { return src[i]; });
    return dst.data();
}

void UnicodeStrNCpy(std::span<char16_t> dst, const char16_t* src, std::int32_t count) {
    // A null source leaves dst as it was, whereas UnicodeStrCpy empties it.
    if (dst.empty() || src == nullptr) return;
    std::size_t n = 0;
    while (static_cast<std::int64_t>(n) < count && src[n] != 0) ++n;
    WriteUnits(dst, 0, n, [&](std::size_t i) { return src[i]; });
}

// Null stays null, distinct from the one-unit copy made of an empty text. The caller owns the
// result.
std::unique_ptr<char16_t[]> UnicodeStrDup(const char16_t* text) {
    if (text == nullptr) return nullptr;
    const std::size_t n = static_cast<std::size_t>(UnicodeStrLen(text));
    auto copy = std::make_unique_for_overwrite<char16_t[]>(n + 1);
    std::memcpy(copy.get(), text, sizeof(char16_t) * (n + 1));
    return copy;
}

char16_t* UnicodeStrCat(std::span<char16_t> dst, const char16_t* src) {
    src = OrEmpty(src);
    WriteUnits(dst, TerminatorIn(dst), static_cast<std::size_t>(UnicodeStrLen(src)),
               [&](std::size_t i) { return src[i]; });
    return dst.data();
}

char16_t* UnicodeStrCatAscii(std::span<char16_t> dst, const char* src) {
    if (src == nullptr) return dst.data();
    WriteUnits(dst, TerminatorIn(dst), std::strlen(src),
               [&](std::size_t i) { return SignExtendByte(src[i]); });
    return dst.data();
}

// Bytes widen without a sign: 0xE9 becomes 0x00E9. AsciiToUnicodeSigned and UnicodeStrCatAscii go
// through SignExtendByte instead.
void AsciiToUnicode(std::span<char16_t> dst, const char* src) {
    if (src == nullptr) src = "";
    WriteUnits(dst, 0, std::strlen(src),
               [&](std::size_t i) { return static_cast<char16_t>(static_cast<unsigned char>(src[i])); });
}

void AsciiToUnicodeSigned(std::span<char16_t> dst, const char* src) {
    if (src == nullptr) src = "";
    WriteUnits(dst, 0, std::strlen(src), [&](std::size_t i) { return SignExtendByte(src[i]); });
}

void UnicodeToAscii(std::span<char> dst, const char16_t* src) {
    if (dst.empty()) return;
    src = OrEmpty(src);
    std::size_t out = 0;
    // Keeps just the low byte of each unit, so 0x0141 becomes 0x41.
    for (; src[out] != 0 && out + 1 < dst.size(); ++out) dst[out] = static_cast<char>(src[out] & 0xFF);
    dst[out] = 0;
}

void UnicodeToAsciiStrip(std::span<char> dst, const char16_t* src) {
    if (dst.empty()) return;
    src = OrEmpty(src);
    std::size_t out = 0;
    // Reading and writing advance separately because units of 128 and above are dropped, not
    // replaced; they take no room in dst.
    for (const char16_t* p = src; *p != 0 && out + 1 < dst.size(); ++p)
        if (*p < 128) dst[out++] = static_cast<char>(*p);
    dst[out] = 0;
}

std::int32_t UnicodeAtoi(const char16_t* text) {
    return ScanNumber(text, 10, DecimalDigit);
}

std::int32_t UnicodeHexToInt(const char16_t* text) {
    return ScanNumber(text, 16, HexDigit);
}

char16_t* UnicodeItoa(std::int32_t value, std::span<char16_t> dst, int radix) {
    if (radix < 2 || radix > 36) radix = 10;
    // The magnitude is unsigned so that negating the most negative value is defined.
    std::uint32_t magnitude =
        value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    // Room for a minus and 32 binary digits, the longest result radix 2 can give.
    std::array<char16_t, 33> text{};
    std::size_t count = 0;
    if (value < 0) text[count++] = u'-';
    std::array<char16_t, 32> reversed{};
    std::size_t digits = 0;
    // Digits come out lowest first and are reversed below; testing at the end gives zero its one
    // digit. For -255 in radix 16 the magnitude 255 yields "ff", and the text is "-ff".
    do {
        const std::uint32_t d = magnitude % static_cast<std::uint32_t>(radix);
        reversed[digits++] = static_cast<char16_t>(d < 10 ? u'0' + d : u'a' + (d - 10));
        magnitude /= static_cast<std::uint32_t>(radix);
    } while (magnitude != 0);
    while (digits > 0) text[count++] = reversed[--digits];
    WriteUnits(dst, 0, count, [&](std::size_t i) { return text[i]; });
    return dst.data();
}

// Replaces a PC letter by its Latin-1 letter first, so the result can still be lowered: 142
// becomes 196, then 228.
char16_t UnicodeFoldCase(char16_t c) {
    for (const auto& [pc, latin1] : kPcLetters)
        if (c == pc) {
            c = latin1;
            break;
        }
    if ((c >= u'A' && c <= u'Z') || (c >= 192 && c <= 221)) return static_cast<char16_t>(c + 32);
    // Latin Extended-A pairs capital and small letter; from 313 to 328 the capital comes second.
    if (c >= 313 && c <= 328) return static_cast<char16_t>((c + 1) & ~1);
    // This range also spans 313 to 328, so it must be tested after them. Here capitals are even:
    // 256 and 257 both give 257.
    if (c >= 256 && c <= 374) return static_cast<char16_t>(c | 1);
    // Capitals are odd again: 377 and 378 both give 378.
    if (c >= 377 && c <= 381) return static_cast<char16_t>((c + 1) & ~1);
    return c;
}

// Folding maps one unit to one unit, so the index found in the folded text is also the index in
// `text`. An empty pattern gives -1.
std::int32_t UnicodeFindNoCase(const char16_t* pattern, const char16_t* text) {
    if (pattern == nullptr || text == nullptr) return -1;
    std::u16string folded(static_cast<std::size_t>(UnicodeStrLen(pattern)), u'\0');
    for (std::size_t i = 0; i < folded.size(); ++i) folded[i] = UnicodeFoldCase(pattern[i]);
    return BoyerMooreFind(folded, UnicodeStrLen(text),
                          [&](std::int64_t i) { return UnicodeFoldCase(text[i]); });
}

std::int32_t FindStringNoCase(const char* pattern, const char* text) {
    if (pattern == nullptr || text == nullptr) return -1;
    // Bytes are folded as unsigned values: a signed char above 127 must not index the table
    // (or a lower-case conversion) with a negative number.
    auto fold = [](char c) { return FoldAsciiLetter(static_cast<unsigned char>(c)); };
    std::u16string folded(std::strlen(pattern), u'\0');
    for (std::size_t i = 0; i < folded.size(); ++i) folded[i] = fold(pattern[i]);
    const std::size_t n = std::strlen(text);
    return BoyerMooreFind(
        folded, static_cast<std::int64_t>(std::min<std::size_t>(n, std::numeric_limits<std::int32_t>::max())),
        [&](std::int64_t i) { return fold(text[i]); });
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    // The size test comes first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Returns 1 where a line may break without a space. A pair with no CJK unit gives 0 even beside a
// terminator. 0x4E00 before 'a' gives 1, but before the closer 0x3002 it gives 0, as does the
// opener 0x300C before 0x4E00.
int UnicodeCanBreakBetween(char16_t c, char16_t next) {
    if (!IsCjk(c) && !IsCjk(next)) return 0;
    if (c == 0 || next == 0) return 1;
    if (std::binary_search(kOpening.begin(), kOpening.end(), c)) return 0;
    if (std::binary_search(kClosing.begin(), kClosing.end(), next)) return 0;
    return 1;
}

namespace {
ObscenityFilters g_obscenityFilters;
}

void SetObscenityFilters(ObscenityFilters filters) {
    g_obscenityFilters = std::move(filters);
}

// Works in place and matches the two copies by index, so the narrow filter must replace characters
// without moving them. With no filters set the text stays unchanged.
void UnicodeFilterObscenity(char16_t* text) {
    if (text == nullptr) return;
    // The 8-bit filter sees the text with every non-ASCII unit blanked, and only its changes
    // to ASCII units come back; then the wide filter runs over the whole text.
    const std::size_t n = static_cast<std::size_t>(UnicodeStrLen(text));
    std::string narrow(n, ' ');
    for (std::size_t i = 0; i < n; ++i)
        if (text[i] < 128) narrow[i] = static_cast<char>(text[i]);
    if (g_obscenityFilters.narrow) g_obscenityFilters.narrow(narrow.data());
    // A change the filter makes to a blank standing for a non-ASCII unit is ignored, which keeps
    // that unit intact.
    for (std::size_t i = 0; i < n; ++i)
        if (text[i] < 128 && narrow[i] != static_cast<char>(text[i]))
            text[i] = static_cast<char16_t>(static_cast<unsigned char>(narrow[i]));
    if (g_obscenityFilters.wide) g_obscenityFilters.wide(text);
}
