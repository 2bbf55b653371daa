/*
 * Builds a bulletin board window and its message rows, and turns clicks, drags and scrolling into
 * row moves, thread toggles and message requests. The window keeps its rows in one vector, a
 * thread's first message followed by its replies, and scrolls by changing the rows' y rather than
 * drawing a list. Whatever changes those positions must then recompute visibility, because folded
 * replies keep a y that can coincide with a later row's. A row handles its own mouse input and
 * passes the result to its parent board. A double click goes out through the pending request,
 * which all boards share, so a second one is dropped while the first is pending.
 */
#include "shared/base/gumps/BBGump.h"

#include <algorithm>
#include <memory>

#include "platform/Clock.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/gumps/ItemWindows.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/WindowReplyPackets.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/GumpBlit.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/objects.h"

namespace {
constexpr std::int32_t kNameFont = 2, kLineFont = 9;
constexpr std::uint16_t kHue = 902;
constexpr std::int32_t kReplyIndent = 20;
// A release this close to a line's left edge toggles its thread.
constexpr std::int32_t kIconReach = 22;

std::int32_t ArtWidth(std::int32_t art) {
    std::int32_t w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    return w;
}

// Without a current connection nothing is sent and nothing is reported to the caller.
void SendRequest(std::uint32_t board, std::uint32_t message) {
    if (const std::shared_ptr<CClientSock>& socket = Connections::CurrentConnection())
        socket->Send(BuildBulletinBoardRequestPacket(kBoardMessageRequest, board, message));
}
}  // namespace

// A function-local static gives one request for the whole program, built on first use. Callers get
// a reference, so assigning through it changes what every board sees.
BoardRequest& PendingBoardRequest() {
    static BoardRequest request;
    return request;
}

// Both hooks are null until installed, so callers here test them before the call.
BoardHooks& TheBoardHooks() {
    static BoardHooks hooks;
    return hooks;
}

CBBGump* FindBoardGump(std::uint32_t board) {
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next) {
        // The virtual test skips other kinds of window before the dynamic_cast is tried.
        if (!g->IsBBGump()) continue;
        auto* window = dynamic_cast<CBBGump*>(g);
        if (window != nullptr && window->m_board == board) return window;
    }
    return nullptr;
}

// ---- the board ------------------------------------------------------------------------------

