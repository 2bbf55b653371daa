// The login screens and the login window service behind the login steps and handlers.
#include "shared/base/gumps/LoginScreens.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/Net.h"
#include "platform/Process.h"
#include "shared/base/chat/MessengerStore.h"
#include "shared/base/foundation/ExitingFlag.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/foundation/Services.h"
#include "shared/base/gumps/NewCharacterScreens.h"
#include "shared/base/login/LoginFlow.h"
#include "shared/base/login/ShardSwitch.h"
#include "shared/base/media/IntroHook.h"
#include "shared/base/net/CGMSSock.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/LoginPackets.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/DisplayWindow.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/resources/LoginState.h"
#include "shared/base/resources/SecretStore.h"
#include "shared/base/resources/config.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/GumpService.h"
#include "shared/base/ui/InputControl.h"
#include "shared/base/ui/ModalBoxes.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/ui/TextManager.h"
#include "shared/base/ui/ToggleControl.h"
#include "shared/base/world/CParty.h"
#include "shared/base/world/DirtyRect.h"
#include "shared/base/world/MapManager.h"

namespace {
constexpr std::int32_t kEnter = 13;
// AddCharacter hands this code to a row's HandleKey when the row has the focus, as if the key had
// been typed, because the text was set directly and not through the keyboard.
constexpr std::int32_t kEndKey = 0xE000 + 0x23;
constexpr std::uint16_t kTextHue = 847;
constexpr std::uint16_t kRowHue = 902;
constexpr std::uint16_t kOffHue = 995;
constexpr std::uint16_t kHoverRowHue = 53;
constexpr std::uint16_t kLabelHue = 1153;
constexpr const char* kConnectFailed =
    "Couldn't connect to Velmor Online.  Please try again in a few moments.";
constexpr const char* kConnecting = "Connecting... ";

// Filled from outside through GetLoginScreenHooks, and in part by InstallLoginScreens. An entry
// may be empty at any time, so it is run through Call or tested first, as SetTitle does.
LoginScreenHooks g_hooks;

SpanTarget TargetOf(PixelBlock& block) {
    return SpanTarget(plat::Surface16{block.width, block.height, block.width, block.pixels});
}

// An empty hook is skipped, so a step whose hook is not installed simply does not happen and the
// code around it runs on.
template <typename F>
void Call(const F& f) {
    if (f) f();
}

// A text control whose text is set directly: its typing limit does not cut the text.
CInputControlGump* AddLabel(CGump& parent, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                            const std::string& text, std::uint16_t font, std::uint16_t hue) {
    auto* label = CreateGump<CInputControlGump>(&parent, x, y, 0, w, h, std::uint8_t{2}, 16, font, hue, false,
                                                false, false);
    label->m_text = text;
    label->Redraw();
    return label;
}

// Builds a push button unless another kind is asked for. `action` may be null: the wrapper tests
// it at each click, so such a button is only a picture, as the one at (150, 390) on the shard map
// is.
CButtonGump* AddButton(CGump& parent, std::int32_t x, std::int32_t y, std::int32_t up, std::int32_t down,
                       std::int32_t hover, std::int32_t tooltip, std::function<void()> action,
                       ButtonKind kind = ButtonKind::Push) {
    // The action is moved into the button's own callback, so the caller's function object need not
    // outlive this call. Whatever the action captured by pointer must still live when the button
    // is clicked.
    auto* button = CreateGump<CButtonGump>(
        &parent, x, y, 0, kind, 0,
        [action = std::move(action)](CButtonGump&) {
            if (action) action();
        },
        up, down);
    button->m_artHover = hover;
    button->m_tooltip = tooltip;
    return button;
}

CFramedInputControlGump* AddEntry(CGump& parent, std::int32_t x, std::int32_t y, std::int32_t w,
                                  std::int32_t maxLength, std::uint16_t hue, std::uint8_t marginX,
                                  std::uint8_t marginY, std::int32_t tooltip) {
    auto* entry = CreateGump<CFramedInputControlGump>(&parent, x, y, 0, w, 30, std::uint8_t{0}, maxLength,
                                                      std::uint16_t{5}, hue, true, false, false);
    entry->m_buttonValue = 1;
    entry->m_marginX = marginX;
    entry->m_marginY = marginY;
    entry->m_hoverHue = 35;
    entry->m_highlightHue = 696;
    entry->m_tooltip = tooltip;
    // The margins, hues and tooltip are set after the constructor has run, so the entry is drawn
    // again once they are in place. Callers that change the text or the mask later have to redraw
    // it again themselves.
    entry->Redraw();
    return entry;
}

// Changes the highlight only. The keyboard focus is a separate matter and moves through
// CGumpManager::SetFocus, which is why HandleTab does both. A null entry is ignored.
void SetActive(CFramedInputControlGump* entry, bool active) {
    if (entry == nullptr) return;
    entry->m_highlighted = active;
    entry->Redraw();
}

// Walks the root list and compares addresses without reading through `gump`, so a pointer whose
// gump may already be gone can be asked about. A gump that hangs below a parent is not on this
// list and gives false.
bool IsTopLevel(const CGump* gump) {
    if (gump == nullptr) return false;
    for (const CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
        if (g == gump) return true;
    return false;
}

// The player may have closed the box already, which leaves the stored pointer behind. It is
// therefore deleted only if the root list still holds it, and forgotten either way. A second call
// in a row does nothing.
void DeleteStatus() {
    LoginScreenState& screens = LoginScreens();
    if (IsTopLevel(screens.statusBox)) DeleteGump(screens.statusBox);
    screens.statusBox = nullptr;
}

// The result is null when that screen is not open or the owner has no screen here. Hide accepts
// null, so ShowLoginMessage can pass the result on without a test.
CGump* OwnerGump(BoxOwner owner) {
    LoginScreenState& screens = LoginScreens();
    switch (owner) {
        case BoxOwner::CharacterSelection:
            return screens.selection;
        case BoxOwner::MainMenu:
            return screens.mainMenu;
        case BoxOwner::AccountLogin:
            return screens.accountLogin;
        case BoxOwner::CharacterCreation:
            return NewCharacterScreens().cityMap;
        default:
            return nullptr;
    }
}

// The status box: large, centred, plain text; the one open is replaced.
void OpenStatusBox(const char* text, CGump* owner, bool alternate, bool buttonVisible) {
    // The old box has to go before the pointer is overwritten further down, or nothing would be
    // left to delete it by.
    DeleteStatus();
    auto box = std::make_unique<CWaitingGump>(0, 0, text, owner, alternate, true, false, false);
    // Without its button the player has no means here to dismiss the box, so it stays until
    // DeleteStatus runs. The button is hidden before the box joins the gump tree.
    if (!buttonVisible && box->m_button != nullptr) box->m_button->m_visible = 0;
    // Ownership passes from the unique_ptr to the gump tree. LoginScreens().statusBox only points
    // at the box and does not own it.
    CWaitingGump* raw = box.release();
    raw->AddTo(nullptr);
    LoginScreens().statusBox = raw;
}

// The modal box is remembered as the status box, so the next DeleteStatus or OpenStatusBox removes
// it if it is still open.
void ShowFailureBox(const char* text, CGump* owner) {
    LoginScreens().statusBox = CGumpManager::ShowModalMessage(text, owner, true, false, false);
}

void Hide(CGump* gump) {
    if (gump != nullptr) gump->m_visible = 0;
}
void Show(CGump* gump) {
    if (gump != nullptr) gump->m_visible = 1;
}

// False both when there is no connection object and when there is one that is closed.
// LogOutToMainMenu and ReplayIntro leave a fresh, unopened socket behind, which is the second
// case.
bool ConnectionOpen() {
    const auto& current = Connections::CurrentConnection();
    return current && current->IsOpen();
}

// The connection object stays in place and is only closed. Code that needs a new one puts a new
// CClientSock there itself.
void CloseCurrentConnection() {
    if (auto& current = Connections::CurrentConnection()) current->Close();
}

void SetTitle(const std::string& text) {
    if (g_hooks.setTitle) g_hooks.setTitle(text);
}

// The menu's destructor clears LoginScreens().mainMenu, so calling this again finds null and does
// nothing.
void DeleteMainMenu() {
    if (LoginScreens().mainMenu != nullptr) DeleteGump(LoginScreens().mainMenu);
}

// Blocking connect with "Connecting... " drawn first; false (and the failure box over `caller`)
// when no login server answered.
bool ConnectWithStatusBox(CGump* caller) {
    // The caller is hidden for the whole attempt. After a success it stays hidden, and after a
    // failure the message box receives it as its owner.
    Hide(caller);
    OpenStatusBox(kConnecting, LoginScreens().mainMenu, true, true);
    // ConnectToLoginServer blocks, so no frame is drawn while it runs. The box has to reach the
    // screen here, or the player would see nothing until the attempt is over.
    Call(g_hooks.drawNow);
    const bool connected = ConnectToLoginServer() != 0;
    DeleteStatus();
    if (!connected) ShowFailureBox(kConnectFailed, caller);
    return connected;
}

// The pointer leads into LoginState().servers and holds only until that list changes. Null means
// the id is not in the list; if two entries share an id, the first one wins.
const ServerListEntry* ServerById(std::int32_t id) {
    for (const ServerListEntry& entry : LoginState().servers)
        if (entry.id == id) return &entry;
    return nullptr;
}

// Returns the text unchanged when it fits. Otherwise it drops one character at a time from the end
// and measures the rest with the dots: "Harbour" is tried as "Harbou...", "Harbo..." and so on,
// down to the dots alone. If even these are too wide, or the width is zero or less, the result is
// empty.
std::string CutToWidth(std::int32_t font, const std::string& text, std::int32_t width) {
    if (width <= 0) return {};
    if (FontManager::GetStringWidthN(font, static_cast<std::int32_t>(text.size()), text.c_str()) <= width)
        return text;
    std::string cut = text;
    while (!cut.empty()) {
        cut.pop_back();
        const std::string shown = cut + "...";
        if (FontManager::GetStringWidthN(font, static_cast<std::int32_t>(shown.size()), shown.c_str()) <=
            width)
            return shown;
    }
    return {};
}

void DrawText(PixelBlock& block, std::int32_t x, std::int32_t y, std::int32_t font, std::uint16_t hue,
              const std::string& text, const ClipRect& clip) {
    FontManager::DrawString(x, y, font, hue, text.c_str(), TargetOf(block), clip);
}

// The remembered-password directives removed from "qz.cfg" (and the store).
void ForgetRememberedPassword() {
    saveMainConfigDirective("RememberAcctPW", "no");
    saveMainConfigDirective("AcctPassword", "");
    saveMainConfigDirective("NumPassTries", "-1");
}

// What the login steps and packet handlers call to open, fill and close the login screens. Nearly
// all state lives in LoginScreens(); the one thing kept here is m_pending, a character selection
// that exists and can be filled but has not yet joined the gump tree.
class GumpLoginWindows final : public LoginWindowService {
public:
    void CloseLoginScreens() override {
        DeleteStatus();
        LoginScreenState& screens = LoginScreens();
        // The confirmation goes before the selection, because its destructor makes the selection
        // visible again. In this order the selection is deleted right afterwards and is not left
        // showing.
        if (screens.confirmation != nullptr) DeleteGump(screens.confirmation);
        if (screens.selection != nullptr) DeleteGump(screens.selection);
        // The quiet variant matters here. An ordinary delete would let the server list's
        // destructor build a main menu or open "Connecting... " in the middle of the teardown.
        DeleteShardMapQuietly();
        DeleteMainMenu();
        DeleteNewCharacterScreens();
    }
    void CloseModalAndTransientWindows() override {
        DeleteStatus();
        // The modal gump may be gone while the pointer still holds its address, so it is deleted
        // only if the root list knows it. The pointer is cleared in both cases.
        if (CGumpManager::modalGump != nullptr && IsTopLevel(CGumpManager::modalGump))
            DeleteGump(CGumpManager::modalGump);
        CGumpManager::modalGump = nullptr;
        if (LoginScreens().confirmation != nullptr) DeleteGump(LoginScreens().confirmation);
        DeleteNewCharacterScreens();
    }
    // The waiting box is the same single status box that the other steps use, so the argument
    // makes no difference.
    void CloseCharacterWaitingBox(bool) override { DeleteStatus(); }
    bool HasCharacterSelection() override { return LoginScreens().selection != nullptr; }
    void RemoveCharacter(std::int32_t slot) override {
        if (CLoginGump* selection = LoginScreens().selection) selection->RemoveCharacter(slot);
    }
    // The number is the highlighted row, 0 to 4, or 0 without a selection; SetSelectedSlot takes a
    // row as well. RemoveCharacter, by contrast, looks its number up among the server slots in
    // m_slots.
    std::int32_t SelectedSlot() override {
        return LoginScreens().selection ? LoginScreens().selection->m_selected : 0;
    }
    void SetSelectedSlot(std::int32_t slot) override {
        if (CLoginGump* selection = LoginScreens().selection) selection->SelectRow(slot);
    }
    void ShowLoginMessage(const std::string& text, BoxOwner owner, bool backToMainMenu) override {
        CGump* gump = OwnerGump(owner);
        Hide(gump);
        CGumpManager::ShowModalMessage(text.c_str(), gump, true, backToMainMenu, false);
    }
    bool HasModalBox() override { return IsTopLevel(CGumpManager::modalGump); }
    bool SetModalBoxAction(std::function<void()> action) override {
        auto* box = dynamic_cast<CWaitingGump*>(CGumpManager::modalGump);
        if (box == nullptr || !IsTopLevel(box) || box->m_button == nullptr) return false;
        // This replaces the callback the box's button had, so whatever the button did before no
        // longer happens on a click. The return value tells the caller whether there was a box
        // with a button to take the action.
        box->m_button->m_callback = [action = std::move(action)](CButtonGump&) {
            if (action) action();
        };
        return true;
    }
    void SwitchShard(std::int32_t) override {}

    void ShowStatusBox(const std::string& text, BoxOwner owner, bool alternate, bool buttonVisible) override {
        OpenStatusBox(text.c_str(), OwnerGump(owner), alternate, buttonVisible);
    }
    void DeleteStatusBox() override { DeleteStatus(); }
    bool HasAccountLogin() override { return LoginScreens().accountLogin != nullptr; }
    // The account login is a child of the main menu, so showing it has to show the menu too.
    // Hiding it leaves the menu as it is.
    void ShowAccountLogin(bool shown) override {
        if (LoginScreens().accountLogin != nullptr) LoginScreens().accountLogin->m_visible = shown ? 1 : 0;
        if (shown) Show(LoginScreens().mainMenu);
    }
    void ShowShardMap(const std::vector<ServerRow>& rows) override {
        if (LoginScreens().shardMap != nullptr) DeleteShardMapQuietly();
        auto* map = CreateGump<CShardMapGump>(nullptr);
        // AddChoice only stores a row and does not draw. One RedrawList after the loop therefore
        // paints the whole list once.
        for (const ServerRow& row : rows) map->m_shardList->AddChoice(row.id, row.text, row.hue);
        map->m_shardList->RedrawList();
        AddSideButtons(*map);
        if (LoginScreens().accountLogin != nullptr) LoginScreens().accountLogin->m_visible = 0;
    }
    void DeleteShardMapQuietly() override {
        if (CShardMapGump* map = LoginScreens().shardMap) {
            // Neither the main menu nor "Connecting... ": the list is not cancelled, nor picked.
            map->m_shardList->m_isShardList = false;
            DeleteGump(map);
        }
    }
    void ShowLegacyServerList(const std::vector<ServerRow>& rows, const std::string& title) override {
        if (LoginScreens().legacyList != nullptr) DeleteGump(LoginScreens().legacyList);
        auto* list =
            CreateGump<CScrollChoiceGump>(nullptr, LoginScreens().mainMenu, 3500, 100, 100, 100, 100, false);
        list->m_title = title;
        list->m_listArea.bottom = 205;
        for (const ServerRow& row : rows) list->AddChoice(row.id, row.text, row.hue);
        list->RedrawList();
        // The list is both remembered and made the modal gump. Its destructor takes both pointers
        // back, so it may be deleted from any place without further clearing.
        LoginScreens().legacyList = list;
        CGumpManager::modalGump = list;
    }
    void CreateCharacterSelection() override {
        if (LoginScreens().selection != nullptr) DeleteGump(LoginScreens().selection);
        // The constructor already enters the gump in LoginScreens().selection. That is how
        // AddCharacter and CharacterCount reach it while m_pending still owns it and it is not yet
        // on the screen.
        auto made = std::make_unique<CLoginGump>();
        m_pending = std::move(made);
    }
    void AddCharacter(const std::string& name, bool, std::int32_t slot) override {
        if (CLoginGump* selection = Selection()) selection->AddCharacter(name, slot);
    }
    std::int32_t CharacterCount() override {
        CLoginGump* selection = Selection();
        return selection ? selection->m_count : 0;
    }
    void ShowCharacterSelection() override {
        // release() comes with AddTo, so the selection has one owner at a time: m_pending before,
        // the gump tree after. On a later call m_pending is null and the gump is only made
        // visible.
        if (m_pending) {
            CLoginGump* raw = m_pending.release();
            raw->AddTo(nullptr);
        }
        Show(LoginScreens().selection);
        Hide(LoginScreens().accountLogin);
    }
    void DeleteCharacterSelection() override {
        // A selection still pending is destroyed here, and its destructor clears
        // LoginScreens().selection. The test below then finds null, so the same gump is not
        // deleted a second time; it catches only one that has joined the tree.
        m_pending.reset();
        if (LoginScreens().selection != nullptr) DeleteGump(LoginScreens().selection);
    }
    void StartNewCharacter() override {
        // An empty list opens the creation at once: the selection joins the tree hidden, so
        // that the screens' teardown deletes it once.
        if (m_pending) {
            CLoginGump* raw = m_pending.release();
            raw->m_visible = 0;
            raw->AddTo(nullptr);
        }
        StartNewCharacterFromSelection();
    }
    void PlaySelectedCharacter() override { ::PlaySelectedCharacter(); }
    void SetTitle(const std::string& title) override { ::SetTitle(title); }

private:
    // Finds the selection whether it is still pending or already in the tree, since the CLoginGump
    // constructor sets the pointer in both cases.
    CLoginGump* Selection() { return LoginScreens().selection; }
    // Holds the selection between CreateCharacterSelection and the step that puts it in the gump
    // tree. Null at other times.
    std::unique_ptr<CLoginGump> m_pending;
};

// Owns the service object. ServiceHub().loginWindows is a plain pointer to it, which
// RemoveLoginScreens takes out before the object is freed.
std::unique_ptr<GumpLoginWindows> g_service;
}  // namespace

// One shared record of the screens that are open, made on first use. Its pointers own nothing: a
// screen enters itself in its constructor, and its destructor clears the entry only if it still
// names that screen.
LoginScreenState& LoginScreens() {
    static LoginScreenState state;
    return state;
}

LoginScreenHooks& GetLoginScreenHooks() {
    return g_hooks;
}

// ---- PictureGump ---------------------------------------------------------------------------

PictureGump::PictureGump(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
    : CGump(x, y, nullptr, nullptr, 1, width, height) {
    // The picture's rows follow each other without a gap, so the pitch equals the width. The
    // drawing calls rely on this when they are given the pixels with only a width and a height.
    m_pitch = width;
    // The single frame is the picture that the derived constructors paint into through Picture().
    // Width and height are narrowed to 16 bits, so a size has to lie between 0 and 65535.
    m_frames[0] =
        std::make_unique<PixelBlock>(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height));
}

PixelBlock& PictureGump::Picture() {
    return *m_frames[0];
}

// ---- Side buttons ----------------------------------------------------------------------------

void AddSideButtons(CGump& screen) {
    // The account button is built with its action but disabled right after.
    CButtonGump* account = AddButton(screen, 14, 268, 5516, 5518, 5517, 100003, [] {
        Call(g_hooks.ensureWindowed);
        plat::openUrl(kAccountPageUrl);
    });
    account->m_disabled = true;
    // Makes the click handler for a page button. It keeps the bare pointer and not a copy of the
    // text, so the address must be a string that lives as long as the program, as the page
    // constants do.
    const auto page = [](const char* url) {
        return [url] {
            Call(g_hooks.ensureWindowed);
            plat::openUrl(url);
        };
    };
    AddButton(screen, 14, 146, 5519, 5521, 5520, 100000, page(kHomePageUrl));
    AddButton(screen, 555, 4, 5513, 5515, 5514, 100011, [] { ExitProgram(0); });
    AddButton(screen, 14, 205, 5522, 5524, 5523, 100001, page(kRegistrationPageUrl));
    AddButton(screen, 14, 434, 5525, 5527, 5526, 100002, page(kSupportPageUrl));
    // Only the account login offers the intro. The handler keeps a plain pointer to its own
    // screen, which ReplayIntro then compares with the main menu to decide whether the screen
    // needs a delete of its own.
    if (screen.IsAcctLoginGump()) {
        CGump* caller = &screen;
        AddButton(screen, 14, 386, 5510, 5512, 5511, 100005, [caller] { ReplayIntro(caller); });
    }
    AddButton(screen, 14, 410, 5507, 5509, 5508, 100006, [] { Call(g_hooks.showCredits); });
}

// ---- CMainMenuGump ---------------------------------------------------------------------------

CMainMenuGump::CMainMenuGump() : PictureGump(0, 0, 640, 480) {
    m_debugName = "MainMenu gump";
    // The menu is also the way back from the world, so its constructor resets what play may have
    // changed: the world flag, the size of the play area, the drawing surface and the resizing of
    // the window. The picture is painted after that.
    LoginState().inWorld = false;
    GraphicManager::SetGamePlayWindowSize(640, 480);
    DirtyFullScreen();
    Call(g_hooks.reenterFullScreen);
    CGumpManager::CreateDrawDC(640, 480);
    Call(g_hooks.sizeWindowForLogin);
    DirtyFullScreen();
    setConfigDirective("AllowWindowResize", "off", true);
    PixelBlock& picture = Picture();
    TileGumpArt(3604, picture);
    DrawGumpArt(SpanCopyNonZero, 5500, 0, 0, picture.Pixels(), 640, 480);
    DrawGumpArt(SpanCopyNonZero, 5536, 0, 4, picture.Pixels(), 640, 480);
    LoginScreens().mainMenu = this;

    // This must come before the test of PasswordSavingOn below, because the constructor of the
    // account login settles LoginState().noPassword, which that test reads.
    auto* login = CreateGump<CAcctLoginGump>(this);
    const LoginLink& link = GetLoginLink();
    if (!link.accountName.empty()) {
        // Text set directly passes by the entry's typing limit, so it is cut here to the same 16
        // characters that the account and password entries were built with.
        login->m_account->m_text = link.accountName.substr(0, 16);
        login->m_account->Redraw();
    }
    if (Config().rememberAcctPW && login->PasswordSavingOn()) {
        login->m_password->m_text = link.accountPassword.substr(0, 16);
        // Setting the text does not move the caret. It goes to the end so that typing continues
        // after the filled-in password.
        login->m_password->m_caret = static_cast<std::int32_t>(login->m_password->m_text.size());
        login->m_password->Redraw();
    }
    AddSideButtons(*this);
}

// The comparison matters when a newer menu has already entered itself: the old one, dying later,
// must not wipe out the pointer to its successor. The other screens' destructors follow the same
// rule.
CMainMenuGump::~CMainMenuGump() {
    if (LoginScreens().mainMenu == this) LoginScreens().mainMenu = nullptr;
}

// While visible, the menu takes the whole 640 by 480 area, bare background included.
bool CMainMenuGump::HitTest(std::int32_t x, std::int32_t y) {
    return m_visible && x >= 0 && y >= 0 && x < m_width && y < m_height;
}

void CMainMenuGump::HandleLButtonDown(std::int32_t, std::int32_t) {
    BringToFront(false);
}

void CMainMenuGump::HandleMouseMove(std::int32_t, std::int32_t) {
    MouseManager::SetCursorKind(17);
}

void CMainMenuGump::Update() {
    // The neighbour is read before the child's Update, because a child may remove itself while it
    // updates and its m_prev could not be read afterwards.
    for (CGump* child = m_lastChild; child != nullptr;) {
        CGump* previous = child->m_prev;
        child->Update();
        child = previous;
    }
}

void CMainMenuGump::HandleEnter() {
    AccountLoginConnect();
}

// ---- CAcctLoginGump --------------------------------------------------------------------------

CAcctLoginGump::CAcctLoginGump() : PictureGump(0, 0, 640, 480) {
    m_debugName = "AcctLogin gump";
    LoginScreens().accountLogin = this;
    // Remembering needs both the setting and a working secret store. If either is missing, saving
    // is turned off for this login and the directives of an earlier one are overwritten in the
    // configuration.
    if (!Config().rememberAcctPW || !Secrets().available()) {
        LoginState().noPassword = true;
        ForgetRememberedPassword();
    } else {
        LoginState().noPassword = false;
    }
    // Read only now, after noPassword has been settled above. The value decides the hue of the
    // "Save Password" label, whether the toggle starts on and whether it can be changed.
    const bool saving = PasswordSavingOn();
    PixelBlock& picture = Picture();
    DrawGumpArtFrameRect(128, 288, 451, 157, 5054, picture, true);
    DrawGumpArt(SpanCopyNonZero, 1418, 286, 45, picture.Pixels(), 640, 480);
    AddLabel(*this, 250, 303, 320, 30, "Log in to Velmor Online", 2, kTextHue);
    AddLabel(*this, 283, 453, 360, 30, "QZ Version 2.0.9.", 9, 846);
    AddLabel(*this, 180, 343, 160, 30, "Account Name", 2, kTextHue);
    m_account = AddEntry(*this, 328, 343, 210, 16, kTextHue, 7, 0, 100009);
    AddLabel(*this, 180, 383, 140, 30, "Password", 2, kTextHue);
    m_password = AddEntry(*this, 328, 383, 210, 16, kTextHue, 7, 2, 100010);
    m_password->m_masked = true;
    m_saveLabel = AddLabel(*this, 348, 419, 320, 30, "Save Password", 9, saving ? kRowHue : kOffHue);
    m_savePassword = CreateGump<CToggleControlGump>(this, 328, 417, 0, 210, 211, 9, kRowHue, "",
                                                    saving && Config().rememberAcctPW, 210, 211);
    m_savePassword->m_tooltip = 1053;
    m_savePassword->m_readOnly = !saving;
    m_next = AddButton(*this, 610, 445, 5540, 5542, 5541, 100008, [] { AccountLoginConnect(); });
    AddSideButtons(*this);
    // The password entry starts with both the highlight and the keyboard focus. The main menu
    // fills in the account name afterwards, so for a returning player only the password is left to
    // type.
    SetActive(m_password, true);
    SetActive(m_account, false);
    CGumpManager::SetFocus(m_password);
}

CAcctLoginGump::~CAcctLoginGump() {
    if (LoginScreens().accountLogin == this) LoginScreens().accountLogin = nullptr;
}

// True only if this login may remember its password and there is a store to keep it in. Since
// noPassword changes during a login, the answer can differ between two calls.
bool CAcctLoginGump::PasswordSavingOn() const {
    return !LoginState().noPassword && Secrets().available();
}

void CAcctLoginGump::HandleLButtonDown(std::int32_t, std::int32_t) {
    BringToFront(false);
}

void CAcctLoginGump::Update() {
    // Worked out at each update, so the Next button starts to blink with its hover picture as soon
    // as both entries hold text and stops when either becomes empty.
    const bool ready = !m_account->m_text.empty() && !m_password->m_text.empty();
    m_next->m_artBlink = ready ? m_next->m_artHover : 0;
    m_next->m_blinkInterval = 12;
    m_next->m_blinkLength = 6;
    for (CGump* child = m_lastChild; child != nullptr;) {
        CGump* previous = child->m_prev;
        child->Update();
        child = previous;
    }
}

void CAcctLoginGump::HandleTab() {
    // Whatever else has the focus counts as "not the password", so Tab leads to the password entry
    // from anywhere but the password entry itself, and from there to the account name.
    const bool toPassword = CGumpManager::focusGump != m_password;
    CFramedInputControlGump* gaining = toPassword ? m_password : m_account;
    CFramedInputControlGump* losing = toPassword ? m_account : m_password;
    SetActive(losing, false);
    SetActive(gaining, true);
    CGumpManager::SetFocus(gaining);
}

// Moves the highlight to the clicked entry and leaves the focus alone. The first test lets only
// the two entries through, which is what makes the casts below valid.
void CAcctLoginGump::HandleChildClick(CGump* child) {
    if (child != m_account && child != m_password) return;
    if (static_cast<CFramedInputControlGump*>(child)->m_highlighted) return;
    SetActive(child == m_account ? m_password : m_account, false);
    SetActive(static_cast<CFramedInputControlGump*>(child), true);
}

void CAcctLoginGump::HandleEnter() {
    AccountLoginConnect();
}

// ReturnToNewMainMenu deletes this very gump, so nothing may touch a member after the call.
void CAcctLoginGump::HandleEscape() {
    ReturnToNewMainMenu();
}

// ---- Actions of the main menu ------------------------------------------------------------------

void AccountLoginConnect() {
    // Enter on either screen and the Next button all lead here. The entries are copied first, then
    // a connection is made if none is open, the account is sent for checking, the choices are
    // saved and the window is hidden while the answer is awaited.
    CAcctLoginGump* window = LoginScreens().accountLogin;
    if (window == nullptr) return;
    LoginLink& link = GetLoginLink();
    Config().accountLastName.clear();
    link.accountName = window->m_account->m_text;
    link.accountPassword = window->m_password->m_text;
    const bool saving = window->PasswordSavingOn();
    // The toggle counts only if saving is possible at all; without a store the password is not
    // remembered, whatever the toggle shows.
    bool remember = saving && window->m_savePassword->m_isOn;
    LoginState().noPassword = !remember;
    Config().globalQueue = false;
    saveConfigDirective("GlobalQueue", "off");
    if (!ConnectionOpen()) {
        // On failure the window is already hidden and the failure box is open, so there is nothing
        // left to do. The directives below are not written for an attempt that reached no server.
        if (!ConnectWithStatusBox(window)) return;
        // Fetched again because the connect draws a frame and blocks in between. The window may
        // have been closed meanwhile, and the old pointer would then lead nowhere.
        window = LoginScreens().accountLogin;
        if (window == nullptr) return;
    }
    VerifyAccount(link.accountName, link.accountPassword, link.loginKey);
    saveConfigDirective("AcctID", link.accountName.c_str());
    // Both branches write both directives. Turning the toggle off therefore also blanks a password
    // that an earlier login stored.
    if (remember) {
        saveMainConfigDirective("RememberAcctPW", "yes");
        saveMainConfigDirective("AcctPassword", link.accountPassword.c_str());
    } else {
        saveMainConfigDirective("RememberAcctPW", "no");
        saveMainConfigDirective("AcctPassword", "");
    }
    Config().rememberAcctPW = remember;
    Hide(window);
}

// The old menu goes first, together with its entry in LoginScreens(). The new one enters itself in
// its constructor, so its address need not be kept here.
void ShowNewMainMenu() {
    DeleteMainMenu();
    CreateGump<CMainMenuGump>(nullptr);
}

void ReturnToNewMainMenu() {
    // The account login goes before the main menu that carries it. Its destructor clears the
    // pointer, and the new menu then makes an account login of its own.
    if (LoginScreens().accountLogin != nullptr) DeleteGump(LoginScreens().accountLogin);
    ShowNewMainMenu();
    LoginState().reconnectEnabled = false;
    LoginState().relayed = false;
    CloseCurrentConnection();
    SetTitle("");
}

void LogOutToMainMenu() {
    // Each open connection is told of the departure and flushed before it is closed. Without the
    // flush the disconnect packet could still be waiting in the send buffer when the socket goes.
    for (const auto& record : Connections::List()) {
        if (const auto& connection = record->connection; connection && connection->IsOpen()) {
            connection->Send(BuildDisconnectPacket());
            connection->FlushSend();
            connection->Close();
        }
    }
    Connections::List().clear();
    // The records have just been dropped from the list, so the dispatcher must not keep pointing
    // at one of them.
    Connections::SetDispatchRecord(nullptr);
    if (auto& retired = Connections::RetiredConnection()) {
        retired->Close();
        retired.reset();
    }
    LoginState().inWorld = false;
    LoginState().reconnectEnabled = false;
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
        if (g->IsPointerGump()) g->m_visible = 0;
    LoginState().relayed = false;
    ForgetPasswordsAtLogOut();
    if (auto& current = Connections::CurrentConnection(); current && current->IsOpen()) current->Close();
    // A new, unopened socket takes the place of the closed one. ConnectionOpen is false for it, so
    // the next login connects afresh.
    Connections::CurrentConnection() = std::make_shared<CClientSock>();
    ClearWorld();
    CGumpManager::CloseAllButWorldView();
    Gumps().SetWorldViewVisible(false);
    // A play area moved by its edges goes back to the corner: the menus are drawn at 0, 0.
    DisplayWindow().viewX = DisplayWindow().viewY = 0;
    SetTitle("");
    LoginState().shardName.clear();
    // A staff-chat link starts afresh; none is made where the gates never allowed one.
    GMSLink::LeaveWorld();
    FreeMessengerMessages();
    FreeMessengerAddresses();
    // Replaced only where one existed, so that a player without such a link does not gain one by
    // logging out.
    if (auto& staffChat = GMSLink::Connection()) staffChat = std::make_unique<CGMSSock>();
    // The window takes the login size and the back buffer is cleared before the menu is built, so
    // nothing of the world is left around it.
    Call(g_hooks.sizeWindowForLogin);
    GraphicManager::ClearBackBuffer();
    ShowNewMainMenu();
    Party().Clear();
}

void ReplayIntro(CGump* caller) {
    if (auto& current = Connections::CurrentConnection()) {
        current->Send(BuildDisconnectPacket());
        // The record is found through the address of the current connection, so this has to happen
        // before that connection is replaced below.
        if (ShardConnection* record = Connections::Find(current.get())) Connections::Remove(record);
    }
    LoginState().inWorld = false;
    LoginState().reconnectEnabled = false;
    LoginState().relayed = false;
    Connections::CurrentConnection() = std::make_shared<CClientSock>();
    // The calling screen belongs to the old main menu, which goes before the new one is made.
    if (caller != nullptr && caller != LoginScreens().mainMenu && caller->m_parent == nullptr)
        DeleteGump(caller);
    DeleteMainMenu();
    // The movie runs between the two menus: the old one is already deleted, and the new one, whose
    // constructor sets up the drawing surface again, is made only afterwards.
    ReplayIntroMovie();
    CreateGump<CMainMenuGump>(nullptr);
}

// ---- CScrollChoiceGump -----------------------------------------------------------------------

CScrollChoiceGump::CScrollChoiceGump(CGump* owner, std::int32_t frameArt, std::int32_t x, std::int32_t y,
                                     std::int32_t width, std::int32_t height, bool isShardList)
    : PictureGump(x, y, width, height), m_owner(owner), m_isShardList(isShardList), m_frameArt(frameArt) {
    m_debugName = "scrollchoice gump";
    m_hues.fill(0);
    m_ids.fill(0);
    // The layout follows from the outer size. The shard map asks for 400 by 316, which gives a
    // list area from (74, 10) to (370, 249), arrows near x 381 and the lower arrow at y 248. The
    // wider left margin of the shard list holds the sort marks, and its lower strip the sort
    // buttons.
    const std::int32_t w = width, h = height;
    if (isShardList) {
        m_listArea = {74, 10, w - 30, h - 67};
        m_scrollX = w - 19;
        m_scrollTop = 1;
        m_scrollBottom = h - 68;
    } else {
        m_listArea = {20, 10, w - 20, h - 30};
        m_scrollX = w - 19;
        m_scrollTop = 1;
        m_scrollBottom = h - 20;
    }
    m_thumb = CreateGump<CThumbGump>(this, m_scrollX - 1, m_scrollTop + 21, true, m_scrollBottom, 0, 254);
    AddButton(
        *this, m_scrollX - 1, m_scrollTop, 250, 251, 250, kNoTooltip, [this] { ScrollUp(); },
        ButtonKind::AutoRepeat);
    AddButton(
        *this, m_scrollX - 1, m_scrollBottom, 252, 253, 252, kNoTooltip, [this] { ScrollDown(); },
        ButtonKind::AutoRepeat);
    if (isShardList) {
        AddLabel(*this, 0, h - 40, 160, 30, "Sort by:", 9, kLabelHue);
        AddButton(
            *this, 80, h - 40, 2363, 2364, 2365, 100060, [this] { SortServers(0); }, ButtonKind::AutoRepeat);
        AddButton(
            *this, 188, h - 40, 2366, 2367, 2368, 100059, [this] { SortServers(1); }, ButtonKind::AutoRepeat);
        AddButton(
            *this, 296, h - 40, 2369, 2370, 2371, 100058, [this] { SortServers(2); }, ButtonKind::AutoRepeat);
    }
    // Paints the frame and the scroll track at once, so the gump has a picture even before a first
    // choice is added.
    RedrawList();
}

// What follows depends on how the list ended. The legacy list, or a shard list marked so by
// DeleteShardMapQuietly, does nothing more. A list closed without a pick goes back to the main
// menu and closes the connection. After a pick, ChooseAt or SelectServer has cleared m_cancelled
// and "Connecting... " opens.
CScrollChoiceGump::~CScrollChoiceGump() {
    if (CGumpManager::modalGump == this) CGumpManager::modalGump = nullptr;
    if (LoginScreens().legacyList == this) LoginScreens().legacyList = nullptr;
    if (!m_isShardList) return;
    if (m_cancelled) {
        if (LoginScreens().mainMenu == nullptr) CreateGump<CMainMenuGump>(nullptr);
        CloseCurrentConnection();
        LoginState().reconnectEnabled = false;
        SetTitle("");
    } else {
        OpenStatusBox(kConnecting, nullptr, true, false);
    }
}

// Number, hue and text of a row share one index. Rows beyond kChoiceRows are dropped without a
// sign, and long texts are cut to kChoiceTextMax. A hue of 0 means the standard row hue when the
// list is drawn.
void CScrollChoiceGump::AddChoice(std::int32_t id, const std::string& text, std::uint16_t hue) {
    if (m_count >= kChoiceRows) return;
    const auto at = static_cast<std::size_t>(m_count);
    m_ids[at] = id;
    m_hues[at] = hue;
    m_texts[at] = text.substr(0, kChoiceTextMax);
    ++m_count;
}

void CScrollChoiceGump::ClearChoices() {
    for (std::string& text : m_texts) text.clear();
}

// Measured on "Aq", which has both a tall letter and one that reaches below the line. The result
// is at least 1 because RowAt divides by it.
std::int32_t CScrollChoiceGump::RowHeight() const {
    std::int32_t w = 0, h = 0, base = 0;
    FontManager::CalcInfo(m_font, "Aq", w, h, base);
    return std::max(h, 1);
}

// The edges of the list area belong to it. With the top at 10, rows 16 high and row 2 shown first,
// y = 45 gives 2 + 35 / 16 = row 4. A point outside the area or below the last row gives -1.
std::int32_t CScrollChoiceGump::RowAt(std::int32_t x, std::int32_t y) const {
    if (x < m_listArea.left || x > m_listArea.right || y < m_listArea.top || y > m_listArea.bottom) return -1;
    const std::int32_t row = m_firstRow + (y - m_listArea.top) / RowHeight();
    return row < m_count ? row : -1;
}

// Paints the entire picture anew: frame, scroll track, title, sort marks and the visible rows.
// Changes to the rows, the hovered row or the first row show only after this has run.
void CScrollChoiceGump::RedrawList() {
    PixelBlock& picture = Picture();
    std::fill(picture.pixels.begin(), picture.pixels.end(), std::uint16_t{0});
    const std::int32_t w = m_width, h = m_height;
    // The frame leaves 20 pixels at the right for the scroll column and, on the shard list, 45 at
    // the bottom for the sort buttons. At 400 by 316 it is therefore 380 by 271.
    DrawGumpArtFrameRect(0, 0, w - 20, m_isShardList ? h - 45 : h, m_frameArt, picture, true);
    // The scroll track, clipped to its column.
    std::int32_t aw = 0, upHeight = 0;
    GetGumpArtSize(250, aw, upHeight);
    const std::int32_t column = m_scrollX - 1;
    std::int32_t trackW = 0, bottomH = 0;
    GetGumpArtSize(255, trackW, bottomH);
    const ClipRect trackClip{column, 0, column + std::max(trackW, 1), h};
    const std::int32_t top = m_scrollTop + upHeight;
    const std::int32_t bottom = m_scrollBottom - bottomH;
    std::int32_t midW = 0, midH = 0;
    GetGumpArtSize(256, midW, midH);
    std::int32_t topW = 0, topH = 0;
    GetGumpArtSize(257, topW, topH);
    // A height of 0 would keep y in place and the loop would not end. The last tile may reach past
    // `bottom`; the end pieces are drawn after the tiles and cover the overlap.
    if (midH > 0)
        for (std::int32_t y = top + topH; y < bottom; y += midH)
            DrawGumpArtClipped(SpanCopyNonZero, 256, trackClip, column, y, picture.Pixels(), w, h);
    DrawGumpArtClipped(SpanCopyNonZero, 257, trackClip, column, top, picture.Pixels(), w, h);
    DrawGumpArtClipped(SpanCopyNonZero, 255, trackClip, column, bottom, picture.Pixels(), w, h);
    const ClipRect whole{0, 0, w, h};
    if (!m_title.empty()) DrawText(picture, 28, h - 88, 6, 0, CutToWidth(6, m_title, w - 40), whole);
    if (m_listArea.bottom < m_listArea.top) return;
    std::int32_t cw = 0, depth = 0, base = 0;
    FontManager::CalcInfo(m_font, "Aq", cw, depth, base);
    const std::int32_t rowHeight = RowHeight();
    const ClipRect area{m_listArea.left, m_listArea.top, std::min(m_listArea.right, w),
                        std::min(m_listArea.bottom, h)};
    // The sort marks stand left of the list area, so they need a clip that starts at x = 0. The
    // rows' own clip would cut them off.
    const ClipRect marks{0, m_listArea.top, w, std::min(m_listArea.bottom, h)};
    std::int32_t y = m_listArea.top;
    for (std::int32_t row = std::max(m_firstRow, 0); row < m_count; ++row) {
        const auto at = static_cast<std::size_t>(row);
        if (m_isShardList) {
            static constexpr std::int32_t kMarkArt[] = {2360, 2361, 2362};
            static constexpr std::int32_t kMarkX[] = {26, 40, 54};
            // A mark belongs to a server number, not to a row, so it moves with its server when
            // the list is sorted another way. The three kinds have their own columns, so one row
            // can carry them all. -1 means that no server has this mark.
            for (std::size_t k = 0; k < 3; ++k)
                if (m_sortMarks[k] != -1 && m_ids[at] == m_sortMarks[k])
                    DrawGumpArtClipped(SpanCopyNonZero, kMarkArt[k], marks, kMarkX[k], y + 10,
                                       picture.Pixels(), w, h);
        }
        // The hovered row's hue comes before the row's own, and the standard hue serves rows that
        // have none.
        const std::uint16_t hue = row == m_hoveredRow ? kHoverRowHue : m_hues[at] != 0 ? m_hues[at] : kRowHue;
        DrawText(picture, m_listArea.left, y + depth, m_font, hue,
                 CutToWidth(m_font, m_texts[at], m_listArea.right - m_listArea.left), area);
        // The test comes after the step, so a row that begins exactly on the bottom edge is still
        // drawn and is cut by the clip.
        y += rowHeight;
        if (y > m_listArea.bottom) break;
    }
}

bool CScrollChoiceGump::HitTest(std::int32_t x, std::int32_t y) {
    return x >= 0 && y >= 0 && x < m_width && y < m_height;
}

// The press only notes its place; the pick itself happens in HandleMouseTick. Starting the count
// at 1 makes the very first tick after the press choose.
void CScrollChoiceGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    m_pressX = x;
    m_pressY = y;
    m_pressed = true;
    m_ticks = 1;
    BringToFront(false);
}

void CScrollChoiceGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    m_pressed = false;
    MouseManager::SetCapture(nullptr);
}

void CScrollChoiceGump::HandleMouseTick() {
    if (!m_pressed) return;
    // After a press the count goes from 1 to 2 and the row is chosen. If the press hit no row, the
    // count restarts at 0 and, while the button stays down, each second tick tries the same place
    // again. A release ends it.
    if (++m_ticks < 2) return;
    m_ticks = 0;
    // A pick may delete this gump, so this has to stay the last statement.
    ChooseAt(m_pressX, m_pressY);
}

void CScrollChoiceGump::HandleMouseMove(std::int32_t x, std::int32_t y) {
    MouseManager::SetCursorForTarget(0);
    const std::int32_t row = RowAt(x, y);
    // Mouse moves within one row change nothing, so the costly full repaint happens only when the
    // pointer enters another row or leaves the rows.
    if (row == m_hoveredRow) return;
    m_hoveredRow = row;
    RedrawList();
}

void CScrollChoiceGump::HandleMouseMoveAway() {
    if (m_hoveredRow == -1) return;
    m_hoveredRow = -1;
    RedrawList();
}

// Turns the thumb's place into the first row shown. With 10 rows, position 50 of 100 gives 50 * 10
// / 100 = row 5; position 100 would give 10 and is held at 9. A range below 1 counts as 1, which
// avoids a division by zero, and an empty list stays at row 0.
void CScrollChoiceGump::HandleScroll(std::int32_t position, std::int32_t range, CGump*) {
    if (range < 1) range = 1;
    m_firstRow = std::clamp(position * m_count / range, 0, std::max(m_count - 1, 0));
    RedrawList();
}

