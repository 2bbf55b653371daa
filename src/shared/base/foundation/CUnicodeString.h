// CUnicodeString: the client's growable wide (UTF-16) text, null when never filled.
#pragma once

#include <cstdint>

#include "shared/base/foundation/TextBuffer.h"

class CUnicodeString {
public:
    // The empty text in a buffer of one character.
    CUnicodeString();
    CUnicodeString(const CUnicodeString& other);
    // A null text gives a null buffer.
    explicit CUnicodeString(const char16_t* text);
    // Widens 8-bit text with each byte taken as 0..255; the recorded capacity stays 0, so the
    // first append reallocates.
    explicit CUnicodeString(const char* text);
    ~CUnicodeString();
    CUnicodeString& operator=(const CUnicodeString&) = delete;

    const char16_t* Append(const char16_t* text);
    const char16_t* GetBuffer() const { return m_text.data(); }
    std::int32_t GetLength() const { return m_text.length(); }
    std::int32_t GetCapacity() const { return m_text.capacity(); }
    CUnicodeString& Assign(const char16_t* text);
    void AssignString(const CUnicodeString& other);
    // Widens with bytes 0x80..0xFF sign-extended to 0xFF80..0xFFFF.
    void AssignAscii(const char* text);
    void AppendString(const CUnicodeString& other);
    void AppendNumber(std::int32_t value);
    void AppendChar(char16_t c);
    bool EqualsNoCase(const CUnicodeString& other) const;
    bool DiffersNoCase(const CUnicodeString& other) const;
    // True when every character of this string equals the sign-extended byte at its place.
    bool IsPrefixOfAscii(const char* text) const;
    // True when every sign-extended byte of the text equals the character at its place.
    bool StartsWithAscii(const char* text) const;
    // The character at `index`, or a shared zero past the end. The shared zero is cleared on
    // every such call, so a caller that wrote through it cannot change what later calls read.
    char16_t& CharAt(std::uint32_t index);
    void Prepend(const CUnicodeString& other);
    // Sets `out` to the text after the first `separator`, or empty when there is none.
    void GetTextAfter(CUnicodeString& out, char16_t separator) const;
    // Reads "[a-b]": digits before '-' into a, after it up to ']' into b; both 0 by default.
    void ParseRange(std::int32_t& a, std::int32_t& b) const;
    bool RemoveLastIf(char16_t c);

private:
    static constexpr std::int32_t kGrowthStep = 1;
    TextBuffer<char16_t> m_text{kGrowthStep};
};