CBBGump::CBBGump(std::uint32_t board, std::string_view name)
    : CGump(0, 0, nullptr, nullptr, 1, 0, 0), m_board(board) {
    m_debugName = "bulletinboard gump";
    std::int32_t w = 0, h = 0;
    GetGumpArtSize(kBoardArt, w, h);
    // A size of at least 1 by 1 keeps the frame from being empty when the art reports no size.
    m_width = std::max(w, 1);
    m_height = std::max(h, 1);
    m_pitch = m_width;
    m_x = (CGumpManager::WindowWidth() - m_width) / 2;
    m_y = (CGumpManager::WindowHeight() - m_height) / 2;
    m_frames[0] = std::make_unique<PixelBlock>(GumpArtBlock(kBoardArt, m_width, m_height, SpanCopyNonZero));
    PixelBlock& frame = *m_frames[0];
    const SpanTarget target(plat::Surface16{frame.width, frame.height, frame.width, frame.Pixels()});
    // The name is cut at its first zero byte and copied, because a string_view need not be
    // terminated and the font calls take a C string.
    const std::string text(name.substr(0, name.find('\0')));
    // The name is centred on the point (240, 47) of the board art: a text 100 wide and 12 high
    // with baseline 10 is drawn at x = 240 - 50 = 190, y = 47 - 6 + 10 = 51. If it cannot be
    // measured, the board has no title.
    std::int32_t tw = 0, th = 0, baseline = 0;
    if (FontManager::CalcInfo(kNameFont, text.c_str(), tw, th, baseline))
        FontManager::DrawString(240 - tw / 2, 47 - th / 2 + baseline, kNameFont, kHue, text.c_str(), target,
                                target.Bounds());

    m_thumb = CreateGump<CThumbGump>(this, 356, 162, true, 316, 0, kBoardThumbArt);
    // Position 0 of range 1 is what PlaceThumb also gives for an empty list.
    m_thumb->SetPosition(0, 1);
    // The button callbacks capture nothing and find the board through the button's parent; if that
    // is not a board, the click does nothing.
    CreateGump<CButtonGump>(this, 21, 171, 92, 250, 0, ButtonKind::Push, 0, [](CButtonGump& b) {
        if (auto* self = dynamic_cast<CBBGump*>(b.m_parent)) self->OnPost();
    });
    m_scrollUp =
        CreateGump<CButtonGump>(this, 356, 144, 374, 156, 0, ButtonKind::AutoRepeat, 0, [](CButtonGump& b) {
            if (auto* self = dynamic_cast<CBBGump*>(b.m_parent)) self->ScrollUp();
        });
    m_scrollDown =
        CreateGump<CButtonGump>(this, 356, 320, 374, 334, 0, ButtonKind::AutoRepeat, 0, [](CButtonGump& b) {
            if (auto* self = dynamic_cast<CBBGump*>(b.m_parent)) self->ScrollDown();
        });
    // The number is stored in the board's object as well, when that object exists and is a
    // container. The destructor undoes both steps.
    m_ref = RegisterItemWindow(*this);
    if (CContainerObj* box = AsContainer(CObjectManager::FindObj(m_board))) box->m_containerGump = m_ref;
}

CBBGump::~CBBGump() {
    // From here on RemoveMessageLine returns at once, so nothing can edit the list while it is
    // being torn down.
    m_closing = true;
    // The lines go before the window's own part does, so that none of them reaches back into it.
    const std::vector<CBBLineGump*> lines = std::move(m_lines);
    m_lines.clear();
    m_firstShown = nullptr;
    for (CBBLineGump* line : lines) DeleteGump(line);
    if (CContainerObj* box = AsContainer(CObjectManager::FindObj(m_board))) {
        box->ReleaseContents();
        // The object may by now name another window, and that link must stay.
        if (box->m_containerGump == m_ref) box->m_containerGump = 0;
    }
    ForgetItemWindow(m_ref);
    // A request of this board that was never answered must not block the next board.
    if (PendingBoardRequest().board == m_board) PendingBoardRequest() = BoardRequest{};
}

// Answers m_lines.size() for a line that is not in the list; callers that may pass such a line
// must test for it.
std::size_t CBBGump::IndexOf(const CBBLineGump* line) const {
    const auto it = std::find(m_lines.begin(), m_lines.end(), line);
    return static_cast<std::size_t>(it - m_lines.begin());
}

CBBLineGump* CBBGump::FindLine(std::uint32_t message) const {
    for (CBBLineGump* line : m_lines)
        if (line->m_message == message) return line;
    return nullptr;
}

// A reply is listed while its first message has a row and that row's thread is open. A reply whose
// message has no row is therefore not listed, and stays hidden.
bool CBBGump::IsListed(const CBBLineGump& line) const {
    if (line.m_replyTo == 0) return true;
    const CBBLineGump* first = FindLine(line.m_replyTo);
    return first != nullptr && first->m_thread == 1;
}

std::vector<CBBLineGump*> CBBGump::ListedLines() const {
    std::vector<CBBLineGump*> listed;
    for (CBBLineGump* line : m_lines)
        if (IsListed(*line)) listed.push_back(line);
    return listed;
}