void CScrollChoiceGump::ChooseAt(std::int32_t x, std::int32_t y) {
    const std::int32_t row = RowAt(x, y);
    if (row < 0) return;
    // Tells the destructor that the list ends with a pick and not with a cancel. It must be set
    // before anything deletes the gump.
    m_cancelled = false;
    m_pressed = false;
    LoginState().shardName = m_texts[static_cast<std::size_t>(row)];
    // Copied to a local because the legacy list deletes itself before SelectServer is called, and
    // m_ids is gone by then.
    const std::int32_t id = m_ids[static_cast<std::size_t>(row)];
    // The legacy list has no map behind it: it closes on a pick.
    if (!m_isShardList) DeleteGump(this);
    SelectServer(id);
}

void CScrollChoiceGump::ScrollUp() {
    if (m_firstRow <= 0) return;
    --m_firstRow;
    RedrawList();
    m_thumb->SetPosition(m_firstRow, m_count);
}

// Scrolling stops when the last row stands at the top, so the list can be moved until one row is
// left in view.
void CScrollChoiceGump::ScrollDown() {
    if (m_firstRow >= m_count - 1) return;
    ++m_firstRow;
    RedrawList();
    m_thumb->SetPosition(m_firstRow, m_count);
}

// Gathers one byte per server as the sort key, in the order of the server list, and leaves that
// list untouched. Only the rows shown here are rebuilt in the new order.
void CScrollChoiceGump::SortServers(std::int32_t by) {
    const std::vector<ServerListEntry>& servers = LoginState().servers;
    std::vector<std::uint8_t> keys;
    keys.reserve(servers.size());
    for (const ServerListEntry& entry : servers) {
        switch (by) {
            case 0:
                keys.push_back(entry.timeZoneDistance);
                break;
            case 1:
                keys.push_back(entry.fullPercent);
                break;
            default:
                // The key is one byte wide, so the ping sum is capped before it is narrowed: 300
                // becomes 255, where a bare cast would give 44 and make a slow server look fast.
                keys.push_back(static_cast<std::uint8_t>(std::min<std::uint16_t>(entry.pingSum, 255)));
                break;
        }
    }
    const std::vector<std::size_t> order = SortServerList(servers, keys, true);
    // Setting the count back is enough to empty the list, as AddChoice writes over the old rows
    // from index 0.
    m_count = 0;
    for (const ServerRow& row : ServerRows(servers, order)) AddChoice(row.id, row.text, row.hue);
    // The server now on top gets the mark of this sort order. The marks of the other two orders
    // stay, so the best server by each measure can be seen together.
    if (m_count > 0) m_sortMarks[static_cast<std::size_t>(std::clamp(by, 0, 2))] = m_ids[0];
    RedrawList();
}

