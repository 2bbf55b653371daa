/*
 * Shows one bulletin-board message in a scroll-shaped window, or lets the player write one and
 * post it. The constructor places the child controls and then has the two frames drawn: frame 1
 * keeps the parchment, headers and rules, and frame 0 is a copy of it with the body text and caret
 * on top. Body lines, first shown line and caret position are shared by scrolling, mouse and key
 * handling, and a change to them shows only after RedrawBody. Typing goes through HandleKey, which
 * edits the lines, re-wraps them where needed, clamps the caret and redraws. The board window
 * reaches this code through hooks, and the buttons answer by building packets or asking the board
 * window for a reply window.
 */
#include "shared/base/gumps/BBMsgGump.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "shared/base/foundation/QZReport.h"
#include "shared/base/gumps/BBGump.h"
#include "shared/base/gumps/ResizeGump.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/WindowReplyPackets.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/InputControl.h"
#include "shared/base/ui/ListBox.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/objects.h"

namespace {
constexpr std::int32_t kLabelFont = 6, kTextFont = 9;
constexpr std::uint16_t kLabelHue = 0, kTextHue = 902, kEntryHue = 8;
// Equals the right edge of m_body, so headers, rule and body text all end at the same column.
constexpr std::int32_t kTextRight = 245;
constexpr std::int32_t kGripArt = 2094, kGripHoverArt = 2095;
constexpr std::int32_t kWritingArt = 2179, kSeparatorArt = 2091, kRuleArt = 2101;
constexpr std::int32_t kUpArt = 2084, kDownArt = 2085, kThumbArt = 2088;
constexpr std::int32_t kPostArt = 2182, kReplyArt = 2180, kRemoveArt = 2181;
constexpr std::int32_t kStartHeight = 300;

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

// Ends the text at the first NUL, then at `most` characters. Without a NUL, find gives npos and
// substr keeps everything.
std::string Cut(std::string_view text, std::size_t most) {
    text = text.substr(0, text.find('\0'));
    return std::string(text.substr(0, std::min(text.size(), most)));
}

// The baseline row of a line of text whose top is y.
std::int32_t Baseline(std::int32_t font, std::string_view text, std::int32_t y) {
    std::int32_t w = 0, h = 0, baseline = 0;
    const std::string s(text);
    FontManager::CalcInfo(font, s.c_str(), w, h, baseline);
    return y + baseline;
}

std::int32_t TextWidth(std::int32_t font, const std::string& text) {
    return FontManager::GetStringWidthN(font, static_cast<std::int32_t>(text.size()), text.c_str());
}

// Where line `text` breaks for the editor: the length kept and where the rest starts; none when
// it fits. A line never passes 79 characters, whatever its width (bytes 128-255 have none).
struct Cut2 {
    std::size_t keep = 0, rest = 0;
};
// FindLineBreak gives the index of the last character that fits, or a negative number when nothing
// has to break. "hello world" with index 4 gives keep 5 and rest 6, so the space belongs to
// neither line. A text of 100 characters with a negative index is still cut, with keep and rest
// both 79.
std::optional<Cut2> BreakOf(const std::string& text, std::int32_t width) {
    const FontManager::LineBreak br = FontManager::FindLineBreak(kTextFont, text.c_str(), width);
    std::size_t keep = br.index < 0 ? text.size() : static_cast<std::size_t>(br.index) + 1;
    if (keep >= text.size() && text.size() <= kMessageLineMax) return std::nullopt;
    keep = std::min({keep, text.size(), kMessageLineMax});
    if (keep == 0) keep = 1;
    std::size_t rest = keep;
    // The space is skipped only when the width made the cut. After a cut at 79 characters the next
    // line starts with the very next character, space or not.
    if (br.index >= 0 && rest < text.size() && text[rest] == ' ' &&
        keep == static_cast<std::size_t>(br.index) + 1)
        ++rest;
    return Cut2{keep, rest};
}

// Without a current connection the packet is dropped silently; callers get no answer either way.
void SendPacket(velmor::Result<Packet> packet) {
    if (const std::shared_ptr<CClientSock>& socket = Connections::CurrentConnection())
        socket->Send(std::move(packet));
}

// A message being written has no serial yet, so it gets 0. "Date/Time" fills the time header in
// place of a real time.
void NewMessageWindow(std::uint32_t board, std::uint32_t replyTo, std::string_view subject) {
    CreateGump<CBBMsgGump>(nullptr, 0, board, replyTo, Config().playerName, subject, "Date/Time", true);
}

void FirstReply(std::uint32_t message) {
    for (CBBMsgGump* window : FindMessageGumps(message)) window->DropRemoveButton();
}
}  // namespace

