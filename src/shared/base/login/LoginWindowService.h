// LoginWindowService: what the packet handlers ask of the login screens' windows (the waiting
// and message boxes, the character selection, the main menu) and of the shard switch, with a
// null implementation until the login screens exist.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The window a login message box returns to when it closes.
enum class BoxOwner : std::uint8_t { None, CharacterSelection, MainMenu };

class LoginWindowService {
public:
    virtual ~LoginWindowService() = default;

    // The login confirmation: the waiting box and the three screens the login keeps close.
    virtual void CloseLoginScreens() = 0;
    // The login error: the open modal box and the five transient windows of the login close.
    virtual void CloseModalAndTransientWindows() = 0;
    // The waiting box of the character selection (and, with `companion`, its companion).
    virtual void CloseCharacterWaitingBox(bool companion) = 0;
    virtual bool HasCharacterSelection() = 0;
    // `CLoginGump::RemoveCharacter` (slot number) on the character selection window.
    virtual void RemoveCharacter(std::int32_t slot) = 0;
    // The selected character slot 0..4 of the character selection.
    virtual std::int32_t SelectedSlot() = 0;
    virtual void SetSelectedSlot(std::int32_t slot) = 0;
    // A large modal message box (`CGumpManager::ShowModalMessage`) returning to `owner`;
    // with `backToMainMenu` closing it returns to the main menu.
    virtual void ShowLoginMessage(const std::string& text, BoxOwner owner, bool backToMainMenu) = 0;
    // The open modal message box (`CWaitingGump`), and the action its button runs instead of
    // closing: false when no box is open.
    virtual bool HasModalBox() = 0;
    virtual bool SetModalBoxAction(std::function<void()> action) = 0;
    // `SwitchShard` (socket handle).
    virtual void SwitchShard(std::int32_t socketHandle) = 0;
};

// Without the login screens no window is open and nothing is shown.
class NullLoginWindowService final : public LoginWindowService {
public:
    void CloseLoginScreens() override {}
    void CloseModalAndTransientWindows() override {}
    void CloseCharacterWaitingBox(bool) override {}
    bool HasCharacterSelection() override { return false; }
    void RemoveCharacter(std::int32_t) override {}
    std::int32_t SelectedSlot() override { return 0; }
    void SetSelectedSlot(std::int32_t) override {}
    void ShowLoginMessage(const std::string&, BoxOwner, bool) override {}
    bool HasModalBox() override { return false; }
    bool SetModalBoxAction(std::function<void()>) override { return false; }
    void SwitchShard(std::int32_t) override {}
};

// The login window service in the hub, else the null one.
LoginWindowService& LoginWindows();
