// Overhead text: CBarkGump (8-bit text in the game fonts) and CUnicodeBarkGump (wide text in
// the Unicode fonts, outlined). A speaker's barks form a chain, newest last, stacked upwards
// over it; system lines form one more chain at the bottom of the play area.
#pragma once

#include <cstdint>
#include <string>

#include "shared/base/ui/BarkGump.h"
#include "shared/base/world/WorldServices.h"

class CObj;

// No overhead text is wider or taller: its picture stays well inside its 16-bit size however
// long an unbroken word a server sends.
constexpr std::int32_t kLargestOverheadText = 4096;

class CBarkGump : public BarkGumpBase {
public:
    CBarkGump(CObj* speaker, const std::string& text, std::uint16_t hue, std::uint16_t font, CGump* attached,
              bool keep);
    ~CBarkGump() override;

    bool IsTransparent() const override { return true; }
    bool IsInGameView() const override;
    bool IsPersistent() const { return m_persistent; }

    void Draw(const ClipRect& clip) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseMove(std::int32_t x, std::int32_t y) override;
    void HandleMouseMoveAway() override;
    void HandleMouseTick() override;
    // The click of a press that stayed single: the speaker to a waiting target cursor, then a
    // translation asked for when translating is manual.
    void SingleClick();
    CObj* Speaker() const { return m_speakerObj; }
    std::int32_t ClickState() const { return m_clickState; }
    // False when the bark could not be placed (an item in a closed container): it is deleted
    // at once and nothing shows.
    bool IsPlaced() const { return m_placed; }

    void Replace() override;
    void RenderBark() override { Render(m_hue); }
    void ArrangeStack() override;
    virtual void Render(std::uint16_t hue);

    // The text as shown and in the journal, with its prefix.
    const std::string& DisplayText() const { return m_display; }
    std::int32_t Lines() const { return m_lines; }

    std::uint16_t m_hue = 0, m_font = 0;
    std::string m_language;
    std::int32_t m_anchorX = 0, m_anchorY = 0;
    std::int32_t m_wantedX = 0, m_wantedTop = 0;
    GumpRef m_ref = 0;  // the number the speaker knows the bark by

protected:
    struct Deferred {};
    // The wide bark builds itself: only the chain and the anchor are shared.
    CBarkGump(Deferred, CObj* speaker, std::uint16_t hue, std::uint16_t font, CGump* attached, bool keep);
    // Steps 2-10 of the construction after the text is measured.
    void Finish(std::int32_t width, std::int32_t height, std::int32_t bottomGap);
    void Link();
    bool InContainer() const;
    bool SpeakerClickable() const;
    // The middle of the speaker's top, 4 pixels down, relative to the view.
    void SpeakerAnchor(std::int32_t& x, std::int32_t& y) const;
    // The text to translate, without its prefix.
    virtual std::u16string SourceText() const;
    bool PlaceAnchor(std::int32_t bottomGap);
    void ClampToArea();
    std::int32_t AreaWidth() const;
    std::int32_t AreaHeight() const;
    void ClearFrame();

    CObj* m_speakerObj = nullptr;
    std::string m_text;
    std::string m_display;
    std::int32_t m_wrap = 200;
    std::int32_t m_lines = 1;
    bool m_persistent = false;
    bool m_placed = true;
    bool m_youSee = false;
    bool m_hot = false;  // shown in the hover hue
    // The mouse: a press held past the double-click time, the button down, the first press's
    // tick and 0 idle / 1 first press / 2 second press.
    bool m_heldTooLong = false;
    bool m_leftDown = false;
    std::uint32_t m_pressTime = 0;
    std::int32_t m_clickState = 0;
};

// Whether a bark in front of `bark` overlaps it.
bool IsCovered(const CGump& bark);

class CUnicodeBarkGump final : public CBarkGump {
public:
    CUnicodeBarkGump(CObj* speaker, const std::u16string& text, std::uint16_t hue, std::uint16_t font,
                     const char* language, CGump* attached);
    void Render(std::uint16_t hue) override;
    std::u16string SourceText() const override;
    const std::u16string& DisplayTextWide() const { return m_wideDisplay; }
    const std::u16string& TextWide() const { return m_wideText; }

private:
    std::u16string m_wideText;
    std::u16string m_wideDisplay;
};

// Barks made for the world objects: a new bark over `speaker` (null: a system line), linked
// at the top level and numbered for the object; 0 when nothing shows.
GumpRef OpenBarkGump(CObj* speaker, const BarkText& bark, bool keep, bool journal);
GumpRef OpenUnicodeBarkGump(CObj* speaker, std::u16string_view text, std::int16_t hue, std::int16_t font,
                            std::string_view language);
// Every bark over the speaker is placed again and its chain arranged.
void PlaceBarksOver(CObj& speaker);
// The system-line slot of the factory table.
void RegisterBarkGumps();
