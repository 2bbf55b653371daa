// The messenger's web page window.
#include "shared/base/chat/MessengerBrowser.h"

#include <limits>

#include "shared/base/chat/StaffChat.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/DesktopSave.h"
#include "shared/base/ui/HTMLBox.h"
#include "shared/base/ui/HTMLDocument.h"

namespace {

constexpr std::u16string_view kLoadingPage =
    u"<TITLE>LOADING</TITLE><BODY>Loading page, please wait...</BODY>";
constexpr std::u16string_view kFailedPage = u"Cannot load the requested page.";
constexpr std::int32_t kPageRequest = 1, kDefaultCommand = 0;
constexpr std::int32_t kDefaultWidth = 640, kDefaultHeight = 480;
constexpr std::uint16_t kPageColour = 1;

MessengerBrowserGump* g_browser = nullptr;

// A link's address goes into a command line: its line breaks and zero units would end the
// line early or start another command.
std::u16string OneLine(std::u16string_view address) {
    std::u16string line;
    for (char16_t unit : address)
        if (unit != u'\r' && unit != u'\n' && unit != 0) line.push_back(unit);
    return line;
}

}  // namespace

// The result refers to the slot itself, so a later Store that reaches the slot changes it. The
// static empty string gives negative entries something that outlives the call.
const std::u16string& BrowserHistory::Entry(std::int32_t entry) const {
    static const std::u16string none;
    if (entry < 0) return none;
    return m_entries[static_cast<std::size_t>(entry) % kCapacity];
}

void BrowserHistory::Store(std::u16string_view address) {
    m_entries[static_cast<std::size_t>(m_count) % kCapacity] = address;
    // Taken before the count grows, so the index names the page before the one just stored, which
    // is where the history button goes first. With the start page at 0, storing a link puts it in
    // slot 1 and leaves the index at 0. Into an empty history it becomes -1, and there is nothing
    // to go back to.
    m_index = m_count - 1;
    // Stops at the largest value, as going past it would overflow a signed integer.
    if (m_count < std::numeric_limits<std::int32_t>::max()) ++m_count;
}

void BrowserHistory::Start(std::u16string_view address) {
    Clear();
    m_entries[0] = address;
    m_index = 0;
    m_count = 1;
}

void BrowserHistory::Step() {
    // With two entries the index swings 0, 1, 0, so repeated presses switch between the last two
    // pages. With the start page alone it drops to -1, which disables the button until the next
    // Store. HandleButtonPress calls this only for an index of 0 or more.
    if (m_index == m_count - 1)
        --m_index;
    else
        ++m_index;
}

void BrowserHistory::Clear() {
    // Swapping with a temporary gives the memory back; clear() on a string may keep its buffer.
    for (std::u16string& entry : m_entries) std::u16string().swap(entry);
    m_index = -1;
    m_count = 0;
}

BrowserHistory& MessengerHistory() {
    // Belongs to no window, so the visited addresses survive closing and reopening the browser.
    static BrowserHistory history;
    return history;
}

void ResetMessengerHistory() {
    MessengerHistory().Clear();
}

std::u16string MessengerStartPage() {
    const std::string& server = Config().messengerWebServer;
    if (server.empty()) return {};
    std::u16string page(server.begin(), server.end());
    // Accepts the setting with or without a closing slash. back() needs a non-empty string, which
    // the return above ensures.
    if (page.back() != u'/') page += u'/';
    page += u"default.htm";
    return OneLine(page);
}

