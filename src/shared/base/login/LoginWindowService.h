// LoginWindowService: what the login steps and the packet handlers ask of the login screens'
// windows (the status and message boxes, the account login window, the shard map and the
// legacy server list, the character selection, the main menu) and of the shard switch, with
// a null implementation until the login screens exist.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The window a login box belongs to: closing the box shows it again.
enum class BoxOwner : std::uint8_t { None, CharacterSelection, MainMenu, AccountLogin, CharacterCreation };

// One row of a server list: the id the row answers with, its text and hue.
struct ServerRow {
    std::int32_t id = 0;
    std::string text;
    std::uint16_t hue = 0;
    bool operator==(const ServerRow&) const = default;
};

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
    // `SwitchShard` (socket handle): by default the shard switch of the login steps.
    virtual void SwitchShard(std::int32_t socketHandle);

    // The steps of the login and their screens; without the screens they do nothing.

    // The status box of a login step (the one open is replaced): large, centred, plain text.
    virtual void ShowStatusBox(const std::string& /*text*/, BoxOwner /*owner*/, bool /*alternateButton*/,
                               bool /*buttonVisible*/) {}
    virtual void DeleteStatusBox() {}
    virtual bool HasAccountLogin() { return false; }
    virtual void ShowAccountLogin(bool /*shown*/) {}
    // The shard selection map made, filled with `rows` in order, attached with its buttons.
    virtual void ShowShardMap(const std::vector<ServerRow>& /*rows*/) {}
    // The map deleted without what cancelling its list would do.
    virtual void DeleteShardMapQuietly() {}
    // The legacy server list (the modal gump while it is open) with its title.
    virtual void ShowLegacyServerList(const std::vector<ServerRow>& /*rows*/, const std::string& /*title*/) {}
    // A new character selection, not yet attached, replacing any earlier one.
    virtual void CreateCharacterSelection() {}
    virtual void AddCharacter(const std::string& /*name*/, bool /*hasPassword*/, std::int32_t /*slot*/) {}
    virtual std::int32_t CharacterCount() { return 0; }
    // The selection attached to the top level and shown.
    virtual void ShowCharacterSelection() {}
    virtual void DeleteCharacterSelection() {}
    // The new-character action of the selection (it opens the character creation).
    virtual void StartNewCharacter() {}
    // The selection's Enter action: play the selected character.
    virtual void PlaySelectedCharacter() {}
    // The main window's title.
    virtual void SetTitle(const std::string& /*title*/) {}
    // A small modal message with no owner (`CGumpManager::ShowModalMessage`).
    virtual void ShowSmallMessage(const std::string& text);
    // A system line over the world in font 3 (`ShowSystemMessage`).
    virtual void SystemMessage(std::int32_t hue, const std::string& text);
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
};

// The login window service in the hub, else the null one.
LoginWindowService& LoginWindows();
