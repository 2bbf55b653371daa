// The login screens: the main menu with the account login window, the shard selection map
// with its scrolled shard list (and the plainer legacy server list), the character selection
// with its play and delete confirmations, and the login window service that puts them behind
// the login steps and handlers.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Result.h"
#include "shared/base/login/LoginWindowService.h"
#include "shared/base/ui/CGump.h"

class CButtonGump;
class CThumbGump;
class CInputControlGump;
class CFramedInputControlGump;
class CToggleControlGump;

// The screens' own pixel picture: a frame-0 block of width x height, drawn with colour 0
// transparent.
class PictureGump : public CGump {
public:
    PictureGump(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    bool IsTransparent() const override { return true; }
    bool Animates() const override { return AnimatesUnlessExactly<PictureGump>(*this); }
    PixelBlock& Picture();
};

class CMainMenuGump final : public PictureGump {
public:
    CMainMenuGump();
    ~CMainMenuGump() override;
    bool HitTest(std::int32_t x, std::int32_t y) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleMouseMove(std::int32_t x, std::int32_t y) override;
    void Update() override;
    void HandleEnter() override;
    // A still picture; its children speak for themselves.
    bool Animates() const override { return false; }
};

class CAcctLoginGump final : public PictureGump {
public:
    CAcctLoginGump();
    ~CAcctLoginGump() override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void Update() override;
    void HandleTab() override;
    void HandleChildClick(CGump* child) override;
    void HandleEnter() override;
    void HandleEscape() override;
    bool IsInGameView() const override { return true; }
    bool IsAcctLoginGump() const override { return true; }
    // A still picture: the blinking of its next button is the button's own.
    bool Animates() const override { return false; }

    // Whether the password may be remembered: the setting allows it and a secret store answers.
    bool PasswordSavingOn() const;

    CButtonGump* m_next = nullptr;
    CFramedInputControlGump* m_account = nullptr;
    CFramedInputControlGump* m_password = nullptr;
    CToggleControlGump* m_savePassword = nullptr;
    CInputControlGump* m_saveLabel = nullptr;
};

constexpr std::int32_t kChoiceRows = 100;
constexpr std::size_t kChoiceTextMax = 79;

class CScrollChoiceGump : public PictureGump {
public:
    CScrollChoiceGump(CGump* owner, std::int32_t frameArt, std::int32_t x, std::int32_t y, std::int32_t width,
                      std::int32_t height, bool isShardList);
    ~CScrollChoiceGump() override;

    void AddChoice(std::int32_t id, const std::string& text, std::uint16_t hue);
    void ClearChoices();
    void RedrawList();
    // The row under (x, y) of the list's picture, or -1.
    std::int32_t RowAt(std::int32_t x, std::int32_t y) const;
    std::int32_t RowHeight() const;

    bool HitTest(std::int32_t x, std::int32_t y) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseMove(std::int32_t x, std::int32_t y) override;
    void HandleMouseMoveAway() override;
    void HandleMouseTick() override;
    void HandleScroll(std::int32_t position, std::int32_t range, CGump* source) override;
    bool IsInGameView() const override { return true; }
    bool IsClosable() const override { return true; }
    virtual void ChooseAt(std::int32_t x, std::int32_t y);

    void ScrollUp();
    void ScrollDown();
    // The sort buttons: 0 by time-zone distance, 1 by fullness, 2 by ping.
    void SortServers(std::int32_t by);

    std::array<std::int32_t, kChoiceRows> m_ids{};
    std::array<std::uint16_t, kChoiceRows> m_hues{};
    std::array<std::string, kChoiceRows> m_texts{};
    std::int32_t m_count = 0;
    std::int32_t m_firstRow = 0;
    std::int32_t m_hoveredRow = -1;
    std::array<std::int32_t, 3> m_sortMarks{-1, -1, -1};
    ClipRect m_listArea{};
    std::int32_t m_scrollX = 0, m_scrollTop = 0, m_scrollBottom = 0;
    std::int32_t m_font = 5;
    std::string m_title;
    CGump* m_owner = nullptr;
    CThumbGump* m_thumb = nullptr;
    bool m_isShardList = false;
    bool m_cancelled = true;
    std::int32_t m_pressX = 0, m_pressY = 0;
    bool m_pressed = false;
    std::int32_t m_ticks = 0;
    std::int32_t m_frameArt = 0;
};

class CShardMapGump final : public PictureGump {
public:
    CShardMapGump();
    ~CShardMapGump() override;
    bool HitTest(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleKey(std::int32_t key) override;
    void HandleEnter() override;
    bool IsClosable() const override { return true; }

    std::int32_t m_defaultServerId = 0;
    std::string m_defaultServerName;
    CScrollChoiceGump* m_shardList = nullptr;
};

class CLoginGump final : public PictureGump {
public:
    CLoginGump();
    ~CLoginGump() override;

