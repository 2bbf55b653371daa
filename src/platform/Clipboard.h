// The system clipboard as UTF-16 text. Headless keeps it in memory.
#pragma once

#include <string>

namespace plat {

std::u16string clipboardText();
void setClipboardText(const std::u16string& text);

}  // namespace plat