// Each message window runs this again, so it must bear repetition: the board hooks are simply set
// to the same functions, and the focus hook is filled only while it is empty.
void InstallMessageWindowHooks() {
    TheBoardHooks().newMessage = NewMessageWindow;
    TheBoardHooks().firstReply = FirstReply;
    auto& loseFocus = CGumpManager::Hooks().loseFocus[static_cast<std::size_t>(LoseFocusKind::BBMsg)];
    if (!loseFocus)
        loseFocus = [](CGump& gump) {
            // The caret is painted into the frame and stays there until the body is drawn again,
            // so losing the focus has to cause a redraw.
            if (auto* window = dynamic_cast<CBBMsgGump*>(&gump)) window->RedrawBody();
        };
}

// Walks the whole gump list, so one message open in several windows gives several entries. Windows
// being written carry serial 0 and would be found under that number.
std::vector<CBBMsgGump*> FindMessageGumps(std::uint32_t message) {
    std::vector<CBBMsgGump*> windows;
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
        if (g->IsBBMsgGump())
            if (auto* window = dynamic_cast<CBBMsgGump*>(g);
                window != nullptr && window->m_message == message)
                windows.push_back(window);
    return windows;
}

// Texts are cut to their field limits before anything is measured or drawn. The body is empty
// here: a reader's lines arrive later through AppendBodyLine, and the caller then has to ask for a
// redraw.
CBBMsgGump::CBBMsgGump(std::uint32_t message, std::uint32_t board, std::uint32_t replyTo,
                       std::string_view author, std::string_view subject, std::string_view time,
                       bool editable)
    : CGump(0, 0, nullptr, nullptr, 2, 0, 0),
      m_message(message),
      m_board(board),
      m_editable(editable),
      m_replyTo(replyTo),
      m_author(Cut(author, kMessageAuthorMax)),
      m_subject(Cut(subject, kMessageSubjectMax)),
      m_time(Cut(time, kMessageTimeMax)) {
    m_debugName = "bbmsg gump";
    InstallMessageWindowHooks();
    std::int32_t w = 0, h = 0, baseline = 0;
    FontManager::CalcInfo(kTextFont, "Aq", w, h, baseline);
    // At least 1, because VisibleRows and RedrawBody step by this height and HandleLButtonDown
    // divides by it; zero would loop forever or divide by zero.
    m_lineHeight = std::max(h, 1);
    m_width = std::max(ArtWidth(kMessageArt), 1);
    m_height = kStartHeight;
    const std::int32_t grip = ArtHeight(kGripArt);
    const std::int32_t bottom = m_height - grip;
    // Build works this out again, but the thumb created below already needs it as its lower limit.
    // With a grip 10 pixels high it is 300 - 10 - 50 = 240.
    m_body.bottom = bottom - 50;

    if (m_editable) {
        std::int32_t lw = 0, lh = 0, lb = 0;
        FontManager::CalcInfo(kLabelFont, "Subject:", lw, lh, lb);
        // The entry starts 4 pixels after the label and ends at column 241. A label 50 wide gives
        // x = 84 and a width of 157; a very wide label still leaves a width of 1.
        const std::int32_t x = 30 + lw + 4;
        m_subjectEntry = CreateGump<CInputControlGump>(this, x, 76, 0, std::max(241 - x, 1), 16, 0, 60,
                                                       kTextFont, kEntryHue, true, false, false);
        // The entry gets 60 characters at most, though m_subject may hold 79, so a long subject is
        // shortened once more when it is written.
        m_subjectEntry->m_text = m_subject.substr(0, 60);
        // The same key code moves the caret to the end of the line in this window's HandleKey.
        m_subjectEntry->HandleKey(0xE023);
    }
    m_thumb = CreateGump<CThumbGump>(this, 254, 120, true, m_body.bottom, 0, kThumbArt);
    m_thumb->SetPosition(0, 1);
    auto* gripButton = CreateGump<CButtonGump>(
        this, 139, bottom - 3, 0, ButtonKind::Push, 0,
        [](CButtonGump& b) {
            // The callback captures nothing and finds the window through the button's parent, so
            // no pointer to the window is stored in it.
            if (auto* self = dynamic_cast<CBBMsgGump*>(b.m_parent)) self->OpenResizeGump();
        },
        kGripArt, kGripArt);
    gripButton->m_artHover = kGripHoverArt;
    CreateGump<CButtonGump>(
        this, 246, 106, 0, ButtonKind::AutoRepeat, 0,
        [](CButtonGump& b) {
            if (auto* self = dynamic_cast<CBBMsgGump*>(b.m_parent)) self->ScrollUp();
        },
        kUpArt, kUpArt);
    CreateGump<CButtonGump>(
        this, 246, bottom - 52, 0, ButtonKind::AutoRepeat, 0,
        [](CButtonGump& b) {
            if (auto* self = dynamic_cast<CBBMsgGump*>(b.m_parent)) self->ScrollDown();
        },
        kDownArt, kDownArt);
    // Makes a push button whose press calls a member function of this window. Only the member
    // pointer is captured; the object is again looked up through the parent.
    const auto button = [this](std::int32_t x, std::int32_t y, std::int32_t art,
                               void (CBBMsgGump::*action)()) {
        auto* b = CreateGump<CButtonGump>(
            this, x, y, 0, ButtonKind::Push, 0,
            [action](CButtonGump& pressed) {
                if (auto* self = dynamic_cast<CBBMsgGump*>(pressed.m_parent)) (self->*action)();
            },
            art, art);
        b->m_pixelHitTest = false;
        return b;
    };
    if (m_editable) {
        m_replyButton = button(37, bottom - 24, kPostArt, &CBBMsgGump::OnPostMessage);
    } else {
        m_replyButton = button(37, bottom - 24, kReplyArt, &CBBMsgGump::OnReply);
        // The remove button needs the board's window to be open, since the message's line, and
        // with it the thread mark, is read from there. The author must also equal the player's
        // name and the line's m_thread must be -1.
        const CBBGump* open = FindBoardGump(m_board);
        const CBBLineGump* line = open != nullptr ? open->FindLine(m_message) : nullptr;
        if (!m_author.empty() && m_author == Config().playerName && line != nullptr && line->m_thread == -1)
            m_removeButton = button(235, bottom - 24, kRemoveArt, &CBBMsgGump::OnRemove);
    }
    // Comes after the metrics, texts and width are set, as the drawing reads all of them.
    Build(m_height);
    if (m_subjectEntry != nullptr) CGumpManager::SetFocus(m_subjectEntry);
}

