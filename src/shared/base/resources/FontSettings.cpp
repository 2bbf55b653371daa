// The display settings of the text drawers (main thread only).
#include "shared/base/resources/FontSettings.h"

namespace {
bool g_shadedFonts = false;
bool g_use565 = false;
}  // namespace

namespace FontSettings {

void SetShadedFonts(bool on) {
    g_shadedFonts = on;
}
bool ShadedFonts() {
    return g_shadedFonts;
}
void SetUse565(bool on) {
    g_use565 = on;
}
bool Use565() {
    return g_use565;
}

}  // namespace FontSettings
