// CSpellbookGump: a spellbook container shown as a book of eight index pages, one per circle,
// and one page per spell held; a double click casts. It is a book without text pages: the
// book's click timing, right click and close are its own. CSpellIconGump: a spell's icon dragged
// out of the book, which casts on a double click.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shared/base/gumps/BookGump.h"
#include "shared/base/ui/CGump.h"

class CObj;

namespace spells {
constexpr std::int32_t kCount = 64, kCircles = 8, kIndexPages = 8;
// "Name (Words)".
std::string_view NameAndWords(std::int32_t spell);
// The name: the text before the parenthesis, without the blank in front of it.
std::string Name(std::int32_t spell);
std::string_view ShortText(std::int32_t spell);
std::string_view Reagents(std::int32_t spell);
const char* ReagentName(char digit);
const char* CircleName(std::int32_t circle);
}  // namespace spells

// The spell index last cast from a book or an icon.
std::int32_t& LastSpellCast();

class CSpellbookGump : public CBookGump {
public:
    // x of -1 centres the book on the play area.
    CSpellbookGump(std::int32_t x, std::int32_t y, CObj* spellbook);
    ~CSpellbookGump() override;

    static CSpellbookGump* Find(std::uint32_t serial);

    // The spell indexes the book holds, in content order: amounts outside 1..64 are not spells.
    std::vector<std::int32_t> Spells() const;
    std::uint16_t PageCount() const override;
    void Redraw() override;
    void NextSpread() override;
    void PreviousSpread() override;
    // Shows the spread holding `page` (the saved page of a restored desktop): a spread starts
    // on an odd page, and page 0 is the first spread. A page past the spells held shows blank
    // until the book's contents arrive.
    void ShowPage(std::int32_t page);
    void DoClick(std::int32_t x, std::int32_t y) override;
    void DoDoubleClick(std::int32_t x, std::int32_t y) override;
    // The content position of the spell listed under the point of an index spread, or -1.
    std::int32_t IndexLineAt(std::int32_t x, std::int32_t y) const;
    void Cast(std::int32_t spell);

    bool HitTest(std::int32_t x, std::int32_t y) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;
    bool IsDropTarget() const override { return true; }
    bool IsSpellbookGump() const override { return true; }

    std::int32_t pressedSpell = -1;

private:
    std::int32_t SpellOnPage(std::uint16_t page) const;
    bool InIcon(std::int32_t x, std::int32_t y, std::int32_t left) const;
};

class CSpellIconGump : public CGump {
public:
    CSpellIconGump(std::int32_t x, std::int32_t y, std::int32_t spell);
    ~CSpellIconGump() override;

    // The open icon of that spell at the top level, or null.
    static CSpellIconGump* Find(std::int32_t spell);

    bool HitTest(std::int32_t x, std::int32_t y) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;
    void HandleMouseTick() override;
    bool IsSpellIconGump() const override { return true; }

    std::int32_t Spell() const { return m_spell; }
    bool buttonDown = false;

private:
    std::int32_t m_spell = 0;
    bool m_held = false;
    std::int32_t m_clickState = 0;
    std::uint32_t m_pressTick = 0;
};

// The spell icons of the desktop: made and read through the gump factory table.
void RegisterSpellIcons();