void CBBMsgGump::Build(std::int32_t height) {
    m_height = std::clamp(height, 1, 0xFFFF);
    m_pitch = m_width;
    m_body.bottom = m_height - ArtHeight(kGripArt) - 50;
    for (std::size_t f = 0; f < 2; ++f)
        m_frames[f] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(m_width),
                                                   static_cast<std::uint16_t>(m_height));
    // The background must come first, because RedrawBody starts by copying it.
    DrawBackground();
    RedrawBody();
}

// Draws what scrolling and typing never change into frame 1, so a redraw of the body need not tile
// the scroll again.
void CBBMsgGump::DrawBackground() {
    PixelBlock& frame = *m_frames[1];
    const std::int32_t grip = ArtHeight(kGripArt);
    DrawTiledScroll(kMessageArt, frame, 0, {0, 0, m_width, m_height});
    if (m_editable)
        DrawGumpArt(SpanCopyNonZero, kWritingArt, 97, 12, frame.Pixels(), frame.width, frame.height);
    DrawGumpArt(SpanCopyNonZero, kSeparatorArt, 30, 34, frame.Pixels(), frame.width, frame.height);
    DrawGumpArt(SpanCopyNonZero, kSeparatorArt, 30, m_height - grip - 48, frame.Pixels(), frame.width,
                frame.height);
    // The rule is tiled from 30 and clipped at 245. Art 50 wide is drawn at 30, 80, 130, 180 and
    // 230, the last piece being cut. Art of width 0 would never advance x, so the loop is then
    // skipped.
    const std::int32_t ruleWidth = ArtWidth(kRuleArt);
    const ClipRect rule{30, 0, kTextRight, m_height};
    for (std::int32_t x = 30; ruleWidth > 0 && x < kTextRight; x += ruleWidth)
        DrawGumpArtClipped(SpanCopyNonZero, kRuleArt, rule, x, 110, frame.Pixels(), frame.width,
                           frame.height);
    const SpanTarget target(plat::Surface16{frame.width, frame.height, frame.width, frame.Pixels()});
    const ClipRect clip{0, 0, kTextRight, m_height};
    // Draws a label and, 4 pixels after it, its value. The value's top lies 6 pixels lower because
    // it uses another font: "Author:" starts at 40 and the name at 46.
    const auto header = [&](const char* label, std::int32_t y, const std::string* value) {
        FontManager::DrawStringBufEllips(30, Baseline(kLabelFont, label, y), kLabelFont, kLabelHue, label,
                                         target, clip);
        if (value == nullptr) return;
        std::int32_t lw = 0, lh = 0, lb = 0;
        FontManager::CalcInfo(kLabelFont, label, lw, lh, lb);
        FontManager::DrawStringBufEllips(30 + lw + 4, Baseline(kTextFont, *value, y + 6), kTextFont, kTextHue,
                                         value->c_str(), target, clip);
    };
    header("Author:", 40, &m_author);
    header("Time:", 56, &m_time);
    // While writing, only the label is drawn, since the subject entry occupies the place of the
    // value.
    header("Subject:", 72, m_editable ? nullptr : &m_subject);
}