// A row is shown when it is listed and lies wholly inside the list area; there is no partial row.
// With the area from 159 to 324, nine rows of 18 fit: the ninth ends at 321, a tenth would end at
// 339. HitTest reads the same flag, so hidden rows take no clicks.
void CBBGump::ApplyVisibility() {
    for (CBBLineGump* line : m_lines) {
        const bool inList = line->m_y >= m_list.top && line->m_y + kBoardLineHeight <= m_list.bottom;
        line->m_visible = inList && IsListed(*line) ? 1 : 0;
    }
}

// The thumb counts listed rows, not all rows: with five listed and the third at the top it is set
// to 2 of 4. If the first shown row is not listed, index 0 is used.
void CBBGump::PlaceThumb() {
    const std::vector<CBBLineGump*> listed = ListedLines();
    const auto at = std::find(listed.begin(), listed.end(), m_firstShown);
    const auto index = at == listed.end() ? 0 : static_cast<std::int32_t>(at - listed.begin());
    // At least 2, so that the range passed on is never below 1.
    const auto count = std::max<std::int32_t>(static_cast<std::int32_t>(listed.size()), 2);
    m_thumb->SetPosition(index, count - 1);
}

// Moves the rows from index `from` to the end, folded ones included, and leaves visibility stale;
// the caller runs ApplyVisibility when its moves are done.
void CBBGump::MoveLines(std::size_t from, std::int32_t dy) {
    for (std::size_t i = from; i < m_lines.size(); ++i) m_lines[i]->m_y += dy;
}

std::int32_t CBBGump::AddMessageLine(std::uint32_t message, std::uint32_t replyTo, std::string_view author,
                                     std::string_view subject, std::string_view time) {
    ++m_lineCount;
    const bool reply = replyTo != 0;
    const std::int32_t x = reply ? m_list.left + kReplyIndent : m_list.left;
    // Both widths end at the same right edge: a reply starts 20 further right and is 20 narrower,
    // for example 226 instead of 246 in a list from 109 to 354.
    const std::int32_t width = reply ? m_list.right - m_list.left - 19 : m_list.right - m_list.left + 1;
    auto* line = CreateGump<CBBLineGump>(this, x, 0, width, message, replyTo, author, subject, time);
    if (m_firstShown == nullptr) m_firstShown = line;
    // Looked up before the new row enters m_lines, so the row cannot find itself.
    CBBLineGump* first = reply ? FindLine(replyTo) : nullptr;
    if (first == nullptr) {
        // A thread's first message, or a reply whose message has no line: at the end.
        line->m_y = m_lines.empty() ? m_list.top : m_lines.back()->m_y + kBoardLineHeight;
        m_lines.push_back(line);
    } else {
        // The first reply turns a plain message into a folded thread, which gives it an icon, and
        // the hook learns of it. Later replies find 0 or 1 here and skip this.
        if (first->m_thread == -1) {
            first->m_thread = 0;
            first->Redraw();
            if (TheBoardHooks().firstReply) TheBoardHooks().firstReply(first->m_message);
        }
        const bool shown = first->m_thread == 1;
        // Skips the replies already there, so a new one goes behind them and the thread stays one
        // unbroken run. ToggleThread counts replies by that run.
        std::size_t at = IndexOf(first) + 1;
        while (at < m_lines.size() && m_lines[at]->m_replyTo != 0) ++at;
        line->m_y = m_lines[at - 1]->m_y + kBoardLineHeight;
        m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at), line);
        // Room is made only in an open thread, starting after the inserted row. With an open
        // message at 159, its reply at 177 and the next thread at 195, the new reply takes 195 and
        // the next thread moves to 213. In a folded thread the later rows stay put until
        // ToggleThread opens it.
        if (shown) MoveLines(at + 1, kBoardLineHeight);
    }
    ApplyVisibility();
    return line->m_y + kBoardLineHeight;
}

