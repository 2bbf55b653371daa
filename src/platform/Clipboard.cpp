// The clipboard: SDL's when windowed, else one text kept in memory.
#include "platform/Clipboard.h"

#include <mutex>

#include "platform/Platform.h"

#if VELMOR_HAVE_SDL
#include "platform/sdl/SdlBackend.h"
#endif

namespace plat {
namespace {
std::mutex g_mutex;
std::u16string g_text;
}  // namespace

std::u16string clipboardText() {
#if VELMOR_HAVE_SDL
    if (backend() == Backend::Sdl) return sdl::clipboardText();
#endif
    std::lock_guard lock(g_mutex);
    return g_text;
}

void setClipboardText(const std::u16string& text) {
#if VELMOR_HAVE_SDL
    if (backend() == Backend::Sdl) return sdl::setClipboardText(text);
#endif
    std::lock_guard lock(g_mutex);
    g_text = text;
}

}  // namespace plat