// Only stores the line; neither the frame nor the thumb changes until they are updated separately.
void CBBMsgGump::AppendBodyLine(std::string_view text) {
    if (m_lines.size() >= kMessageLinesMax) return;
    m_lines.push_back(Cut(text, kMessageLineMax));
}

// Counts rows with the same strict test RedrawBody uses, and the two must stay alike. With top
// 120, bottom 240 and a line height of 15 the answer is 7, not 8, because a row ending exactly at
// the bottom does not count. The minimum of 1 keeps BelowBody false for the first shown line.
std::int32_t CBBMsgGump::VisibleRows() const {
    std::int32_t rows = 0;
    for (std::int32_t y = m_body.top; y + m_lineHeight < m_body.bottom; y += m_lineHeight) ++rows;
    return std::max(rows, 1);
}

void CBBMsgGump::RedrawBody() {
    if (m_frames.size() < 2 || !m_frames[0] || !m_frames[1]) return;
    ++m_redraws;
    PixelBlock& frame = *m_frames[0];
    // Copying the background removes the former text and caret in one go.
    frame.pixels = m_frames[1]->pixels;
    const SpanTarget target(plat::Surface16{frame.width, frame.height, frame.width, frame.Pixels()});
    // In a very short window the bottom can lie above the top; the clip then becomes empty instead
    // of inverted.
    const ClipRect clip{m_body.left, m_body.top, m_body.right, std::max(m_body.bottom, m_body.top)};
    const auto count = static_cast<std::int32_t>(m_lines.size());
    // False while the subject entry has the focus, so the body shows no caret during typing there.
    const bool caret = m_editable && CGumpManager::focusGump == this;
    std::int32_t y = m_body.top;
    // Runs one row past the last line, so that the caret can be shown where the next line would
    // begin.
    for (std::int32_t i = std::max(m_firstShown, 0); y + m_lineHeight < m_body.bottom && i <= count; ++i) {
        const std::string& line = i < count ? m_lines[static_cast<std::size_t>(i)] : std::string();
        // Measured from "Aq" and not from the line itself, which keeps rows evenly spaced and
        // gives empty lines a baseline too.
        const std::int32_t baseline = Baseline(kTextFont, "Aq", y);
        if (i < count)
            FontManager::DrawStringBufEllips(30, baseline, kTextFont, kTextHue, line.c_str(), target, clip);
        if (caret && i == m_caretLine) {
            // The column is clamped again because a redraw can come from outside HandleKey, where
            // nothing has fitted it to the line.
            const std::int32_t column = std::clamp(m_caretColumn, 0, static_cast<std::int32_t>(line.size()));
            const std::int32_t x = 30 + FontManager::GetStringWidthN(kTextFont, column, line.c_str());
            FontManager::DrawString(x, baseline + 4, kTextFont, kEntryHue, "_", target, clip);
        }
        y += m_lineHeight;
    }
}