void CBBGump::RemoveMessageLine(CBBLineGump* line) {
    if (m_closing || line == nullptr) return;
    const std::size_t index = IndexOf(line);
    // IndexOf answers the size for a row this board does not hold, so such a row is left alone.
    if (index >= m_lines.size()) return;
    if (line->m_replyTo != 0) {
        const bool another = std::any_of(m_lines.begin(), m_lines.end(), [&](const CBBLineGump* other) {
            return other != line && other->m_replyTo == line->m_replyTo;
        });
        CBBLineGump* first = FindLine(line->m_replyTo);
        // With its last reply going, the message loses its thread state and, through the redraw,
        // its icon.
        if (!another && first != nullptr) {
            first->m_thread = -1;
            first->Redraw();
        }
    }
    MoveLines(index + 1, -kBoardLineHeight);
    // The top row is leaving, so another has to take over: the next listed row if there is one,
    // otherwise the one before it by way of ScrollUp. This runs before the erase because ScrollUp
    // looks for the old top row among the listed ones.
    if (m_firstShown == line) {
        CBBLineGump* next = nullptr;
        for (std::size_t i = index + 1; i < m_lines.size() && next == nullptr; ++i)
            if (IsListed(*m_lines[i])) next = m_lines[i];
        if (next != nullptr) {
            m_firstShown = next;
        } else {
            bool previous = false;
            for (std::size_t i = 0; i < index && !previous; ++i) previous = IsListed(*m_lines[i]);
            if (previous)
                ScrollUp();
            else
                m_firstShown = nullptr;
        }
    }
    m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(IndexOf(line)));
    // ScrollUp changes nothing when the row is no longer listed, as after the last reply of a
    // thread was unlinked above. The pointer must not outlive the row deleted next.
    if (m_firstShown == line) m_firstShown = nullptr;
    DeleteGump(line);
    --m_lineCount;
    ApplyVisibility();
}

void CBBGump::NewMessage(std::uint32_t replyTo, std::string_view subject) {
    if (TheBoardHooks().newMessage) TheBoardHooks().newMessage(m_board, replyTo, subject);
}

void CBBGump::OnPost() {
    // Replying to 0 starts a new thread.
    NewMessage(0, {});
}

// Steps back by one listed row and moves all rows down 18, so the row that was just above the
// list's top lands on it. At the first listed row, or when the top row is not listed, nothing
// happens.
void CBBGump::ScrollUp() {
    const std::vector<CBBLineGump*> listed = ListedLines();
    const auto at = std::find(listed.begin(), listed.end(), m_firstShown);
    if (at == listed.end() || at == listed.begin()) return;
    m_firstShown = *(at - 1);
    MoveLines(0, kBoardLineHeight);
    ApplyVisibility();
    PlaceThumb();
}

void CBBGump::ScrollDown() {
    const std::vector<CBBLineGump*> listed = ListedLines();
    const auto at = std::find(listed.begin(), listed.end(), m_firstShown);
    if (at == listed.end() || at + 1 == listed.end()) return;
    m_firstShown = *(at + 1);
    MoveLines(0, -kBoardLineHeight);
    ApplyVisibility();
    PlaceThumb();
}

// Maps the thumb's position to a listed row and lays all rows out afresh, so the result does not
// depend on their earlier y values.
void CBBGump::HandleScroll(std::int32_t position, std::int32_t range, CGump*) {
    const std::vector<CBBLineGump*> listed = ListedLines();
    if (listed.empty() || range < 1) return;
    const auto n = static_cast<std::int64_t>(listed.size());
    // The product is taken in 64 bits so it cannot overflow, and the clamp catches the far end:
    // with 5 rows and range 4, position 2 gives 10 / 4 = 2, while position 4 gives 5 and is cut to
    // 4.
    std::int64_t index = std::clamp<std::int64_t>(std::int64_t{position} * n / range, 0, n - 1);
    m_firstShown = listed[static_cast<std::size_t>(index)];
    // Listed lines one below the other, the first shown at the list's top; a folded reply keeps
    // the place it would have, 18 pixels below the line before it.
    std::int32_t next = 0, folded = 0, offset = 0;
    // Rows are first laid out from 0, then shifted together. For an open thread A with reply a, a
    // folded B with reply b, and C, the places are A 0, a 18, B 36, b 54 and C 54. With B first
    // shown the offset is 159 - 36 = 123, which puts B at 159 and C at 177.
    for (CBBLineGump* line : m_lines) {
        if (IsListed(*line)) {
            line->m_y = folded = next;
            next += kBoardLineHeight;
        } else {
            folded += kBoardLineHeight;
            line->m_y = folded;
        }
        if (line == m_firstShown) offset = m_list.top - line->m_y;
    }
    MoveLines(0, offset);
    ApplyVisibility();
}

