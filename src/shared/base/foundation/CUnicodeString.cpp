// CUnicodeString: the client's growable wide (UTF-16) text, null when never filled.
#include "shared/base/foundation/CUnicodeString.h"

#include <cstring>
#include <string>

#include "shared/base/foundation/UnicodeFunctions.h"

namespace {
// Keeps UTF-16 text in one TextBuffer and adds widening of 8-bit text, caseless comparison, prefix
// tests and small parsers. The buffer may be null, so methods that walk it test for that or use
// the one-unit empty text instead. Widening differs by path: the 8-bit constructor turns byte 0xE9
// into 0x00E9, while AssignAscii and the prefix tests turn it into 0xFFE9.
constexpr char16_t kEmptyText[1] = {0};
const char16_t* TextOrEmpty(const char16_t* text) {
    return text != nullptr ? text : kEmptyText;
}
}  // namespace

// Assigning the empty text gives the string a buffer, unlike construction from a null pointer.
CUnicodeString::CUnicodeString() {
    m_text.assign(kEmptyText);
}

// A source that never held text yields a copy with a null buffer too, not an empty one.
CUnicodeString::CUnicodeString(const CUnicodeString& other) {
    if (other.GetBuffer() != nullptr) m_text.assign(other.GetBuffer());
}

CUnicodeString::CUnicodeString(const char16_t* text) {
    if (text != nullptr) m_text.assign(text);
}

CUnicodeString::CUnicodeString(const char* text) {
    if (text == nullptr) return;
    const std::size_t n = std::strlen(text);
    // One unit more than the text, for the terminator written below.
    auto buffer = TextBuffer<char16_t>::Allocate(static_cast<std::int32_t>(n + 1));
    for (std::size_t i = 0; i < n; ++i) buffer[i] = static_cast<unsigned char>(text[i]);
    buffer[n] = 0;
    m_text.adopt(std::move(buffer), static_cast<std::int32_t>(n), 0);
}

CUnicodeString::~CUnicodeString() = default;

const char16_t* CUnicodeString::Append(const char16_t* text) {
    return m_text.append(text);
}

CUnicodeString& CUnicodeString::Assign(const char16_t* text) {
    m_text.assign(text);
    return *this;
}

void CUnicodeString::AssignString(const CUnicodeString& other) {
    m_text.assign(other.GetBuffer());
}

void CUnicodeString::AssignAscii(const char* text) {
    if (text == nullptr) {
        m_text.assign(nullptr);
        return;
    }
    std::u16string wide(std::strlen(text), u'\0');
    for (std::size_t i = 0; i < wide.size(); ++i) wide[i] = SignExtendByte(text[i]);
    m_text.assign(wide.c_str());
}

void CUnicodeString::AppendString(const CUnicodeString& other) {
    m_text.append(other.GetBuffer());
}

void CUnicodeString::AppendNumber(std::int32_t value) {
    // Enough for the longest value, "-2147483648", which takes 11 units and a terminator.
    char16_t digits[16];
    Append(UnicodeItoa(value, digits, 10));
}

void CUnicodeString::AppendChar(char16_t c) {
    m_text.appendChar(c);
}

bool CUnicodeString::EqualsNoCase(const CUnicodeString& other) const {
    // A null buffer counts as empty text here, so a never-filled string equals an empty one.
    return UnicodeStrICmp(TextOrEmpty(GetBuffer()), TextOrEmpty(other.GetBuffer())) == 0;
}

bool CUnicodeString::DiffersNoCase(const CUnicodeString& other) const {
    return !EqualsNoCase(other);
}

bool CUnicodeString::IsPrefixOfAscii(const char* text) const {
    const char16_t* buffer = GetBuffer();
    if (buffer == nullptr) return false;
    // Null text is taken as empty, so only a string of length 0 is a prefix of it.
    if (text == nullptr) text = "";
    // A mismatch stops the walk at the text's terminator at the latest.
    for (std::int32_t i = 0; i < GetLength(); ++i)
        if (buffer[i] != SignExtendByte(text[i])) return false;
    return true;
}

bool CUnicodeString::StartsWithAscii(const char* text) const {
    const char16_t* buffer = GetBuffer();
    // A null buffer fails even against empty text, whereas an empty but filled string passes.
    if (buffer == nullptr) return false;
    if (text == nullptr) return true;
    // The buffer's terminator mismatches any byte, so the walk stays inside the buffer.
    for (std::size_t i = 0; text[i] != 0; ++i)
        if (buffer[i] != SignExtendByte(text[i])) return false;
    return true;
}

char16_t& CUnicodeString::CharAt(std::uint32_t index) {
    // Per thread, so that two threads reading past their strings' ends do not race on it.
    thread_local char16_t sharedZero = 0;
    // The index is unsigned, so a negative number passed by a caller becomes huge and reads the
    // shared zero.
    if (index < static_cast<std::uint32_t>(GetLength())) return m_text.data()[index];
    sharedZero = 0;
    return sharedZero;
}

void CUnicodeString::Prepend(const CUnicodeString& other) {
    m_text.prepend(other.GetBuffer());
}

void CUnicodeString::GetTextAfter(CUnicodeString& out, char16_t separator) const {
    const char16_t* buffer = GetBuffer();
    if (buffer != nullptr)
        for (std::int32_t i = 0; i < GetLength(); ++i)
            if (buffer[i] == separator) {
                // Only the first separator counts: "ab:cd:e" split at ':' gives "cd:e". A
                // separator at the very end gives empty text.
                out.Assign(buffer + i + 1);
                return;
            }
    out.Assign(nullptr);
}

void CUnicodeString::ParseRange(std::int32_t& a, std::int32_t& b) const {
    // Characters count as digits without a check; the sums are unsigned so that a long or odd
    // text wraps instead of overflowing.
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    // "[12-30]" is read as 1, then 1 * 10 + 2 = 12 up to the '-', and 30 up to the ']'. Text
    // without a '[' runs to the terminator and leaves both numbers 0.
    const char16_t* p = TextOrEmpty(GetBuffer());
    while (*p != 0 && *p != u'[') ++p;
    if (*p == u'[') ++p;
    for (; *p != 0 && *p != u'-'; ++p) first = first * 10 + static_cast<std::uint32_t>(*p - u'0');
    if (*p == u'-') ++p;
    for (; *p != 0 && *p != u']'; ++p) second = second * 10 + static_cast<std::uint32_t>(*p - u'0');
    a = static_cast<std::int32_t>(first);
    b = static_cast<std::int32_t>(second);
}

bool CUnicodeString::RemoveLastIf(char16_t c) {
    // The length is tested first so that an empty string never indexes before its buffer. One call
    // removes at most one unit.
    if (GetLength() == 0 || m_text.data()[GetLength() - 1] != c) return false;
    m_text.truncate(GetLength() - 1);
    return true;
}