// ---- CShardMapGump ---------------------------------------------------------------------------

CShardMapGump::CShardMapGump() : PictureGump(0, 0, 640, 480) {
    m_debugName = "ShardMap gump";
    CGumpManager::focusGump = this;
    LoginScreens().shardMap = this;
    const std::vector<ServerListEntry>& servers = LoginState().servers;
    const std::int32_t last = Config().lastServerID;
    // The server used last is the default, but only if it is still in the list and has a name.
    // Otherwise the first server of the list is taken, and with an empty list the default keeps
    // the value it began with.
    const auto named = std::find_if(servers.begin(), servers.end(),
                                    [last](const ServerListEntry& e) { return e.name && e.id == last; });
    if (named != servers.end())
        m_defaultServerId = named->id;
    else if (!servers.empty())
        m_defaultServerId = servers.front().id;
    if (const ServerListEntry* entry = ServerById(m_defaultServerId); entry && entry->name)
        m_defaultServerName = *entry->name;
    m_shardList = CreateGump<CScrollChoiceGump>(this, this, 3500, 150, 90, 400, 316, true);
    // No action and the same art in all three states: this one serves as a background picture for
    // the last-server button placed over it.
    AddButton(*this, 150, 390, 1417, 1417, 1417, kNoTooltip, nullptr);
    AddButton(*this, 160, 400, 5608, 5610, 5609, 100015, [] { PickLastServer(); });
    AddLabel(*this, 240, 418, 160, 30, m_defaultServerName, 9, kLabelHue);
    AddButton(*this, 610, 445, 5540, 5542, 5541, 100019, [] { PickDefaultServer(); });
    AddButton(*this, 586, 445, 5537, 5539, 5538, 100018, [] { LeaveShardMap(); });
    AddLabel(*this, 230, 60, 300, 30, "Select which shard to play on:", 9, kLabelHue);
}