void CBBGump::ToggleThread(CBBLineGump& line, std::int32_t x, std::int32_t y) {
    if (line.m_thread == -1) return;
    std::int32_t bw = 0, bh = 0;
    GetGumpArtSize(kThreadBoxArt, bw, bh);
    // The point is relative to the row, whose icon is drawn at its top left corner.
    if (x < 0 || y < 0 || x >= bw || y >= bh) return;
    line.m_thread = line.m_thread == 0 ? 1 : 0;
    const std::size_t index = IndexOf(&line);
    std::size_t end = index + 1;
    while (end < m_lines.size() && m_lines[end]->m_replyTo != 0) ++end;
    const auto replies = static_cast<std::int32_t>(end - index - 1);
    // Opening pushes the rows after the thread down by the height of its replies, folding pulls
    // them back: three replies make 54 pixels. The replies themselves need no move, since they
    // already hold their places below the message.
    MoveLines(end, (line.m_thread == 1 ? 1 : -1) * kBoardLineHeight * replies);
    ApplyVisibility();
    line.Redraw();
    PlaceThumb();
}

void CBBGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    BringToFront(false);
    m_dragAnchorX = x;
    m_dragAnchorY = y;
    m_mouseDown = true;
}

void CBBGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    m_mouseDown = false;
    MouseManager::SetCapture(nullptr);
}

void CBBGump::HandleRButtonUp(std::int32_t, std::int32_t) {
    // Capture is released before the window goes, and nothing may use the window after the delete.
    MouseManager::SetCapture(nullptr);
    DeleteGump(this);
}

void CBBGump::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    // Passes on the distance from the pressed point.
    if (m_mouseDown) Move(x - m_dragAnchorX, y - m_dragAnchorY, true);
}

// ---- a line ---------------------------------------------------------------------------------

CBBLineGump::CBBLineGump(std::int32_t x, std::int32_t y, std::int32_t width, std::uint32_t message,
                         std::uint32_t replyTo, std::string_view author, std::string_view subject,
                         std::string_view time)
    : CGump(x, y, nullptr, nullptr, 1, std::max(width, 1), kBoardLineHeight),
      m_message(message),
      m_replyTo(replyTo),
      m_author(author.substr(0, author.find('\0'))),
      m_subject(subject.substr(0, subject.find('\0'))),
      m_time(time.substr(0, time.find('\0'))) {
    m_debugName = "bbline gump";
    m_pitch = m_width;
    // Redraw writes into this frame, so it has to exist first.
    m_frames[0] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(m_width),
                                               static_cast<std::uint16_t>(m_height));
    Redraw();
}

// Null when the row has no parent or the parent is not a board; the handlers check for it.
CBBGump* CBBLineGump::Board() const {
    return m_parent != nullptr && m_parent->IsBBGump() ? dynamic_cast<CBBGump*>(m_parent) : nullptr;
}

