// Fuzz target: UTF-8 from the desktop (typed text, the clipboard of other programs) to the
// client's UTF-16 and back.
//
// The fuzz build leaves the SDL backend out; its text conversion has no SDL in it, so it
// is compiled in here.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/sdl/SdlText.cpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string wide = plat::sdl::utf8ToUtf16(bytes);
    // Each byte gives at most one unit, and well-formed input comes back unchanged.
    if (wide.size() > bytes.size()) std::abort();
    const std::string narrow = plat::sdl::utf16ToUtf8(wide);
    if (plat::sdl::isValidUtf8(bytes) && narrow != bytes) std::abort();
    if (!plat::sdl::isValidUtf8(narrow)) std::abort();
    if (!plat::sdl::isValidUtf8(plat::sdl::toDesktopText(bytes))) std::abort();

    // The same bytes read as UTF-16 units, lone surrogates included.
    std::u16string units(size / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    if (!plat::sdl::isValidUtf8(plat::sdl::utf16ToUtf8(units))) std::abort();
    return 0;
}