void CBBMsgGump::PlaceThumb() {
    m_thumb->SetPosition(m_firstShown, static_cast<std::int32_t>(m_lines.size()));
}

// The entry holds the current text while writing; m_subject keeps the one the window was opened
// with.
std::string CBBMsgGump::SubjectText() const {
    return m_subjectEntry != nullptr ? m_subjectEntry->m_text : m_subject;
}

// Sends the subject and lines as they stand and closes the window, even when there was no
// connection to send on. The delete has to stay last, as it ends this object.
void CBBMsgGump::OnPostMessage() {
    SendPacket(BuildBulletinBoardPostPacket(5, m_board, m_replyTo, SubjectText(), m_lines));
    DeleteGump(this);
}

// Looks the message up by serial at the time of the press, takes the container it lies in and
// needs that board's window to be open. If any of these is gone, it logs a warning and does
// nothing.
void CBBMsgGump::OnReply() {
    CObj* message = CObjectManager::FindObj(m_message);
    CObj* holder = message != nullptr ? message->Parent() : nullptr;
    CBBGump* board =
        holder != nullptr && AsContainer(holder) != nullptr ? FindBoardGump(holder->Serial()) : nullptr;
    if (board == nullptr) {
        QZReport::warning("CBBMsgGump::OnReply: message 0x%08X is on no open board.\n", m_message);
        return;
    }
    // Replies to a reply join the same thread.
    board->NewMessage(m_replyTo != 0 ? m_replyTo : m_message, "RE: " + m_subject);
}

// Needs the message's holder but no open board window. The request goes out with the holder's
// serial, and this window stays open.
void CBBMsgGump::OnRemove() {
    CObj* message = CObjectManager::FindObj(m_message);
    CObj* holder = message != nullptr ? message->Parent() : nullptr;
    if (holder == nullptr) {
        QZReport::warning("CBBMsgGump::OnRemove: message 0x%08X is on no board.\n", m_message);
        return;
    }
    SendPacket(BuildBulletinBoardRequestPacket(6, holder->Serial(), m_message));
}

// Clearing the pointer makes a second call harmless; otherwise the same button would be deleted
// twice.
void CBBMsgGump::DropRemoveButton() {
    if (m_removeButton == nullptr) return;
    DeleteGump(m_removeButton);
    m_removeButton = nullptr;
}