// The map's own entry is cleared before the list is deleted. What the list's destructor sets off
// therefore finds no shard map in LoginScreens() and cannot start to delete this one again.
CShardMapGump::~CShardMapGump() {
    if (LoginScreens().shardMap == this) LoginScreens().shardMap = nullptr;
    if (CGumpManager::focusGump == this) CGumpManager::focusGump = nullptr;
    // The list first: its consequences (the main menu, or "Connecting... ") run while the map
    // is still whole.
    if (m_shardList != nullptr) DeleteGump(m_shardList);
    m_shardList = nullptr;
}

// The area taken is larger than the map's own 640 by 480 picture, so clicks beyond the picture's
// edges land here too.
bool CShardMapGump::HitTest(std::int32_t x, std::int32_t y) {
    return x >= 0 && y >= 0 && x < 840 && y < 630;
}

void CShardMapGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    MouseManager::SetCapture(nullptr);
}

void CShardMapGump::HandleKey(std::int32_t key) {
    if (key == kEnter) HandleEnter();
}

void CShardMapGump::HandleEnter() {
    SelectServer(m_defaultServerId);
}

// Every way of picking a shard ends here: a row, Enter, and the last-server and default buttons.
// The choice is recorded in the configuration and the login state, sent to the server, and then
// the map is closed.
void SelectServer(std::int32_t serverId) {
    LoginStateData& state = LoginState();
    if (const ServerListEntry* entry = ServerById(serverId); entry && entry->name)
        state.shardName = *entry->name;
    saveConfigDirective("LastServerID", std::to_string(serverId).c_str());
    // Only the low byte is kept here, so server 300 is stored as 44. The packet below carries 16
    // bits of the number.
    NewCharacter().shardId = static_cast<std::uint8_t>(serverId & 0xFF);
    Config().lastServerID = serverId;
    if (!Connections::List().empty()) Connections::List().front()->name = state.shardName;
    if (auto& current = Connections::CurrentConnection())
        current->Send(BuildSelectServerPacket(static_cast<std::uint16_t>(serverId)));
    if (CShardMapGump* map = LoginScreens().shardMap) {
        // Has to come before the delete, since the list's destructor reads it to decide between
        // "Connecting... " and the way back to the main menu. After a pick in the legacy list
        // there is no map and this part is skipped.
        map->m_shardList->m_cancelled = false;
        DeleteGump(map);
    }
}

