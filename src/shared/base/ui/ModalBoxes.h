// The modal boxes: the message box (CWaitingGump) used for waiting, errors and notices, and
// the yes/no question (CYesNoGump); CloseWaitingGump, the box's accept-and-close action.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "shared/base/ui/CGump.h"

class CButtonGump;

constexpr std::size_t kWaitingTextBytes = 511;  // the text buffer is 512 bytes with its end
constexpr std::size_t kWaitingWideUnits = 255;

// What closing a box asks of the login flow, which fills it at start-up.
struct ModalBoxHooks {
    // Back to the main menu (a box made with back-to-main-menu).
    std::function<void()> returnToMainMenu;
    // The owner gump gets its state back when its box closes.
    std::function<void(CGump& owner)> restoreOwner;
};
ModalBoxHooks& ModalBoxes();

class CWaitingGump : public CGump {
public:
    // Centred in the play area in the game, else on (320, 240): the given position is not used.
    CWaitingGump(std::int32_t x, std::int32_t y, const char* text, CGump* owner, bool alternateButton,
                 bool large, bool backToMainMenu, bool wide);
    CWaitingGump(std::int32_t x, std::int32_t y, std::u16string text, CGump* owner, bool alternateButton,
                 bool large, bool backToMainMenu);
    ~CWaitingGump() override;

    bool IsWaitingGump() const override { return true; }
    bool IsInGameView() const override { return true; }
    bool HitTest(std::int32_t x, std::int32_t y) override;
    void Draw(const ClipRect& clip) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;
    void HandleKey(std::int32_t code) override;

    bool m_large = false;
    bool m_backToMainMenu = false;
    bool m_wide = false;
    bool m_holdsBusyCursor = false;
    bool m_dragging = false;
    // Set on the "Connection lost" box: its closing lets the next loss show a box again.
    bool m_clearsConnectionLost = false;
    std::string m_text;
    std::u16string m_wideText;
    CGump* m_owner = nullptr;          // not owned; cleared when that gump goes
    CGump* m_previousFocus = nullptr;  // not owned; cleared when that gump goes
    CButtonGump* m_button = nullptr;

private:
    void Build(CGump* owner, bool alternateButton);
    void RenderText();
};

class CYesNoGump : public CGump {
public:
    using Callback = std::function<void(CYesNoGump& box)>;

    // The modal box from birth, centred in the window.
    CYesNoGump(const char* question, Callback first, Callback second, std::int32_t data);
    ~CYesNoGump() override;

    bool IsClosable() const override { return false; }
    bool HitTest(std::int32_t x, std::int32_t y) override;
    void Draw(const ClipRect& clip) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;

    std::int32_t m_data = 0;
    bool m_dragging = false;
    Callback m_first, m_second;
};

// The box's button and Enter: the owner gets its state back, the box goes, and a box made with
// back-to-main-menu returns to the main menu.
void CloseWaitingGump(CWaitingGump& box);
// Every live message box forgets `gump` as its owner and as its previous focus (gump
// destructors call it).
void ForgetGumpInMessageBoxes(const CGump& gump);
// The modal message boxes of the layers below: "Connection lost" (back to the main menu)
// through the login link; called at start-up after the gump manager.
void InstallModalBoxes();
