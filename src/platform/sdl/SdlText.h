// UTF-8 (what SDL speaks) to UTF-16 (what the client speaks) and back.
#pragma once

#include <string>
#include <string_view>

namespace plat::sdl {

// Malformed sequences (stray continuation bytes, overlong forms, surrogates, values past
// U+10FFFF, a sequence cut short) become U+FFFD each, so no input is ever dropped silently.
std::u16string utf8ToUtf16(std::string_view text);
// A lone surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view text);
// True when `text` is well-formed UTF-8.
bool isValidUtf8(std::string_view text);
// Text of unknown encoding for the desktop (a dialog, the window title): kept when it is
// valid UTF-8, else read as Latin-1 (the client's 8-bit texts), so that the desktop never
// shows broken bytes.
std::string toDesktopText(std::string_view text);

}  // namespace plat::sdl
