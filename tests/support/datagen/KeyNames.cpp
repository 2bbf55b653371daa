// The test-data writer's key-name file.
#include "KeyNames.h"

namespace datagen {

// Holds a fixed table of key names whose position is the scan code, and writes it as a text file
// with one line per code. The table is built on the first call and shared by reference after that.
const std::array<std::string_view, 89>& UsKeyNames() {
    static const std::array<std::string_view, 89> names{
        "",      "Esc",   "1",         "2",       "3",       "4",     "5",           "6",
        "7",     "8",     "9",         "0",       "-",       "=",     "Backspace",   "Tab",
        "Q",     "W",     "E",         "R",       "T",       "Y",     "U",           "I",
        "O",     "P",     "[",         "]",       "Enter",   "Ctrl",  "A",           "S",
        "D",     "F",     "G",         "H",       "J",       "K",     "L",           ";",
        "'",     "`",     "Shift",     "\\",      "Z",       "X",     "C",           "V",
        "B",     "N",     "M",         ",",       ".",       "/",     "Right Shift", "Num *",
        "Alt",   "Space", "Caps Lock", "F1",      "F2",      "F3",    "F4",          "F5",
        "F6",    "F7",    "F8",        "F9",      "F10",     "Pause", "Scroll Lock", "Num 7",
        "Num 8", "Num 9", "Num -",     "Num 4",   "Num 5",   "Num 6", "Num +",       "Num 1",
        "Num 2", "Num 3", "Num 0",     "Num Del", "Sys Req", "",      "Oem 102",     "F11",
        "F12"};
    return names;
}

// Every name gets a line end, the last and the empty ones too, so the line position alone gives
// the code: "Q" at index 16 is on the 17th line. Skipping the empty names at 0 and 85 would shift
// the names after them.
std::string KeyNamesText(const std::array<std::string_view, 89>& names, std::string_view lineEnd) {
    std::string text;
    for (std::string_view name : names) {
        text.append(name);
        text.append(lineEnd);
    }
    return text;
}

void WriteSampleKeyNames(const Install& install) {
    install.writeText("keynames.txt", KeyNamesText(UsKeyNames()));
}

}  // namespace datagen