void CBBLineGump::Redraw() {
    PixelBlock& frame = *m_frames[0];
    // Clearing first removes the former icon, which would otherwise remain when a thread loses its
    // last reply.
    std::fill(frame.pixels.begin(), frame.pixels.end(), std::uint16_t{0});
    if (m_thread >= 0)
        DrawGumpArt(SpanCopyNonZero, m_thread == 0 ? kThreadFoldedArt : kThreadOpenArt, 0, 0, frame.Pixels(),
                    frame.width, frame.height);
    DrawGumpArt(SpanCopyNonZero, kBoardLineArt, 18, 0, frame.Pixels(), frame.width, frame.height);
    const std::string text = m_author + " - " + m_subject + " [" + m_time + "]";
    const SpanTarget target(plat::Surface16{frame.width, frame.height, frame.width, frame.Pixels()});
    std::int32_t tw = 0, th = 0, baseline = 0;
    if (!FontManager::CalcInfo(kLineFont, text.c_str(), tw, th, baseline)) return;
    // The text starts 6 pixels right of the line art, which itself starts at 18: art 14 wide gives
    // x = 38. If the text cannot be measured, the row keeps its art alone.
    FontManager::DrawStringBufEllips(24 + ArtWidth(kBoardLineArt), (m_height - th) / 2 + baseline, kLineFont,
                                     kHue, text.c_str(), target, target.Bounds());
}

bool CBBLineGump::HitTest(std::int32_t x, std::int32_t y) {
    return m_visible && x >= 0 && y >= 0 && x < m_width && y < m_height;
}

void CBBLineGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    if (CBBGump* board = Board()) board->BringToFront(false);
    m_dragAnchorX = x;
    m_dragAnchorY = y;
    m_mouseDown = true;
    // m_clickState is 0 when idle, 1 after a first press and 2 after a second one that came before
    // HandleMouseTick let the first expire. The request itself waits for the release.
    if (m_clickState == 1) {
        m_clickState = 2;
    } else {
        m_clickState = 1;
        m_pressTick = plat::tickMs();
    }
}

void CBBLineGump::HandleMouseTick() {
    if (m_clickState != 1) return;
    // Unsigned differences stay right across the wrap of the tick count.
    if (plat::tickMs() - m_pressTick <= MouseManager::GetDoubleClickTime()) return;
    // The double-click time has run out. If the button is still down this was a long press, and
    // m_held makes its release do nothing; if it is up, it was a single click, judged by where it
    // was pressed.
    m_clickState = 0;
    if (m_mouseDown) {
        m_held = true;
    } else if (CBBGump* board = Board()) {
        board->ToggleThread(*this, m_dragAnchorX, m_dragAnchorY);
    }
}

void CBBLineGump::HandleLButtonUp(std::int32_t x, std::int32_t y) {
    m_mouseDown = false;
    MouseManager::SetCapture(nullptr);
    if (m_held) {
        m_held = false;
        m_clickState = 0;
        return;
    }
    CBBGump* board = Board();
    if (m_clickState == 2) {
        m_clickState = 0;
        BoardRequest& request = PendingBoardRequest();
        // A double click is dropped while any board's request is pending. What is stored is the
        // message this one answers, not the message asked for.
        if (request.pending || board == nullptr) return;
        request = {true, board->m_board, m_replyTo};
        SendRequest(board->m_board, m_message);
    } else if (x < kIconReach && board != nullptr) {
        // Resetting the state keeps HandleMouseTick from toggling the thread a second time. It
        // also means that two quick clicks here toggle twice and do not request the message.
        m_clickState = 0;
        board->ToggleThread(*this, x, y);
    }
}

void CBBLineGump::HandleRButtonUp(std::int32_t x, std::int32_t y) {
    // The point is shifted from row to board coordinates. Closing the board deletes this row too,
    // so nothing of the row may be used after the call.
    if (CBBGump* board = Board()) board->HandleRButtonUp(x + m_x, y + m_y);
}

void CBBLineGump::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    if (!m_mouseDown) return;
    // Dragging a row drags the whole board; the row keeps its place in the list.
    if (CBBGump* board = Board()) board->Move(x - m_dragAnchorX, y - m_dragAnchorY, true);
}