MessengerBrowserGump::MessengerBrowserGump(std::int32_t x, std::int32_t y, std::int32_t width,
                                           std::int32_t height)
    : HTMLGump(x, y, width, height) {
    m_debugName = "MessengerBrowserGump";
    g_browser = this;
    // Read-only: an editable box takes its first text for a hint and empties it at the first
    // click, which would wipe the page and its links.
    m_bodyBox = CreateHTMLBox(this, 0, kHtmlBoxReadOnly, false);
    m_bodyBox->SetText(kLoadingPage, kPageColour);
    m_bodyBox->m_onInternalLink = [this](const std::u16string& address) { FollowLink(address); };
    m_titleCentred = true;
    // The title is read from the document, so this must follow SetText; until a page arrives it is
    // LOADING.
    SetTitle(m_bodyBox->Document()->Title());
    // Only an empty history gets the start page, since Start clears whatever is stored.
    if (MessengerHistory().Empty()) {
        const std::u16string start = MessengerStartPage();
        if (!start.empty()) MessengerHistory().Start(start);
    }
    AddButton(static_cast<std::int32_t>(HTMLGumpButtonKind::Close), 0);
    AddButton(static_cast<std::int32_t>(HTMLGumpButtonKind::Resize), 0);
    AddButton(kHistoryButton, 5);
    m_minWidth = kDefaultMinWidth;
    m_minHeight = kDefaultMinHeight;
    Relayout(width, height);
}

MessengerBrowserGump::~MessengerBrowserGump() {
    if (g_browser == this) g_browser = nullptr;
    if (GetLoginLink().inGame) SendGMSCommand(kDefaultCommand, u"leaving");
}

void MessengerBrowserGump::ShowPage(std::u16string_view html) {
    if (m_bodyBox == nullptr) return;
    m_bodyBox->SetText(html, kPageColour);
    SetTitle(m_bodyBox->Document()->Title());
    Relayout(0, 0);
}

void MessengerBrowserGump::FollowLink(std::u16string_view address) {
    const std::u16string line = OneLine(address);
    // The cleaned line is what gets stored, so the history button can send it again as it is.
    MessengerHistory().Store(line);
    SendGMSCommand(kPageRequest, line);
}

void MessengerBrowserGump::HandleButtonPress(std::int32_t id) {
    BrowserHistory& history = MessengerHistory();
    if (id != kHistoryButton || history.Index() < 0) return;
    // Sent before Step, which moves the index to the target of the next press.
    SendGMSCommand(kPageRequest, history.Entry(history.Index()));
    history.Step();
}

void MessengerBrowserGump::UpdateButtonStates() {
    if (CButtonGump* button = Button(kHistoryButton)) button->m_disabled = MessengerHistory().Index() < 0;
}

MessengerBrowserGump* CurrentMessengerBrowser() {
    return g_browser;
}

MessengerBrowserGump* OpenMessengerBrowser() {
    // An open browser keeps its page: it is only raised, and no start page is requested.
    if (g_browser != nullptr) {
        g_browser->BringToFront(false);
        return g_browser;
    }
    const DesktopRecord& saved = SavedMessengerPlace(DesktopType::Browser);
    MessengerBrowserGump* browser =
        saved.x == -1
            ? CreateGump<MessengerBrowserGump>(nullptr, 0, 0, kDefaultWidth, kDefaultHeight)
            : CreateGump<MessengerBrowserGump>(nullptr, saved.x, saved.y, saved.width, saved.height);
    if (saved.x != -1 && saved.minimised != 0) browser->Minimize();
    const std::u16string start = MessengerStartPage();
    // Without a server setting the window still opens, but it stays on the loading text.
    if (start.empty())
        QZReport::warning(
            "OpenMessengerBrowser: no MessengerWebServer is set; no start page is asked for.\n");
    else
        SendGMSCommand(kPageRequest, start);
    return browser;
}

void InstallMessengerBrowser() {
    GetStaffChatHooks().browserPage = [](bool failed, std::u16string_view page) {
        // A page that arrives after the browser was closed is dropped.
        if (MessengerBrowserGump* browser = CurrentMessengerBrowser())
            browser->ShowPage(failed ? kFailedPage : page);
    };
    // Links from other boxes go out as page requests too, but unlike FollowLink this does not
    // record them in the history.
    HTMLBox::Hooks().sendStaffCommand = [](const std::u16string& target) {
        SendGMSCommand(kPageRequest, OneLine(target));
    };
    MessengerDesktopHooks().browser = []() -> CGump* { return CurrentMessengerBrowser(); };
    MessengerDesktopHooks().openBrowser = [] { OpenMessengerBrowser(); };
}