    void AddCharacter(const std::string& name, std::int32_t slot);
    void RemoveCharacter(std::int32_t slot);
    void SelectRow(std::int32_t row);

    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleEnter() override;
    void HandleEscape() override;
    void HandleChildClick(CGump* child) override;
    void HandleChildTarget(CGump* child) override;
    bool IsInGameView() const override { return true; }

    std::int32_t m_count = 0;
    std::int32_t m_selected = 0;
    std::array<std::int32_t, 5> m_slots{-1, -1, -1, -1, -1};
    std::array<CFramedInputControlGump*, 5> m_rows{};
};

// The play confirmation ("Play as %s?" with the character password) and the delete
// confirmation ("Permanently delete %s?"); destroying either shows the selection again.
class CConfirmCharGump final : public PictureGump {
public:
    enum class Kind : std::uint8_t { Play, Delete };
    CConfirmCharGump(Kind kind, const std::string& name);
    ~CConfirmCharGump() override;
    bool HitTest(std::int32_t x, std::int32_t y) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleEnter() override;
    void HandleEscape() override;

    Kind m_kind;
    CFramedInputControlGump* m_password = nullptr;
    bool m_dragging = false;
};

// The screens of the login, one of each at a time; each pointer is cleared by its gump's
// destructor.
struct LoginScreenState {
    CMainMenuGump* mainMenu = nullptr;
    CAcctLoginGump* accountLogin = nullptr;
    CShardMapGump* shardMap = nullptr;
    CScrollChoiceGump* legacyList = nullptr;
    CLoginGump* selection = nullptr;
    CConfirmCharGump* confirmation = nullptr;
    CGump* statusBox = nullptr;
};
LoginScreenState& LoginScreens();

// What the screens ask of the application, which fills it at start-up; empty members do nothing.
struct LoginScreenHooks {
    std::function<void(const std::string& title)> setTitle;
    // In full screen, leave it and enter it again at the login screens' 640 x 480.
    std::function<void()> reenterFullScreen;
    // The main window's client area at 640 x 480 for the login screens.
    std::function<void()> sizeWindowForLogin;
    std::function<void()> ensureWindowed;
    // The gumps drawn at once, before a blocking step.
    std::function<void()> drawNow;
    // The screen of a new character (the character creation comes later).
    std::function<void()> startCharacterCreation;
    std::function<void()> showCredits;
};
LoginScreenHooks& GetLoginScreenHooks();

// The web pages of the side buttons.
inline constexpr const char* kAccountPageUrl = "https://velmor.example.net/account";
inline constexpr const char* kHomePageUrl = "https://velmor.example.net/";
inline constexpr const char* kRegistrationPageUrl = "https://velmor.example.net/register";
inline constexpr const char* kSupportPageUrl = "https://velmor.example.net/support";

// The side buttons of the login screens; the intro button only on the account login window.
void AddSideButtons(CGump& screen);

// The actions of the screens' buttons and keys.
void AccountLoginConnect();
void ReturnToNewMainMenu();
// Leaves the game or a login screen for a fresh main menu: every shard connection says goodbye
// and goes, the world and its windows are cleared, and no password stays in memory unless the
// account password is remembered.
void LogOutToMainMenu();
void ShowNewMainMenu();
void ReplayIntro(CGump* caller);
void SelectServer(std::int32_t serverId);
void PickDefaultServer();
void PickLastServer();
void LeaveShardMap();
void PlaySelectedCharacter();
void PlayWithPassword();
void StartNewCharacterFromSelection();
void ConfirmDeleteCharacter();
void DeleteSelectedCharacter();
void LeaveCharacterSelection();
void ReturnToShardList(CGump* caller);

// "servers.txt": the shard names to join, one a line; trailing blanks and control bytes cut,
// empty and "#" lines skipped.
std::vector<std::string> ReadShardNames(std::string_view text);
// One shard connection for each name of "servers.txt" in the client's folder; the number
// started. Without the file none starts (there is no shard-list download).
// The body of the shard-list server's reply: an HTTP/1.x status line of 200, the headers up to
// the first empty line dropped; an error for anything else.
velmor::Result<std::string> ReadShardListReply(std::string_view reply);
int ConnectToListedShards();

// The login window service of the real screens, installed in the hub at start-up.
void InstallLoginScreens();
void RemoveLoginScreens();
