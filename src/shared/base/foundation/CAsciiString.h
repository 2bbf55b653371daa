// CAsciiString: the client's growable 8-bit text, null when never filled.
#pragma once

#include <cstdint>

#include "shared/base/foundation/TextBuffer.h"

class CAsciiString {
public:
    CAsciiString();
    explicit CAsciiString(const char* text);
    ~CAsciiString();
    CAsciiString(const CAsciiString&) = delete;
    CAsciiString& operator=(const CAsciiString&) = delete;

    // Appends the text (null or empty changes nothing) and returns the buffer.
    const char* Append(const char* text);
    // Replaces the text; null empties the string but keeps its buffer.
    CAsciiString& Assign(const char* text);
    CAsciiString& operator+=(const char* text);
    // Appends the decimal text of `value`.
    void AppendInt(std::int32_t value);

    // The text, or null for a string that never held one.
    const char* GetBuffer() const { return m_text.data(); }
    std::int32_t GetLength() const { return m_text.length(); }
    std::int32_t GetCapacity() const { return m_text.capacity(); }

private:
    static constexpr std::int32_t kGrowthStep = 64;
    TextBuffer<char> m_text{kGrowthStep};
};
