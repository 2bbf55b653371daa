// CInputWindow: the typed-text line's keys, characters, commands and paste.
#include "shared/base/ui/CInputWindow.h"

#include <algorithm>
#include <array>
#include <memory>

#include "platform/Clipboard.h"
#include "platform/Event.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/CInputGump.h"
#include "shared/base/ui/TextManager.h"
#include "shared/base/ui/UiSends.h"
#include "shared/base/world/WalkService.h"

namespace {

// Both globals serve the whole unit. The layers that own the world, the party table and the shard
// connections fill g_hooks through CInputWindow::Hooks(), and the helpers below turn an unset hook
// into a plain default. Characters reach OnChar, which edits m_text, picks a speech mode from the
// first characters and, on Enter, hands the line to a prompt, the party commands, the staff
// commands or speech. Redraw then pushes prefix, text and caret to the gump, so code that changes
// the text or mode must be followed by it.
InputWindowHooks g_hooks;
// Owns the single line. It stays null before CreateInputWindow and after DestroyInputWindow, so
// callers of InputWindow() have to allow for null.
std::unique_ptr<CInputWindow> g_window;

constexpr char16_t kBackspace = 8, kTab = 9, kLineFeed = 10, kReturn = 13, kBlank = 32;
constexpr std::uint16_t kBroadcastHue = 995, kStaffHue = 995, kPartyHue = 1153;
constexpr std::uint8_t kNextCommand = 218;
// Applies where SendPromptResponse widens its text for a wide prompt. A typed answer is already
// bounded by kInputLineUnits.
constexpr std::size_t kPromptTextLimit = 255;

struct Command {
    std::int32_t id;
    const char* word;
};
// The words of the typed commands, in their order; the party handler acts on 220..236.
constexpr std::array<Command, 34> kCommands{{
    {216, "con"},
    {217, "sw"},
    {218, "next"},
    {219, "done"},
    {238, "dis"},
    {10, "who"},
    {11, "where"},
    {20, "query"},
    {201, "fullscreen"},
    {199, "action"},
    {202, "helpme"},
    {203, "version"},
    {204, "a"},
    {220, "rem"},
    {221, "add"},
    {222, "quit"},
    {223, "accept"},
    {224, "decline"},
    {225, " "},
    {226, "list"},
    {227, "1"},
    {228, "2"},
    {229, "3"},
    {230, "4"},
    {231, "5"},
    {232, "6"},
    {233, "7"},
    {234, "8"},
    {235, "9"},
    {236, "10"},
    {237, "transworld"},
    {240, "exporttextloctiledata"},
    {241, "exporttiledataadvanced"},
    {242, "count"},
}};

// Compares exactly and case-sensitively, which works because SplitWord has already lowered A-Z. A
// word outside the table gives -1, and the party handler then treats the line as a message.
std::int32_t CommandId(const std::string& word) {
    for (const Command& c : kCommands)
        if (word == c.word) return c.id;
    return -1;
}

// UTF-16 stores a character above U+FFFF as a high half followed by a low half. Append and the
// backspace handling use these two tests to keep both halves together.
bool IsHigh(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLow(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Keeps the low byte of each unit, so characters up to 0xFF survive and higher ones change: U+20AC
// becomes 0xAC.
std::string Narrow(std::u16string_view text) {
    std::string out;
    for (char16_t u : text) out.push_back(static_cast<char>(u & 0xFF));
    return out;
}
// The cast through unsigned char matters where char is signed: byte 0xE9 must become U+00E9 and
// not U+FFE9.
std::u16string Widen(std::string_view text) {
    std::u16string out;
    for (char c : text) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return out;
}

// The first word (after blanks, up to a blank, A-Z lowered) and the rest after that blank.
std::pair<std::string, std::u16string> SplitWord(const std::u16string& line) {
    std::size_t at = 0;
    while (at < line.size() && line[at] == kBlank) ++at;
    std::string word;
    while (at < line.size() && line[at] != kBlank) {
        char16_t u = line[at++];
        if (u >= 'A' && u <= 'Z') u = static_cast<char16_t>(u - 'A' + 'a');
        word.push_back(static_cast<char>(u & 0xFF));
    }
    // Drops one blank only, so further blanks stay in the rest: " Add  Bob" gives the word "add"
    // and the rest " Bob".
    if (at < line.size()) ++at;
    return {word, line.substr(at)};
}

// The hook is tested before the call because calling an empty std::function throws. Without the
// hook the player counts as not in a party.
bool InParty() {
    return g_hooks.inParty && g_hooks.inParty();
}

// The hook wins. Otherwise the serial comes from the record of the current connection, and 0 is
// returned when there is no such record.
std::uint32_t PlayerSerial() {
    if (g_hooks.playerSerial) return g_hooks.playerSerial();
    const ShardConnection* record = Connections::Find(Connections::CurrentConnection().get());
    return record != nullptr ? record->playerSerial : 0;
}

// Without the hook this is 0, which differs from kStaffBody, so staff mode cannot be typed into
// and staff lines are not sent.
std::int32_t PlayerBody() {
    return g_hooks.playerBody ? g_hooks.playerBody() : 0;
}

void SystemLine(const char* text) {
    ShowSystemMessage(0, 3, text);
}

void NoteToSelf(const std::u16string& text) {
    ShowSystemMessage(0, 3, ("Note to self: " + Narrow(text)).c_str());
}

// A leading number 1..10 and a blank: the line is a tell to that member.
std::optional<std::int32_t> TellMember(const std::u16string& text) {
    std::size_t at = 0;
    // At most two digits are read and a blank must follow. "10 hi" gives 10, while "11 hi" is over
    // the range and "123 hi" has a digit where the blank should be, so both give nothing.
    std::int32_t n = 0;
    while (at < text.size() && at < 2 && text[at] >= '0' && text[at] <= '9') n = n * 10 + (text[at++] - '0');
    if (at == 0 || at >= text.size() || text[at] != kBlank || n < 1 || n > 10) return std::nullopt;
    return n;
}

// Tries the receivers in order: the typedKey hook, then the gump with the keyboard focus, then the
// line itself. The first one present gets the code and the others don't see it.
void TypeCode(std::int32_t code) {
    if (g_hooks.typedKey) return g_hooks.typedKey(code);
    if (CGump* focus = CGumpManager::focusGump) return focus->HandleKey(code);
    if (g_window) g_window->OnChar(static_cast<std::uint32_t>(code));
}

}  // namespace

InputWindowHooks& CInputWindow::Hooks() {
    return g_hooks;
}

CInputWindow::CInputWindow() {
    QZReport::message("CInputWindow::CInputWindow(): begin.\n");
}

CInputWindow::~CInputWindow() {
    if (m_gump != nullptr) {
        // The link back is cut before the gump is deleted, so that its destructor has no window to
        // report to while this one is being destroyed.
        m_gump->m_owner = nullptr;
        if (VELMOR_GUMP_VALID(m_gump)) DeleteGump(m_gump);
    }
}

// The gump tree owns the gump and may delete it first; this clears the pointer so that the next
// Redraw makes a new one. The comparison keeps another gump's departure from clearing the current
// pointer.
void CInputWindow::ForgetInputGump(const CInputGump* gump) {
    if (m_gump == gump) m_gump = nullptr;
}

// Only stored here; the new style shows at the next Redraw.
void CInputWindow::SetSpeechStyle(std::uint16_t hue, std::uint16_t font) {
    m_speechHue = hue;
    m_speechFont = font;
}

bool CInputWindow::OnKeyDown(std::uint32_t key, std::uint8_t modifiers, bool repeat) {
    // 1. Alt+S and Alt+Tab belong to the system.
    if ((modifiers & plat::ModAlt) && (key == 'S' || key == plat::vk::Tab)) return false;
    // 2. Nothing walks outside the game, under a modal box or while the line holds text.
    if (!GetLoginLink().inGame || CGumpManager::modalGump != nullptr || !m_text.empty()) return true;
    // 3. The walking keys.
    struct Walk {
        std::uint32_t key;
        std::int32_t direction;
    };
    // Directions run clockwise from Up as 0, with the four keys Prior, Next, End and Home as the
    // diagonals: Right is 2 and Home is 7.
    static constexpr Walk kWalks[] = {{plat::vk::Up, 0},   {plat::vk::Prior, 1}, {plat::vk::Right, 2},
                                      {plat::vk::Next, 3}, {plat::vk::Down, 4},  {plat::vk::End, 5},
                                      {plat::vk::Left, 6}, {plat::vk::Home, 7}};
    for (const Walk& w : kWalks) {
        if (key == w.key) {
            Walking().WalkFromKeyWithControl(w.direction, (modifiers & plat::ModCtrl) != 0, repeat);
            return true;
        }
    }
    // 4. Ctrl+Q brings the last line back; the Ctrl+Q character that follows is dropped.
    if (key == 'Q' && (modifiers & plat::ModCtrl)) {
        // Step 2 has already returned if the line held text, so nothing being typed is
        // overwritten. The mode is restored separately because its prefix is not part of the text.
        m_text = m_lastLine;
        m_mode = m_lastMode;
        m_swallowNextChar = true;
        Redraw();
        return true;
    }
    return false;
}

bool CInputWindow::Fits(std::u16string_view more) const {
    // Counts UTF-16 units, not characters: with 127 units present a surrogate pair would make 129
    // and is refused, while a single unit still fits.
    if (m_text.size() + more.size() > kInputLineUnits) return false;
    if (Config().unicodeSpeech) {
        const std::int32_t font = UnicodeGetFont();
        UnicodeSetFont(Config().barkFontNumber);
        // Measures the text already in the line, without the new units. At 595 pixels a 10-pixel
        // character is still taken, and at 605 the next one is refused. The font is a global
        // setting, so the previous one is put back.
        const std::int32_t width = UnicodeStringWidth(m_text.c_str());
        UnicodeSetFont(font);
        return width < kInputLineMaxWidth;
    }
    const std::string narrow = Narrow(m_text);
    return FontManager::GetStringWidthN(kInputLineFont, static_cast<std::int32_t>(narrow.size()),
                                        narrow.c_str()) < kInputLineMaxWidth;
}

// Returns true only when m_text has changed. False also covers a first surrogate half that is
// merely being held.
bool CInputWindow::Append(char16_t unit) {
    const bool unicode = Config().unicodeSpeech;
    // A surrogate pair is taken or refused whole: the first half waits for the second.
    if (IsHigh(unit)) {
        // Without Unicode speech the half is forgotten at once, which makes the second half be
        // refused too.
        m_pendingHigh = unicode ? unit : 0;
        return false;
    }
    if (IsLow(unit)) {
        const char16_t high = m_pendingHigh;
        m_pendingHigh = 0;
        // A second half without a first has no meaning alone, so it is ignored.
        if (high == 0) return false;
        const char16_t pair[] = {high, unit};
        if (!Fits({pair, 2})) return false;
        m_text.append(pair, 2);
        return true;
    }
    // Any ordinary unit breaks an unfinished pair, so a later second half cannot join a first half
    // from before it.
    m_pendingHigh = 0;
    if (!unicode && unit > 0xFF) return false;
    if (!Fits({&unit, 1})) return false;
    // These four go in without a glyph test, whatever the font reports for them. The length and
    // width limits above still apply.
    const bool untested = unit == '.' || unit == '=' || unit == '/' || unit == kBlank;
    if (!untested) {
        if (unicode) {
            const std::int32_t font = UnicodeGetFont();
            UnicodeSetFont(Config().barkFontNumber);
            const bool glyph = UnicodeHasGlyph(unit);
            UnicodeSetFont(font);
            if (!glyph) return false;
        } else if (!FontManager::IsValidChar(kInputLineFont, unit)) {
            return false;
        }
    }
    m_text.push_back(unit);
    return true;
}

void CInputWindow::SetText(std::u16string_view text) {
    // Cuts by units and skips the width and glyph tests that Append makes.
    m_text.assign(text.substr(0, kInputLineUnits));
    m_pendingHigh = 0;
}

void CInputWindow::Clear() {
    m_text.clear();
    m_pendingHigh = 0;
}

// The configuration chooses the packet kind; in 8-bit speech the text is narrowed to its low bytes
// first.
void CInputWindow::Say(const std::u16string& text, std::int32_t type) {
    if (Config().unicodeSpeech)
        UiSends().SayUnicodeSpeech(text, type);
    else
        UiSends().SayAsciiSpeech(Narrow(text), type);
}

void CInputWindow::OnChar(std::uint32_t code) {
    if (!GetLoginLink().inGame) return;
    // Set by Ctrl+Q, whose key-down is followed by a character message. That one character is
    // eaten here before it can edit the restored line.
    if (m_swallowNextChar) {
        m_swallowNextChar = false;
        return;
    }
    if (code > 0xFFFF) return;
    const auto c = static_cast<char16_t>(code);
    if (c == kBackspace) {
        if (!m_text.empty()) {
            m_text.pop_back();
            // Never half a pair left behind.
            if (!m_text.empty() && IsHigh(m_text.back())) m_text.pop_back();
            // Deleting the last character also leaves the special mode, so the prefix goes away
            // with the text.
            if (m_text.empty()) m_mode = SpeechMode::Normal;
        }
        Redraw();
        return;
    }
    if (c == kReturn || c == kLineFeed) {
        if (!m_text.empty()) {
            // Saved before any handler runs, because the prompt senders clear the line and reset
            // the mode themselves.
            m_lastLine = m_text;
            m_lastMode = m_mode;
            // A waiting prompt takes the line before the mode is looked at, so even a line in
            // party or staff mode becomes the answer. An empty line sends nothing and leaves the
            // prompt waiting.
            if (m_prompt.pending) {
                if (Config().unicodeSpeech)
                    SendPromptReply(1, m_text);
                else
                    SendPromptResponse(1, Narrow(m_text));
            } else if (m_mode == SpeechMode::Party) {
                HandlePartyCommand();
            } else if (m_mode == SpeechMode::Staff) {
                // The body is checked again on sending, since it may have changed since the mode
                // was entered. A line that is no known staff command is spoken with "=" put back
                // in front.
                if (PlayerBody() == kStaffBody && !HandleStaffCommand()) Say(u"=" + m_text, 0);
            } else {
                // The mode's number is the speech type that is sent, so a yell goes out as 9. The
                // enumerators' values must therefore not be renumbered.
                Say(m_text, static_cast<std::int32_t>(m_mode));
            }
            Clear();
        }
        m_mode = SpeechMode::Normal;
        Redraw();
        return;
    }
    // A prefix takes effect only when the blank makes it the whole first word: "! " switches to
    // yelling and both characters vanish, whereas "!a" stays as text.
    if (c == kBlank && m_text.size() == 1) {
        SpeechMode mode = SpeechMode::Normal;
        bool prefix = true;
        switch (m_text[0]) {
            case '!':
                mode = SpeechMode::Yell;
                break;
            // An apostrophe and a blank lead back to normal speech, for instance after another
            // mode was chosen.
            case '\'':
                mode = SpeechMode::Normal;
                break;
            case ':':
                mode = SpeechMode::Emote;
                break;
            case ';':
                mode = SpeechMode::Whisper;
                break;
            default:
                prefix = false;
                break;
        }
        if (prefix) {
            m_mode = mode;
            Clear();
            Redraw();
            return;
        }
    }
    // Works only as the first character, so a slash within a sentence is plain text. It is not
    // stored, which lets HandlePartyCommand read the command word from the start of m_text.
    if (m_text.empty() && c == '/') {
        m_mode = SpeechMode::Party;
        Redraw();
        return;
    }
    if (m_text.empty() && (c == '.' || c == '=') && PlayerBody() == kStaffBody) {
        m_mode = SpeechMode::Staff;
        Redraw();
        return;
    }
    // Other control characters type nothing.
    if (c < kBlank) return;
    // Beyond 128 units, 600 pixels or the font's glyphs, characters are dropped silently.
    Append(c);
    Redraw();
}

std::u16string CInputWindow::Prefix() const {
    switch (m_mode) {
        case SpeechMode::Broadcast:
            return u"Broadcast: ";
        case SpeechMode::Emote:
            return u"Emote: ";
        case SpeechMode::Staff:
            return u"C: ";
        case SpeechMode::Whisper:
            return u"Whisper: ";
        case SpeechMode::Yell:
            return u"Yell: ";
        case SpeechMode::Party:
            // The prefix changes while typing: "3 hi" shows "Tell [name]: " if the hook knows
            // member 3, otherwise it falls back to "Party: ".
            if (const auto n = TellMember(m_text)) {
                const auto member = g_hooks.partyMember ? g_hooks.partyMember(*n) : std::nullopt;
                if (member) return u"Tell [" + Widen(member->name) + u"]: ";
            }
            return u"Party: ";
        default:
            return u"";
    }
}

void CInputWindow::Redraw() {
    std::u16string line = Prefix() + m_text;
    // The caret, unless a gump has the keyboard focus.
    if (CGumpManager::focusGump == nullptr || CGumpManager::focusGump == m_gump) line += u"_";
    // Whisper, yell and normal speech keep the speech style; broadcast, staff and party change
    // only the hue, and an emote may change the font as well.
    std::uint16_t hue = m_speechHue, font = m_speechFont;
    switch (m_mode) {
        case SpeechMode::Broadcast:
            hue = kBroadcastHue;
            break;
        case SpeechMode::Staff:
            hue = kStaffHue;
            break;
        case SpeechMode::Party:
            hue = kPartyHue;
            break;
        case SpeechMode::Emote:
            hue = g_hooks.emoteHue ? g_hooks.emoteHue() : m_speechHue;
            font = g_hooks.emoteFont ? g_hooks.emoteFont() : m_speechFont;
            break;
        default:
            break;
    }
    const bool unicode = Config().unicodeSpeech;
    // The gump is made on first use, or again after ForgetInputGump has cleared the pointer. Its
    // constructor receives the line, so no second drawing is needed.
    if (m_gump == nullptr) {
        m_gump = unicode ? CreateGump<CInputGump>(nullptr, this, line, hue)
                         : CreateGump<CInputGump>(nullptr, this, Narrow(line), hue, font);
        return;
    }
    if (unicode)
        m_gump->RedrawUnicode(line, hue);
    else
        m_gump->Redraw(Narrow(line), hue, font);
}

void CInputWindow::SetSpeechMode(SpeechMode mode) {
    m_mode = mode;
}

// A new prompt replaces one still waiting; no answer is sent for the old one.
void CInputWindow::SetPrompt(std::uint32_t serial, std::uint32_t promptId, bool unicode) {
    m_prompt = PromptState{true, unicode, serial, promptId};
}

void CInputWindow::SendPromptResponse(std::int32_t type, std::string_view text) {
    const auto t = static_cast<std::uint32_t>(type);
    if (m_prompt.unicode) {
        const std::u16string wide = Widen(text.substr(0, kPromptTextLimit));
        UiSends().UnicodePromptResponse(m_prompt.serial, m_prompt.promptId, t, wide);
    } else {
        UiSends().PromptResponse(m_prompt.serial, m_prompt.promptId, t, text);
    }
    // Reset only after sending, because serial and promptId are read from it. Clearing the pending
    // flag lets the next line be speech again.
    m_prompt = PromptState{};
    Clear();
    m_mode = SpeechMode::Normal;
    Redraw();
}

void CInputWindow::SendPromptReply(std::int32_t type, std::u16string_view text) {
    const auto t = static_cast<std::uint32_t>(type);
    if (m_prompt.unicode) {
        UiSends().UnicodePromptResponse(m_prompt.serial, m_prompt.promptId, t, text);
    } else {
        // An 8-bit prompt keeps only the characters below 128.
        std::string narrow;
        for (char16_t u : text)
            if (u < 128) narrow.push_back(static_cast<char>(u));
        UiSends().PromptResponse(m_prompt.serial, m_prompt.promptId, t, narrow);
    }
    m_prompt = PromptState{};
    // Must come after the send: OnChar passes m_text itself as the view, so clearing earlier would
    // empty the answer.
    Clear();
    m_mode = SpeechMode::Normal;
    Redraw();
}

void CInputWindow::HandlePartyCommand() {
    const bool unicode = Config().unicodeSpeech;
    const auto [word, rest] = SplitWord(m_text);
    const std::int32_t id = CommandId(word);
    const bool inParty = InParty();
    // Words of the table outside this range, such as "who", are not party commands and go out as a
    // party message like any other text.
    if (id >= 220 && id <= 236) {
        switch (id) {
            case 220:  // rem
                if (inParty)
                    UiSends().PartyRemoveMember(0);
                else
                    SystemLine("You are not in a party.");
                break;
            case 221:  // add
                if (!(g_hooks.targeting && g_hooks.targeting())) UiSends().PartyAddMember(0);
                break;
            case 222:  // quit
                UiSends().PartyRemoveMember(PlayerSerial());
                break;
            case 223:    // accept
            case 224: {  // decline
                // Invitation state is read before forgetInvitation runs below. That call is made
                // on every path, so a second "accept" is not answered from the same invitation.
                const bool pending = g_hooks.invitationPending && g_hooks.invitationPending();
                const std::uint32_t leader = g_hooks.invitingLeader ? g_hooks.invitingLeader() : 0;
                if (pending && id == 223)
                    UiSends().PartyAccept(leader, g_hooks.partyCanLoot && g_hooks.partyCanLoot());
                else if (pending)
                    UiSends().PartyDecline(leader);
                else if (!inParty)
                    SystemLine("No one has invited you to be in a party.");
                else
                    SystemLine(id == 223 ? "You have already joined the party."
                                         : "Too late to decline, you are already in the party. Try /quit.");
                if (g_hooks.forgetInvitation) g_hooks.forgetInvitation();
                break;
            }
            case 225:  // " "
            case 226:  // list
                break;
            default: {  // "1".."10"
                // Maps 227..236 to members 1..10. Outside a party the text after the number
                // becomes a note to self, and an unknown member sends nothing.
                const std::int32_t n = id - 226;
                if (!inParty) {
                    NoteToSelf(rest);
                    break;
                }
                const auto member = g_hooks.partyMember ? g_hooks.partyMember(n) : std::nullopt;
                if (member)
                    UiSends().PartyPrivateMessage(member->serial, unicode ? m_text : Widen(Narrow(rest)));
                break;
            }
        }
        return;
    }
    if (inParty)
        UiSends().PartyMessage(unicode ? m_text : Widen(Narrow(m_text)));
    else
        NoteToSelf(m_text);
}

// Returns false for an unknown word so that OnChar can speak the line. A known word returns true
// even when its hook is unset, and then nothing is spoken.
bool CInputWindow::HandleStaffCommand() {
    const auto [word, rest] = SplitWord(m_text);
    if (word == "next") {
        UiSends().TextCommand(kNextCommand, Narrow(rest));
    } else if (word == "con") {
        if (g_hooks.connectToShardByName) g_hooks.connectToShardByName(Narrow(rest));
    } else if (word == "dis") {
        if (g_hooks.closeShardConnection) g_hooks.closeShardConnection();
    } else if (word == "sw") {
        if (g_hooks.switchShard) g_hooks.switchShard(-1);
    } else {
        return false;
    }
    return true;
}

void CInputWindow::PasteClipboardText() {
    const std::u16string clip = plat::clipboardText();
    const CGump* focus = CGumpManager::focusGump;
    const bool entry =
        focus != nullptr && (focus->IsInputControlGump() || focus->IsUnicodeInputControlGump());
    const std::size_t limit = entry ? 80 : (focus != nullptr ? 1000 : 240);
    // For the line and the entry gumps the first line end submits and stops the paste. Other
    // focused gumps receive every line up to the limit.
    const bool returnEnds = entry || focus == nullptr;
    // Codes above 0xFF are passed only to the line with Unicode speech on; elsewhere they are
    // skipped without counting towards the limit.
    const bool wide = Config().unicodeSpeech && focus == nullptr;
    std::size_t typed = 0;
    for (std::size_t i = 0; i < clip.size() && typed < limit; ++i) {
        char16_t c = clip[i];
        // LF and CR LF are one CR, so that text with either line end ends the paste alike.
        if (c == kReturn && i + 1 < clip.size() && clip[i + 1] == kLineFeed) ++i;
        if (c == kLineFeed) c = kReturn;
        if (c == kReturn) {
            TypeCode(kReturn);
            ++typed;
            if (returnEnds) break;
            continue;
        }
        // Only printable characters and Tab: no other control character acts as a key. The
        // code is passed unsigned, so bytes 0xF8..0xFF never become the walk codes.
        if (c != kTab && c < kBlank) continue;
        if (!wide && c > 0xFF) continue;
        TypeCode(static_cast<std::int32_t>(c));
        ++typed;
    }
}

CInputWindow* InputWindow() {
    return g_window.get();
}

void CreateInputWindow() {
    g_window = std::make_unique<CInputWindow>();
}

void DestroyInputWindow() {
    g_window.reset();
    // Dropping the callbacks releases whatever they captured, so none can be called after the
    // layers that set them are gone.
    g_hooks = InputWindowHooks{};
}

void RequestHelp() {
    UiSends().HelpRequest();
}

void PasteClipboardText() {
    if (g_window) g_window->PasteClipboardText();
}
