// Text fields of server packets as the window and speech handlers read them: every one bounded
// by its field and by the packet's end, cut at its first zero byte.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/ByteReader.h"
#include "core/Result.h"
#include "shared/base/foundation/QZReport.h"

namespace handlertext {

// `count` bytes of text (the field), cut at the first zero.
inline velmor::Result<std::string> Field(velmor::ByteReader& body, std::size_t count) {
    return body.readFixedString(count);
}

// A field that must hold its own terminator: a full one is logged, naming `where` (the handler and
// the field), and its text is kept as cut to the field.
inline velmor::Result<std::string> TerminatedField(velmor::ByteReader& body, std::size_t count, const char* where) {
    std::string text = TRY(body.readFixedString(count));
    if (text.size() == count)
        QZReport::warning("%s has no terminator in its %zu bytes; the text is cut there.\n", where, count);
    return text;
}

// A text of a 16-bit length and that many bytes.
inline velmor::Result<std::string> Sized16(velmor::ByteReader& body) {
    const std::uint16_t length = TRY(body.readU16BE());
    return body.readFixedString(length);
}

// A text of an 8-bit length and that many bytes.
inline velmor::Result<std::string> Sized8(velmor::ByteReader& body) {
    const std::uint8_t length = TRY(body.readU8());
    return body.readFixedString(length);
}

// The rest of the packet as text, to its first zero or its end.
inline std::string Rest(velmor::ByteReader& body) {
    const std::size_t count = body.remaining();
    auto text = body.readFixedString(count);
    return text ? *text : std::string();
}

// Big-endian UTF-16 characters, `count` of them, cut at the first zero.
inline velmor::Result<std::u16string> Wide(velmor::ByteReader& body, std::size_t count) {
    if (count > body.remaining() / 2) return velmor::MakeError("wide text past the end of the packet");
    std::u16string text;
    text.reserve(count);
    bool ended = false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint16_t c = TRY(body.readU16BE());
        if (c == 0) ended = true;
        if (!ended) text.push_back(static_cast<char16_t>(c));
    }
    return text;
}

// Wide text for a log line or an 8-bit window: characters past one byte become '?'.
inline std::string Narrow(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text) out.push_back(c < 0x100 ? static_cast<char>(c) : '?');
    return out;
}

inline std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
    return text;
}

}  // namespace handlertext
