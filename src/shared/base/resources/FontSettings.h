// The two display settings every text drawer reads: "ShadedFonts" and the 5-6-5 pixel format.
#pragma once

namespace FontSettings {

// "ShadedFonts" (configuration): bitmap glyphs darken row by row from the top. Off at start.
void SetShadedFonts(bool on);
bool ShadedFonts();

// The display's pixels are 5-6-5 ("use565"): text drawers convert what they write. Off at start.
void SetUse565(bool on);
bool Use565();

}  // namespace FontSettings