void CBBMsgGump::ScrollUp() {
    if (m_lines.empty() || m_firstShown <= 0) return;
    --m_firstShown;
    RedrawBody();
    PlaceThumb();
}

// Scrolls until the last line stands at the top: with 10 lines m_firstShown stops at 9, even if
// all of them would fit.
void CBBMsgGump::ScrollDown() {
    if (m_lines.empty() || m_firstShown + 1 >= static_cast<std::int32_t>(m_lines.size())) return;
    ++m_firstShown;
    RedrawBody();
    PlaceThumb();
}

void CBBMsgGump::HandleScroll(std::int32_t position, std::int32_t range, CGump*) {
    const auto count = static_cast<std::int64_t>(m_lines.size());
    if (count == 0 || range < 1) return;
    m_firstShown = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::int64_t{position} * count / range, 0, count - 1));
    RedrawBody();
}

void CBBMsgGump::OpenResizeGump() {
    OpenScrollResizeGump(*this, kMessageMinHeight);
}

// Moves the children that stand in the lower half and leaves the upper ones. From 300 to 360,
// everything below y = 150 goes down by 60, while the up arrow at 106 stays; the thumb only gets a
// longer track. The children must be moved before Build, which overwrites the old height used
// here.
void CBBMsgGump::Resize(std::int32_t, std::int32_t height, std::int32_t) {
    // Same limits as in Build, so the children move by exactly the difference that is built.
    height = std::clamp(height, 1, 0xFFFF);
    const std::int32_t dh = height - m_height;
    const std::int32_t half = m_height / 2;
    for (CGump* child = m_firstChild; child != nullptr; child = child->m_next) {
        if (child->IsThumbGump()) {
            static_cast<CThumbGump*>(child)->m_maxY += dh;
            continue;
        }
        if (child->m_y > half) child->m_y += dh;
    }
    Build(height);
}

bool CBBMsgGump::HitTest(std::int32_t x, std::int32_t y) {
    return x >= 0 && y >= 0 && x < m_width && y < m_height;
}

// Every press prepares a drag; a press inside the body of an editable window also takes the focus
// and sets the caret.
void CBBMsgGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    BringToFront(false);
    m_mouseDown = true;
    m_dragAnchorX = x;
    m_dragAnchorY = y;
    if (!m_editable || x < m_body.left || x >= m_body.right || y < m_body.top || y >= m_body.bottom) return;
    CGumpManager::SetFocus(this);
    const auto count = static_cast<std::int32_t>(m_lines.size());
    m_caretLine = std::min(m_firstShown + (y - m_body.top) / m_lineHeight, count);
    m_caretColumn = m_caretLine < count
                        ? FontManager::GetFitLength(
                              kTextFont, m_lines[static_cast<std::size_t>(m_caretLine)].c_str(), x - 30)
                        : 0;
    RedrawBody();
}

void CBBMsgGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    m_mouseDown = false;
    MouseManager::SetCapture(nullptr);
}

// The capture is given up while the window still exists, and only then is it deleted.
void CBBMsgGump::HandleRButtonUp(std::int32_t, std::int32_t) {
    MouseManager::SetCapture(nullptr);
    DeleteGump(this);
}

void CBBMsgGump::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    if (m_mouseDown) Move(x - m_dragAnchorX, y - m_dragAnchorY, true);
}

