// CAsciiString: the client's growable 8-bit text, null when never filled.
#include "shared/base/foundation/CAsciiString.h"

#include <charconv>

// Keeps growable 8-bit text by passing each edit to one TextBuffer, which holds the characters;
// numbers become digits on the stack first and are then appended the same way.
CAsciiString::CAsciiString() = default;

CAsciiString::CAsciiString(const char* text) {
    if (text != nullptr) m_text.assign(text);
}

CAsciiString::~CAsciiString() = default;

const char* CAsciiString::Append(const char* text) {
    return m_text.append(text);
}

CAsciiString& CAsciiString::Assign(const char* text) {
    m_text.assign(text);
    return *this;
}

CAsciiString& CAsciiString::operator+=(const char* text) {
    Append(text);
    return *this;
}

void CAsciiString::AppendInt(std::int32_t value) {
    char digits[16];
    // The last byte is held back so the terminator always has room.
    auto [end, error] = std::to_chars(digits, digits + sizeof digits - 1, value);
    (void)error;  // 12 characters always fit
    *end = 0;
    Append(digits);
}