void PickDefaultServer() {
    if (CShardMapGump* map = LoginScreens().shardMap) SelectServer(map->m_defaultServerId);
}

void PickLastServer() {
    CShardMapGump* map = LoginScreens().shardMap;
    if (map == nullptr) return;
    // Unlike PickDefaultServer, this does nothing when the server has no known name.
    if (const ServerListEntry* entry = ServerById(map->m_defaultServerId); entry && entry->name)
        SelectServer(map->m_defaultServerId);
}

void LeaveShardMap() {
    CShardMapGump* map = LoginScreens().shardMap;
    if (map == nullptr) return;
    // Nothing was picked, so m_cancelled is not cleared first, and the list's destructor closes
    // the connection and resets the title. The new main menu is made after that.
    DeleteGump(map);
    ShowNewMainMenu();
}

// ---- CLoginGump ------------------------------------------------------------------------------

CLoginGump::CLoginGump() : PictureGump(0, 0, 640, 480) {
    m_debugName = "Login gump";
    m_artId = -1;
    LoginScreens().selection = this;
    // The frame's corner art sets the layout: the entries and buttons inside are placed relative
    // to its width, so they move along if the art has another size.
    std::int32_t w = 0, h = 0;
    GetGumpArtSize(2600, w, h);
    DrawGumpArtFrameRect(160, 70, 2 * w + 320, 2 * h + 255, 2600, Picture(), false);
    AddLabel(*this, w + 220, h + 60, 320, 30, "Character Selection", 2, kTextHue);
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        // Rows are 40 pixels apart, starting at 150; the fourth stands at 150 + 40 * 3 = 270.
        const auto y = static_cast<std::int32_t>(150 + 40 * row);
        m_rows[row] = AddEntry(*this, w + 180, y, 280, 30, kRowHue, row == 3 ? 11 : 22, 0, 100023);
    }
    AddButton(*this, w + 180, 350, 5533, 5535, 5534, 100025, [] { StartNewCharacterFromSelection(); });
    AddButton(*this, w + 398, 350, 5530, 5532, 5531, 100024, [] { ConfirmDeleteCharacter(); });
    AddButton(*this, 610, 445, 5540, 5542, 5541, 100027, [] { PlaySelectedCharacter(); });
    AddButton(*this, 586, 445, 5537, 5539, 5538, 100026, [this] { ReturnToShardList(this); });
    AddSideButtons(*this);
    // The remembered number is used as an index into the rows right below, so a value outside 0 to
    // 4 is brought back into that range first.
    m_selected = std::clamp(LoginState().characterSlot, 0, 4);
    SetActive(m_rows[static_cast<std::size_t>(m_selected)], true);
}

CLoginGump::~CLoginGump() {
    if (LoginScreens().selection == this) LoginScreens().selection = nullptr;
}

// Rows are filled from the top without gaps, so a row and its server slot can differ. Characters
// in slots 0 and 2 take rows 0 and 1, and m_slots[1] is 2. Empty names and a sixth character are
// ignored.
void CLoginGump::AddCharacter(const std::string& name, std::int32_t slot) {
    if (name.empty() || m_count >= 5) return;
    CFramedInputControlGump* row = m_rows[static_cast<std::size_t>(m_count)];
    row->m_text = name.substr(0, 30);
    row->m_tooltip = 100022;
    row->Redraw();
    m_slots[static_cast<std::size_t>(m_count)] = slot;
    ++m_count;
    if (CGumpManager::focusGump == row) row->HandleKey(kEndKey);
}

// The rows below the removed one move up, so the filled rows stay together. With slots 0, 2 and 3,
// removing 2 leaves 0 and 3 and sets the third entry to -1. m_selected does not move and may then
// stand on an empty row, which SelectedRow checks for.
void CLoginGump::RemoveCharacter(std::int32_t slot) {
    std::int32_t found = -1;
    for (std::int32_t row = 0; row < m_count; ++row)
        if (m_slots[static_cast<std::size_t>(row)] == slot) found = row;
    if (found < 0) return;
    for (std::int32_t row = found; row + 1 < m_count; ++row) {
        const auto at = static_cast<std::size_t>(row);
        m_rows[at]->m_text = m_rows[at + 1]->m_text;
        m_rows[at]->m_tooltip = 100023;
        m_rows[at]->Redraw();
        m_slots[at] = m_slots[at + 1];
    }
    const auto last = static_cast<std::size_t>(m_count - 1);
    m_rows[last]->m_text.clear();
    m_rows[last]->m_caret = 0;
    m_rows[last]->Redraw();
    m_slots[last] = -1;
    --m_count;
}

// An empty row may be selected as well. The old row has to lose its highlight before m_selected
// changes, because that number is the only record of which row is lit.
void CLoginGump::SelectRow(std::int32_t row) {
    row = std::clamp(row, 0, 4);
    if (row == m_selected) return;
    SetActive(m_rows[static_cast<std::size_t>(m_selected)], false);
    m_selected = row;
    SetActive(m_rows[static_cast<std::size_t>(m_selected)], true);
}

void CLoginGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    MouseManager::SetCapture(nullptr);
}

void CLoginGump::HandleRButtonUp(std::int32_t, std::int32_t) {
    MouseManager::SetCapture(nullptr);
}

void CLoginGump::HandleEnter() {
    PlaySelectedCharacter();
}

void CLoginGump::HandleEscape() {
    LeaveCharacterSelection();
}

void CLoginGump::HandleChildClick(CGump* child) {
    for (std::size_t row = 0; row < m_rows.size(); ++row)
        if (m_rows[row] == child) SelectRow(static_cast<std::int32_t>(row));
}

void CLoginGump::HandleChildTarget(CGump* child) {
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row] != child) continue;
        // Selecting comes first because PlaySelectedCharacter takes the character from m_selected
        // and not from an argument. A row without a character leads to the creation of a new one.
        SelectRow(static_cast<std::int32_t>(row));
        if (static_cast<std::int32_t>(row) < m_count)
            PlaySelectedCharacter();
        else
            StartNewCharacterFromSelection();
        return;
    }
}

// ---- The confirmations -----------------------------------------------------------------------

namespace {
std::int32_t ArtWidth(std::int32_t art) {
    std::int32_t w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    return w;
}
std::int32_t ArtHeight(std::int32_t art) {
    std::int32_t w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    return h;
}
// A free function, since the size is needed for the base class before the gump itself exists. The
// play box is as large as its art, at least 1 pixel, and the delete box adds the two side pieces
// of its frame to a fixed inner width.
std::int32_t ConfirmWidth(CConfirmCharGump::Kind kind) {
    return kind == CConfirmCharGump::Kind::Play ? std::max(ArtWidth(1140), 1) : 2 * ArtWidth(2600) + 268;
}
std::int32_t ConfirmHeight(CConfirmCharGump::Kind kind) {
    return kind == CConfirmCharGump::Kind::Play ? std::max(ArtHeight(1140), 1) : 2 * ArtHeight(2600) + 124;
}
}  // namespace

CConfirmCharGump::CConfirmCharGump(Kind kind, const std::string& name)
    : PictureGump(0, 0, ConfirmWidth(kind), ConfirmHeight(kind)), m_kind(kind) {
    LoginScreens().confirmation = this;
    PixelBlock& picture = Picture();
    const ClipRect whole{0, 0, m_width, m_height};
    if (kind == Kind::Play) {
        m_debugName = "PlayChar gump";
        m_x = 121;
        m_y = 102;
        DrawGumpArt(SpanCopy, 1140, 0, 0, picture.Pixels(), m_width, m_height);
        DrawText(picture, 60, 125, 2, kRowHue, "Password", whole);
        const std::string question = "Play as " + name + "?";
        // The question is wrapped to the box's width less 120, which leaves 60 pixels free on
        // either side, so a long name runs onto a further line.
        FontManager::DrawstringBuf(60, 50, 2, kRowHue, question.c_str(), m_width - 120, TargetOf(picture),
                                   whole, 0, 0, false);
        m_password = CreateGump<CFramedInputControlGump>(this, 60, 130, 0, std::max(ArtWidth(1141), 120),
                                                         std::max(ArtHeight(1141), 20), std::uint8_t{0}, 30,
                                                         std::uint16_t{1}, kRowHue, true, false, false);
        m_password->m_buttonValue = 1;
        m_password->m_marginX = 12;
        m_password->m_marginY = 5;
        m_password->m_masked = true;
        m_password->m_highlighted = true;
        m_password->Redraw();
        AddButton(*this, 117, 190, 1147, 1148, 1149, kNoTooltip, [] { PlayWithPassword(); });
        AddButton(*this, 204, 190, 1144, 1145, 1146, kNoTooltip, [this] { DeleteGump(this); });
        CGumpManager::SetFocus(m_password);
    } else {
        m_debugName = "DeleteChar gump";
        // Centred on the 640 by 480 login screen: a box 300 wide starts at x = 170.
        m_x = (640 - m_width) / 2;
        m_y = (480 - m_height) / 2;
        DrawGumpArtFrame(2600, picture, false);
        const std::string question = "Permanently delete " + name + "?";
        FontManager::DrawstringBuf(60, 50, 2, kRowHue, question.c_str(), m_width - 120, TargetOf(picture),
                                   whole, 0, 0, true);
        const std::int32_t bw = ArtWidth(1150), bh = ArtHeight(1150);
        // The two buttons and the gap between them take four button widths together, and that
        // group is centred. With a box 400 wide and buttons of 50, the first stands at 100 and the
        // second at 250, which leaves 100 on both sides.
        const std::int32_t okX = (m_width - 4 * bw) / 2;
        AddButton(*this, okX, m_height - 2 * bh, 1153, 1155, 1154, kNoTooltip,
                  [] { DeleteSelectedCharacter(); });
        AddButton(*this, okX + 3 * bw, m_height - 2 * bh, 1150, 1152, 1151, kNoTooltip,
                  [this] { DeleteGump(this); });
    }
}