// Cuts line k where it is too long and puts the remainder in front of the next line, which may
// then be too long itself, until a line fits.
bool CBBMsgGump::Rewrap(std::size_t k) {
    // Each step moves text one line down, so the walk ends within the line limit.
    while (k < m_lines.size()) {
        const std::optional<Cut2> cut = BreakOf(m_lines[k], kMessageWrapWidth);
        if (!cut) return false;
        const bool last = k + 1 == m_lines.size();
        // With 79 lines there is no room for another, so the end of the last line is dropped. The
        // answer tells InsertChar whether that happened on the caret's line.
        if (last && m_lines.size() >= kMessageWrittenLinesMax) {
            m_lines[k].resize(cut->keep);
            return static_cast<std::int32_t>(k) == m_caretLine;
        }
        if (last) m_lines.emplace_back();
        std::string rest = m_lines[k].substr(cut->rest) + m_lines[k + 1];
        m_lines[k].resize(cut->keep);
        m_lines[k + 1] = std::move(rest);
        // Takes the caret along when it stood in the moved part. Column 12 with keep 10 and rest
        // 11 becomes column 1 of the next line; column 10, before the swallowed space, becomes 0.
        // The next pass may carry it further down.
        if (static_cast<std::int32_t>(k) == m_caretLine &&
            m_caretColumn >= static_cast<std::int32_t>(cut->keep)) {
            m_caretLine = static_cast<std::int32_t>(k) + 1;
            m_caretColumn = std::max(m_caretColumn - static_cast<std::int32_t>(cut->rest), 0);
            if (BelowBody(m_caretLine)) ++m_firstShown;
        }
        ++k;
    }
    return false;
}

// Inserts at the caret and wraps from that line on. HandleKey has checked the character and does
// the redraw.
void CBBMsgGump::InsertChar(char c) {
    auto line = static_cast<std::size_t>(m_caretLine);
    // The caret may stand one row past the text; the line is created only when something is typed
    // there.
    if (line >= m_lines.size()) {
        if (m_lines.size() >= kMessageWrittenLinesMax) return;
        m_lines.emplace_back();
        line = m_lines.size() - 1;
        m_caretLine = static_cast<std::int32_t>(line);
        m_caretColumn = 0;
    }
    // A full line takes nothing more: its buffer holds 79 characters.
    if (m_lines[line].size() >= kMessageLineMax) return;
    const auto column = static_cast<std::size_t>(
        std::clamp(m_caretColumn, 0, static_cast<std::int32_t>(m_lines[line].size())));
    m_lines[line].insert(column, 1, c);
    m_caretColumn = static_cast<std::int32_t>(column) + 1;
    // When the wrap dropped the end of this line, the caret goes back by one, since the text did
    // not grow by the typed character.
    if (Rewrap(line)) m_caretColumn = std::max(m_caretColumn - 1, 0);
}

// Splits the line at the caret, or adds an empty line when the caret is past the text. The caret
// then goes to the start of the following row, scrolling by one if that row is out of view.
void CBBMsgGump::Enter() {
    if (m_lines.size() >= kMessageWrittenLinesMax) return;
    auto line = static_cast<std::size_t>(m_caretLine);
    if (line >= m_lines.size()) {
        m_lines.emplace_back();
    } else {
        const auto column =
            std::min(static_cast<std::size_t>(std::max(m_caretColumn, 0)), m_lines[line].size());
        // The tail is copied into the new line before the old line is shortened; the other way
        // round it would be lost.
        m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(line) + 1, m_lines[line].substr(column));
        m_lines[line].resize(column);
    }
    ++m_caretLine;
    m_caretColumn = 0;
    if (BelowBody(m_caretLine)) ++m_firstShown;
    PlaceThumb();
}

