// The macro store and its files.
#include "shared/base/ui/MacroManager.h"

#include <optional>

#include "platform/Event.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/resources/SettingsFile.h"
#include "shared/base/resources/config.h"

namespace {

// Keeps the macro list with its key, skill and spell names, and picks the macro that a key press
// starts. Loading reads the key names before the macro text, because parsing looks up each key
// line in them; the skill and spell names have to be set by then too, or UseSkill and CastSpell
// lines keep just their text. Starting hands a macro to the runner, and saving turns the list back
// into text with the same names.
constexpr const char* kMacroFile = "macros.txt";

std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

MacroManager& TheMacros() {
    static MacroManager macros;
    return macros;
}

bool MacroManager::StartMacroForKey(std::uint32_t key, std::uint8_t modifiers) {
    // Each modifier bit becomes 0 or 1 to compare with the stored flags. The match is exact: a
    // macro with only ctrl set does not start on Control plus Shift.
    const std::uint8_t ctrl = (modifiers & plat::ModCtrl) ? 1 : 0;
    const std::uint8_t alt = (modifiers & plat::ModAlt) ? 1 : 0;
    const std::uint8_t shift = (modifiers & plat::ModShift) ? 1 : 0;
    for (std::size_t i = 0; i < m_list.macros.size(); ++i) {
        const Macro& macro = m_list.macros[i];
        if (macro.virtualKey == key && macro.ctrl == ctrl && macro.alt == alt && macro.shift == shift) {
            // The result tells that a macro matched, even if the runner was busy and only ended
            // its waits.
            StartMacro(i);
            return true;
        }
    }
    return false;
}

void MacroManager::StartMacro(std::size_t index) {
    if (index < m_list.macros.size()) m_runner.StartMacro(m_list.macros[index]);
}

void MacroManager::LoadMacros() {
    std::vector<std::uint8_t> keyBytes;
    FileManager::load("keynames.txt", keyBytes);
    m_names.keys = ReadKeyNames(keyBytes);

    std::optional<std::string> text;
    if (PerCharacterFolder()) text = ReadSettingsFile(PerCharacterPath(kMacroFile));
    if (!text) text = ReadSettingsFile(SettingsPath(kMacroFile));
    if (!text) return;
    m_list = ReadMacros(Bytes(*text), m_names);
}

bool MacroManager::SaveMacros() {
    std::string path = SettingsPath(kMacroFile);
    if (PerCharacterFolder()) {
        const std::string own = PerCharacterPath(kMacroFile);
        if (MakeParentFolders(own))
            path = own;
        else
            QZReport::warning("CApp::SaveMacros: cannot make the folder of '%s'; saving in '%s'.\n",
                              own.c_str(), path.c_str());
    }
    if (WriteSettingsFile(path, WriteMacros(m_list, m_names)) == WriteOutcome::Replaced) return true;
    QZReport::error("CApp::SaveMacros: cannot write file '%s'; the old one is kept.\n", path.c_str());
    return false;
}

void MacroManager::FreeMacros() {
    // The runner works on its own copy of the macro, so clearing the list would not end it.
    m_runner.Stop();
    m_list = {};
    m_names = {};
}