CConfirmCharGump::~CConfirmCharGump() {
    if (LoginScreens().confirmation == this) LoginScreens().confirmation = nullptr;
    // However the box closes, the selection comes back into view. Code that closes the box in
    // order to go on, such as PlayWithPassword, must therefore hide the selection again after the
    // delete and not before it.
    Show(LoginScreens().selection);
}

bool CConfirmCharGump::HitTest(std::int32_t x, std::int32_t y) {
    // The delete question claims every point, so a click beside the box does not reach what lies
    // behind it.
    if (m_kind == Kind::Delete) return true;
    return x >= 0 && y >= 0 && x < m_width && y < m_height;
}

void CConfirmCharGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    BringToFront(false);
    m_dragging = true;
    m_dragAnchorX = x;
    m_dragAnchorY = y;
}

void CConfirmCharGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    m_dragging = false;
    MouseManager::SetCapture(nullptr);
}

void CConfirmCharGump::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    // Moves by the distance from the point where the box was pressed: a press at x = 10 and a drag
    // to 25 gives 15.
    if (m_dragging) Move(x - m_dragAnchorX, y - m_dragAnchorY, true);
}

void CConfirmCharGump::HandleRButtonUp(std::int32_t, std::int32_t) {
    DeleteGump(this);
}

// Both actions delete this box, so nothing may follow them here.
void CConfirmCharGump::HandleEnter() {
    if (m_kind == Kind::Play)
        PlayWithPassword();
    else
        DeleteSelectedCharacter();
}

void CConfirmCharGump::HandleEscape() {
    DeleteGump(this);
}

// ---- Actions of the character selection ------------------------------------------------------

namespace {
// Gives the highlighted character's name, slot and row. False means that no selection is open or
// the highlighted row is empty; `name` and `slot` are then left as the caller had them.
bool SelectedRow(std::string& name, std::int32_t& slot, std::int32_t& row) {
    CLoginGump* selection = LoginScreens().selection;
    if (selection == nullptr) return false;
    row = selection->m_selected;
    if (row >= selection->m_count) return false;
    name = selection->m_rows[static_cast<std::size_t>(row)]->m_text;
    slot = selection->m_slots[static_cast<std::size_t>(row)];
    return true;
}

// Row and slot are kept apart: the login state gets the server's slot, while "DefaultChar" gets
// the row. The name and the row go into both configuration files.
void SavePlayedCharacter(const std::string& name, std::int32_t row, std::int32_t slot) {
    LoginState().characterSlot = slot;
    Config().playerName = name;
    const std::string rowText = std::to_string(row);
    saveConfigDirective("PlayerName", name.c_str());
    saveConfigDirective("DefaultChar", rowText.c_str());
    saveMainConfigDirective("PlayerName", name.c_str());
    saveMainConfigDirective("DefaultChar", rowText.c_str());
}
}  // namespace

void PlaySelectedCharacter() {
    CLoginGump* selection = LoginScreens().selection;
    if (selection == nullptr) return;
    std::string name;
    std::int32_t slot = 0, row = 0;
    if (!SelectedRow(name, slot, row)) {
        Hide(selection);
        CGumpManager::ShowModalMessage("No character to login with.", selection, true, false, false);
        return;
    }
    // The slot is checked against the list before it is used as an index. A slot the list does not
    // cover counts as one without a password, and the character is played at once.
    const auto& slots = LoginState().characterSlots;
    if (slot >= 0 && slot < static_cast<std::int32_t>(slots.size()) &&
        slots[static_cast<std::size_t>(slot)].hasPassword) {
        CreateGump<CConfirmCharGump>(nullptr, CConfirmCharGump::Kind::Play, name);
        // The confirmation takes over the screen. Its destructor shows the selection again if the
        // player backs out.
        Hide(selection);
        return;
    }
    SavePlayedCharacter(name, row, slot);
    PlayCharacter(name, "", slot);
    // Read afresh from LoginScreens() and not through `selection`, because PlayCharacter may have
    // closed the screens in the meantime. Hide accepts null.
    Hide(LoginScreens().selection);
}

void PlayWithPassword() {
    CConfirmCharGump* box = LoginScreens().confirmation;
    // Name and slot are copied from the selection here, so they stay usable after the box has been
    // deleted.
    std::string name;
    std::int32_t slot = 0, row = 0;
    if (!SelectedRow(name, slot, row)) {
        Hide(box);
        CGumpManager::ShowModalMessage("No character to login with.", box, true, false, false);
        return;
    }
    SavePlayedCharacter(name, row, slot);
    // The typed password is for the screens alone: it is neither saved nor sent.
    if (box != nullptr) {
        std::fill(box->m_password->m_text.begin(), box->m_password->m_text.end(), '\0');
        DeleteGump(box);
    }
    // Must follow the delete of the box, whose destructor has just made the selection visible
    // again.
    Hide(LoginScreens().selection);
    PlayCharacter(name, "", slot);
}

void StartNewCharacterFromSelection() {
    CLoginGump* selection = LoginScreens().selection;
    // Also reached with no selection open, in which case the creation simply starts. With five
    // characters the message opens without an owner and the selection stays visible behind it.
    if (selection != nullptr && selection->m_count >= 5) {
        CGumpManager::ShowModalMessage("You already have 5 characters.", nullptr, true, false, false);
        return;
    }
    Hide(selection);
    Call(g_hooks.startCharacterCreation);
}

void ConfirmDeleteCharacter() {
    CLoginGump* selection = LoginScreens().selection;
    if (selection == nullptr) return;
    std::string name;
    std::int32_t slot = 0, row = 0;
    // Hidden before the check because a box follows in either case: the refusal, which gets the
    // selection as its owner, or the question, whose destructor shows the selection again.
    Hide(selection);
    if (!SelectedRow(name, slot, row)) {
        CGumpManager::ShowModalMessage("No character to delete.", selection, true, false, false);
        return;
    }
    CreateGump<CConfirmCharGump>(nullptr, CConfirmCharGump::Kind::Delete, name);
}

void DeleteSelectedCharacter() {
    CConfirmCharGump* box = LoginScreens().confirmation;
    std::string name;
    std::int32_t slot = 0, row = 0;
    if (!SelectedRow(name, slot, row)) {
        CGumpManager::ShowModalMessage("No character to delete.", nullptr, true, false, false);
        if (box != nullptr) DeleteGump(box);
        return;
    }
    DeleteStatus();
    if (box != nullptr) DeleteGump(box);
    // Opened without its button, so the player cannot dismiss it while the server's answer is
    // awaited; it goes when DeleteStatus runs.
    OpenStatusBox("Deleting character... ", LoginScreens().selection, true, false);
    if (auto& current = Connections::CurrentConnection())
        current->Send(
            BuildDeleteCharacterPacket("", static_cast<std::uint32_t>(slot), current->LocalAddress()));
    // Comes last because deleting the confirmation above has shown the selection again. It stays
    // hidden while the request is under way.
    Hide(LoginScreens().selection);
}

void LeaveCharacterSelection() {
    if (LoginScreens().selection != nullptr) DeleteGump(LoginScreens().selection);
    // The disconnect packet is flushed in full before the connection is closed further down. The
    // socket is made blocking for the flush only and is set back afterwards.
    if (auto& current = Connections::CurrentConnection()) {
        current->Send(BuildDisconnectPacket());
        // Bounded by the socket's blocking time-out, so a stalled server cannot hold the screens.
        current->SetBlocking();
        current->FlushAll();
        current->SetNonBlocking();
    }
    ShowNewMainMenu();
    LoginState().reconnectEnabled = false;
    LoginState().relayed = false;
    CloseCurrentConnection();
    SetTitle("");
}

void ReturnToShardList(CGump* caller) {
    // The login server is asked anew: the present connection is closed, a new one is made and the
    // account data of this session is sent again, without asking the player. If the connect fails,
    // the failure box is already open over the caller.
    CloseCurrentConnection();
    if (!ConnectWithStatusBox(caller)) return;
    const LoginLink& link = GetLoginLink();
    VerifyAccount(link.accountName, link.accountPassword, link.loginKey);
}

// ---- "servers.txt" ----------------------------------------------------------------------------

std::vector<std::string> ReadShardNames(std::string_view text) {
    std::vector<std::string> names;
    std::size_t at = 0;
    while (at < text.size()) {
        // Either character ends a line. A "\r\n" pair therefore yields an empty line between its
        // two characters, which is skipped below like any other empty line.
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = text.size();
        // A line counts up to 254 characters. The rest of a longer one is dropped and not read as
        // a further name, since the search goes on behind the line's end.
        std::string_view line = text.substr(at, std::min<std::size_t>(end - at, 254));
        at = end + 1;
        while (!line.empty() && static_cast<signed char>(line.back()) <= 32) line.remove_suffix(1);
        // Only trailing blanks were removed, so '#' marks a comment line only when it is the very
        // first character.
        if (line.empty() || line.front() == '#') continue;
        names.emplace_back(line);
    }
    return names;
}