// Deletes within a line, or joins the line to the one above when the caret is at column 0.
// HandleKey has already held the caret line to 0..count, which keeps the index of the line above
// valid.
void CBBMsgGump::Backspace() {
    const auto line = static_cast<std::size_t>(m_caretLine);
    if (m_caretColumn > 0 && line < m_lines.size()) {
        m_lines[line].erase(static_cast<std::size_t>(m_caretColumn) - 1, 1);
        --m_caretColumn;
        return;
    }
    if (m_caretLine == 0) {
        // A single empty line is removed, so the text has no lines at all again and a post would
        // carry none.
        if (m_lines.size() == 1 && m_lines[0].empty()) m_lines.clear();
        return;
    }
    const std::size_t above = line - 1;
    const auto former = static_cast<std::int32_t>(m_lines[above].size());
    if (line < m_lines.size()) {
        // The join is made apart and cut back into two lines when too wide or too long.
        std::string joined = m_lines[above] + m_lines[line];
        // A joined line may be up to 215 wide, but once it is wider it is cut at 213. The line
        // count then stays the same and only the break moves.
        if (TextWidth(kTextFont, joined) > kMessageBodyWidth || joined.size() > kMessageLineMax) {
            const std::optional<Cut2> cut = BreakOf(joined, kMessageWrapWidth);
            // Should no break be found, the line is cut at 79 characters and nothing is skipped.
            const std::size_t keep = cut ? cut->keep : std::min(joined.size(), kMessageLineMax);
            const std::size_t rest = cut ? cut->rest : keep;
            m_lines[line] = joined.substr(rest);
            joined.resize(keep);
            m_lines[above] = std::move(joined);
            if (m_lines[line].size() > kMessageLineMax) m_lines[line].resize(kMessageLineMax);
        } else {
            m_lines[above] = std::move(joined);
            m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(line));
        }
    }
    m_caretLine = static_cast<std::int32_t>(above);
    // The caret lands where the two lines met. If the line above was cut shorter than that,
    // HandleKey's final clamp brings it back.
    m_caretColumn = former;
}

// Handles a key in three steps: bring the caret line into range, act, then clamp the column and
// redraw. Read-only windows ignore keys.
void CBBMsgGump::HandleKey(std::int32_t key) {
    if (!m_editable) return;
    const auto count = static_cast<std::int32_t>(m_lines.size());
    // `count` itself is allowed and means the empty row after the last line. It is read before any
    // edit, so only the movement keys may rely on it.
    m_caretLine = std::clamp(m_caretLine, 0, count);
    const auto lineLength = [this](std::int32_t l) {
        return l >= 0 && l < static_cast<std::int32_t>(m_lines.size())
                   ? static_cast<std::int32_t>(m_lines[static_cast<std::size_t>(l)].size())
                   : 0;
    };
    switch (key) {
        case 13:
            Enter();
            break;
        case 8:
            Backspace();
            break;
        case 0xE021:
            m_caretLine = 0;
            break;
        case 0xE022:
            m_caretLine = std::max(count - 1, 0);
            break;
        case 0xE023:
            m_caretColumn = lineLength(m_caretLine);
            break;
        case 0xE024:
            m_caretColumn = 0;
            break;
        case 0xE025:
            if (m_caretColumn > 0) {
                --m_caretColumn;
            } else if (m_caretLine > 0) {
                --m_caretLine;
                m_caretColumn = lineLength(m_caretLine);
            }
            break;
        case 0xE026:
            if (m_caretLine > 0) {
                --m_caretLine;
                if (m_caretLine < m_firstShown) m_firstShown = m_caretLine;
            }
            break;
        case 0xE027:
            // Steps over the end of a line only if the next row is in view; unlike the downward
            // key, this one does not scroll.
            if (m_caretColumn < lineLength(m_caretLine)) {
                ++m_caretColumn;
            } else if (m_caretLine < count && !BelowBody(m_caretLine + 1)) {
                ++m_caretLine;
                m_caretColumn = 0;
            }
            break;
        case 0xE028:
            if (m_caretLine < count) {
                ++m_caretLine;
                if (BelowBody(m_caretLine)) ++m_firstShown;
                if (m_caretLine == count) m_caretColumn = 0;
            }
            break;
        default:
            // Codes outside 1..255 and characters the font lacks leave at once, without a redraw.
            if (key < 1 || key > 255 || !FontManager::IsValidChar(kTextFont, key)) return;
            InsertChar(static_cast<char>(key));
            break;
    }
    // Vertical moves keep the column, so it is fitted here for all keys: column 20 on a line of 5
    // characters becomes 5.
    m_caretColumn = std::clamp(m_caretColumn, 0, lineLength(m_caretLine));
    RedrawBody();
}
