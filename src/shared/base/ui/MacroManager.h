// The macro store: the macro list and its files, the key binding, and the runner, serving
// the frame tick and the window procedure as the hub's macro service.
#pragma once

#include <string>
#include <vector>

#include "shared/base/ui/MacroRunner.h"
#include "shared/base/ui/MacroService.h"
#include "shared/base/ui/Macros.h"

class MacroManager final : public MacroService {
public:
    void UpdateMacro() override { m_runner.UpdateMacro(); }
    bool StartMacroForKey(std::uint32_t key, std::uint8_t modifiers) override;

    // "keynames.txt", then the character's "macros.txt", else the one of the working folder.
    // With no macro file the list stays as it was.
    void LoadMacros();
    // The character's "macros.txt" (the working folder's without a character folder), written
    // whole beside the old one and renamed over it. False, with an error line, when it could
    // not be written: the old file is then kept.
    bool SaveMacros();
    // The list, the key names and the running macro go.
    void FreeMacros();
    void StartMacro(std::size_t index);

    const MacroList& list() const { return m_list; }
    // The options window's edited copy becomes the list.
    void SetList(MacroList list) { m_list = std::move(list); }
    const MacroNames& names() const { return m_names; }
    // The skill names and the rows of the spell table, which the game windows own.
    void SetSkillNames(std::vector<std::string> skills) { m_names.skills = std::move(skills); }
    void SetSpellNames(std::vector<std::string> spells) { m_names.spells = std::move(spells); }
    MacroRunner& runner() { return m_runner; }

private:
    MacroList m_list;
    MacroNames m_names;
    MacroRunner m_runner;
};

// The one macro store of the program.
MacroManager& TheMacros();