velmor::Result<std::string> ReadShardListReply(std::string_view reply) {
    const std::size_t lineEnd = reply.find("\r\n");
    if (lineEnd == std::string_view::npos) return velmor::MakeError("no status line");
    // The code must stand right after the version: in "HTTP/1.0 200 OK" the four characters from
    // position 8 are " 200" and a blank follows at 12. "HTTP/1.0 2000" fails on that last test.
    const std::string_view status = reply.substr(0, lineEnd);
    // "HTTP/1.x 200", a reason phrase after it or not.
    const bool ok = status.starts_with("HTTP/1.") && status.size() >= 12 && status.substr(8, 4) == " 200" &&
                    (status.size() == 12 || status[12] == ' ');
    if (!ok) return velmor::MakeError("status '" + std::string(status.substr(0, 40)) + "'");
    // The body is whatever follows the first blank line. The headers themselves are not
    // interpreted.
    const std::size_t headersEnd = reply.find("\r\n\r\n");
    if (headersEnd == std::string_view::npos) return velmor::MakeError("the headers do not end");
    return std::string(reply.substr(headersEnd + 4));
}

namespace {

constexpr std::size_t kMaxDownloadedShards = 32;
// 1048576 bytes, counted over the whole reply with its headers.
constexpr std::size_t kMaxShardListReply = std::size_t{1} << 20;
// Applies to one wait for the socket and starts again with the next, so it limits silence and not
// the length of the whole exchange.
constexpr int kShardListTimeoutMs = 10000;

void ShardListLine(const std::string& text) {
    ShowSystemMessage(33, 3, text.c_str());
}

std::string PercentEncoded(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The characters are taken as unsigned, as std::isalnum requires, and so that the shift below
    // gives an index from 0 to 15. "a b&" becomes "a%20b%26".
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// The reply of the shard-list server at `address` ("host[:port]/path", "http://" allowed) to
// a GET of its page with the account name; empty when it cannot be had (logged).
std::string FetchShardList(std::string_view address, std::string_view account) {
    // The address is taken apart from the left: "host:8080/list" gives the host, port 8080 and the
    // path "/list". Without a slash the path is "/", and without a colon the port is 80.
    if (address.starts_with("http://")) address.remove_prefix(7);
    const std::size_t slash = address.find('/');
    const std::string_view hostPort = address.substr(0, slash);
    const std::string path = slash == std::string_view::npos ? "/" : std::string(address.substr(slash));
    const std::size_t colon = hostPort.find(':');
    const std::string host(hostPort.substr(0, colon));
    std::uint16_t port = 80;
    if (colon != std::string_view::npos) {
        const std::string digits(hostPort.substr(colon + 1));
        char* end = nullptr;
        const long value = std::strtol(digits.c_str(), &end, 10);
        // `end` has to reach the end of the digits, so "80x" is refused like an empty port or one
        // outside 1 to 65535.
        if (digits.empty() || *end != '\0' || value < 1 || value > 65535) {
            QZReport::warning("ConnectToListedShards: bad port in \"ShardListAddress\".\n");
            return {};
        }
        port = static_cast<std::uint16_t>(value);
    }
    const std::vector<std::uint32_t> addresses = host.empty() ? std::vector<std::uint32_t>{}
                                                              : plat::resolveIPv4(host);
    if (addresses.empty()) {
        ShardListLine("Unable to resolve host " + host);
        return {};
    }
    auto created = plat::TcpSocket::create();
    if (!created) return {};
    plat::TcpSocket socket = std::move(*created);
    // Waits until the socket can be written or read, as asked. False covers both the time-out and
    // a failed poll.
    const auto wait = [&](bool write) {
        plat::PollEntry entry{socket.handle(), !write, write};
        return plat::poll(std::span(&entry, 1), kShardListTimeoutMs) > 0;
    };
    // The connect may still be under way when this returns. The socket turning writable means that
    // it has ended, and finishConnect then tells whether it succeeded.
    plat::ConnectStatus connected = socket.connect(addresses.front(), port);
    if (connected == plat::ConnectStatus::InProgress)
        connected = wait(true) && socket.finishConnect() == 0 ? plat::ConnectStatus::Connected
                                                               : plat::ConnectStatus::Failed;
    if (connected != plat::ConnectStatus::Connected) {
        QZReport::warning("ConnectToListedShards: the shard-list server did not answer.\n");
        return {};
    }
    // The account name is added to a query the path may already have: "/list" gets "?acctname="
    // and "/list?a=1" gets "&acctname=". Asking with HTTP/1.0 lets the end of the connection mark
    // the end of the reply, which the reading loop relies on.
    const std::string request = "GET " + path + (path.find('?') == std::string::npos ? "?" : "&") +
                                "acctname=" + PercentEncoded(account) + " HTTP/1.0\r\nHost: " + host +
                                "\r\n\r\n";
    std::span<const std::uint8_t> rest(reinterpret_cast<const std::uint8_t*>(request.data()), request.size());
    // A send may take only part of the request. `rest` then shrinks by what went out, and when the
    // socket is full the loop waits until it can be written again.
    while (!rest.empty()) {
        const plat::IoResult sent = socket.send(rest);
        if (sent.status == plat::IoStatus::Ok) {
            rest = rest.subspan(sent.bytes);
        } else if (sent.status != plat::IoStatus::WouldBlock || !wait(true)) {
            return {};
        }
    }
    std::string reply;
    for (;;) {
        std::array<std::uint8_t, 256> piece{};
        const plat::IoResult got = socket.recv(piece);
        if (got.status == plat::IoStatus::Ok) {
            reply.append(reinterpret_cast<const char*>(piece.data()), got.bytes);
            // Checked after each piece is added, so the reply can pass the limit by at most one
            // piece of 256 bytes before it is given up.
            if (reply.size() > kMaxShardListReply) {
                QZReport::warning("ConnectToListedShards: the shard list is over %zu bytes; it is not used.\n",
                                  kMaxShardListReply);
                return {};
            }
        } else if (got.status != plat::IoStatus::WouldBlock || !wait(false)) {
            break;  // closed, an error, or silence past the time-out
        }
    }
    // However the reading ended, this decides whether what arrived is a usable reply.
    auto body = ReadShardListReply(reply);
    if (!body) {
        QZReport::warning("ConnectToListedShards: the shard list was refused (%s).\n", body.error().message.c_str());
        return {};
    }
    return std::move(*body);
}

// Without "servers.txt", the list from the shard-list server through "servers.tmp"; false when
// there is none to read (said as a system line or logged).
bool DownloadShardList(std::string& text) {
    const std::string& address = Config().shardListAddress;
    if (address.empty()) {
        QZReport::message("ConnectToListedShards: no servers.txt and no shard-list address; no shard is joined.\n");
        return false;
    }
    const std::string tmp = FileManager::getHDPath() + "servers.tmp";
    {
        // The inner block closes the file before it is opened for reading below. Without that,
        // part of the text could still be in the stream's buffer.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) {
            ShardListLine("Unable to create servers.tmp!");
            return false;
        }
        // A fetch that fails gives an empty text, so the file is left empty and the function still
        // returns true. The caller then finds no names and joins no shard.
        out << FetchShardList(address, GetLoginLink().accountName);
    }
    std::ifstream in(tmp, std::ios::binary);
    if (!in) {
        ShardListLine("Unable to open servers.tmp!");
        return false;
    }
    text.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

}  // namespace

int ConnectToListedShards() {
    std::string text;
    bool downloaded = false;
    // A "servers.txt" that can be opened is used even when it is empty; the shard-list server is
    // asked only when there is no such file to open.
    if (std::ifstream in(FileManager::getHDPath() + "servers.txt", std::ios::binary); in) {
        text.assign(std::istreambuf_iterator<char>(in), {});
    } else if (DownloadShardList(text)) {
        downloaded = true;
    } else {
        return 0;
    }
    std::vector<std::string> names = ReadShardNames(text);
    if (downloaded) {
        // A downloaded list only names shards: each becomes a connection that logs in with the
        // account, and may become a folder name.
        std::erase_if(names, [](const std::string& name) {
            if (IsSafeFolderComponent(name)) return false;
            QZReport::warning("ConnectToListedShards: the downloaded shard name '%.40s' is not used.\n",
                              name.c_str());
            return true;
        });
        // Counted after the unusable names have been taken out, so these do not use up places
        // among the names that are joined.
        if (names.size() > kMaxDownloadedShards) {
            QZReport::warning("ConnectToListedShards: the downloaded list names %zu shards; the first %zu are "
                              "joined.\n",
                              names.size(), kMaxDownloadedShards);
            names.resize(kMaxDownloadedShards);
        }
    }
    ChooseServer(false);
    int started = 0;
    for (const std::string& name : names) {
        ConnectToShard(name);
        ++started;
    }
    DeleteStatus();
    // The number of shards for which a connection was begun; whether each one succeeded is not
    // part of it.
    return started;
}

// ---- Installing ------------------------------------------------------------------------------

void InstallLoginScreens() {
    // The object is made before its address is handed to the hub. The hooks below let the message
    // boxes and the graphics code reach these screens without knowing them.
    g_service = std::make_unique<GumpLoginWindows>();
    ServiceHub().loginWindows = g_service.get();
    ModalBoxes().restoreOwner = [](CGump& owner) { owner.m_visible = 1; };
    ModalBoxes().returnToMainMenu = LogOutToMainMenu;
    GraphicManagerHooks().createMainMenu = [] { ShowNewMainMenu(); };
    g_hooks.startCharacterCreation = OpenProfessionScreen;
}

void RemoveLoginScreens() {
    DeleteNewCharacterScreens();
    // The hooks are emptied before the service is freed, so none of them can lead back into these
    // screens afterwards.
    g_hooks.startCharacterCreation = nullptr;
    GraphicManagerHooks().createMainMenu = nullptr;
    ModalBoxes().restoreOwner = nullptr;
    ModalBoxes().returnToMainMenu = nullptr;
    // Cleared only if the hub still points at this service, so that another one installed in the
    // meantime stays in place.
    if (ServiceHub().loginWindows == g_service.get()) ServiceHub().loginWindows = nullptr;
    g_service.reset();
    // Only the pointers are forgotten here; a screen that is still open is not deleted by this.
    LoginScreens() = LoginScreenState{};
}
