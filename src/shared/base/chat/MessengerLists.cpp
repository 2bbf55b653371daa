// The messenger's message and address lists and their rows.
#include "shared/base/chat/MessengerLists.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "platform/Event.h"

#include "shared/base/chat/HTMLGump.h"
#include "shared/base/chat/MessengerStore.h"
#include "shared/base/chat/StaffChat.h"
#include "shared/base/net/CGMSSock.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/ChatScrollBar.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/HTMLBox.h"
#include "shared/base/ui/HTMLDocument.h"

namespace {

// Scrolling lists that turn the messenger's stores into row gumps and turn clicks back into a
// selection. Each RebuildRows walks its store under MessengerLock, makes rows only for entries
// wholly in view, and copies their texts into cells; rows refer back to the store by index alone.
// A press on a row goes to its list, which changes the selection and redraws, so the selection
// decides what the next build shows. The edges set by SetBounds or Resize and the scroll offset
// place the rows, so they must be set before a build. SpareRows carries rows from one build to the
// next.
constexpr std::int32_t kFrameArt = 3500, kSideArt = 3503, kTopArt = 3501, kScrollBarArt = 252;
// kOpenMessage is the button id the message list sends to its window; kIndent sets the sender's
// name to the right of the column start, so messages stand in from their group header.
constexpr std::int32_t kEscape = 27, kOpenMessage = 49, kIndent = 30;
constexpr std::uint32_t kStatusStyle = 4, kHeadStyle = 36;
// Unread rows stand out in white, read ones are grey.
constexpr std::uint16_t kReadColour = 0x5294, kUnreadColour = 0x7FFF, kSelectedBackground = 0x2D6B;

std::int32_t ArtWidth(std::int32_t art) {
    // Both sizes start at 0 and negatives are cut off, so art without a usable size takes no room
    // in the layout.
    std::int32_t w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    return std::max(w, 0);
}
std::int32_t ArtHeight(std::int32_t art) {
    std::int32_t w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    return std::max(h, 0);
}

bool StaffChatConnected() {
    // The link may not have been made yet, so the pointer is tested before IsOpen is asked.
    const auto& link = GMSLink::Connection();
    return link && link->IsOpen();
}

bool ShiftOnly() {
    const auto& modifiers = HTMLBox::Hooks().modifiers;
    // Without a modifier hook no key counts as held, and a click is a plain one. Shift together
    // with Ctrl or Alt is also treated as plain.
    const std::uint8_t mods = modifiers ? modifiers() : 0;
    return (mods & plat::ModShift) != 0 && (mods & (plat::ModCtrl | plat::ModAlt)) == 0;
}

// The list a row lies in.
template <typename List>
List* ListOf(CGump& row) {
    // Gives null if the row has no parent or one of another type; the press handlers then do
    // nothing.
    return dynamic_cast<List*>(row.m_parent);
}

// The rows of the last build, shown again where a row of the same kind and width is wanted, so
// that a list of 500 rows is not deleted and made again whenever it scrolls or its selection
// moves; each is made over as a new row and its text laid out and drawn again. The ones left
// over are deleted at the end.
class SpareRows {
public:
    explicit SpareRows(MessengerListBase& list) : m_list(list) {
        // From the last row to the first: the first row built takes the first row shown before.
        for (auto it = list.m_rows.rbegin(); it != list.m_rows.rend(); ++it) {
            // The cast holds because RebuildRows puts only rows from Take, all of them
            // MessengerRowGump types, into m_rows.
            auto* row = static_cast<MessengerRowGump*>(*it);
            m_kinds[row->SpareKind()].push_back(row);
        }
        // The rows now belong to the spare lists, and the build starts with an empty m_rows; a
        // pointer left there could later be deleted twice.
        list.m_rows.clear();
    }
    ~SpareRows() {
        for (auto& kind : m_kinds)
            for (MessengerRowGump* row : kind) DeleteGump(row);
    }
    SpareRows(const SpareRows&) = delete;
    SpareRows& operator=(const SpareRows&) = delete;

    template <typename Row>
    Row* Take(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t index, bool selected) {
        // The kind picks the vector, which is what makes the static_cast to Row below correct: two
        // row types must not share a kSpareKind.
        std::vector<MessengerRowGump*>& spare = m_kinds[Row::kSpareKind];
        while (!spare.empty()) {
            auto* row = static_cast<Row*>(spare.back());
            spare.pop_back();
            // The constructor stores a width of at least 1, so the wanted width is raised the same
            // way before comparing. After a resize the old rows fail this test and are deleted one
            // by one until a match turns up or none are left.
            if (row->m_width == std::max(width, 1)) {
                row->Reuse(x, y, index, selected);
                return row;
            }
            DeleteGump(row);
        }
        return CreateGump<Row>(&m_list, x, y, width, index, selected);
    }

private:
    MessengerListBase& m_list;
    // Indexed by SpareKind, whose values are 0, 1 and 2; a further kind of row needs a larger
    // array.
    std::array<std::vector<MessengerRowGump*>, 3> m_kinds;
};

}  // namespace

std::int32_t MessengerScrollRange(std::int32_t rows, std::int32_t top, std::int32_t bottom,
                                  std::int32_t heads) {
    // Worked in 64 bits so that a large row count cannot overflow. With 20 rows, top 10, bottom
    // 200 and 18 pixels of heads, the range is 360 + 10 - 200 + 18 = 188.
    const std::int64_t range = static_cast<std::int64_t>(rows) * kMessengerRowHeight + top - bottom + heads;
    if (range <= 0) return 1;
    // Rounds up to whole rows, so the last row can be scrolled fully into view: 188 becomes 205 /
    // 18 = 11 rows, or 198 pixels.
    const std::int64_t whole = (range + kMessengerRowHeight - 1) / kMessengerRowHeight * kMessengerRowHeight;
    return static_cast<std::int32_t>(std::min<std::int64_t>(whole, 0x7FFFFFFF));
}

// A recipient's name wins over the sender's, which matches how RebuildRows groups. A count of 1
// with the recipient Ann gives '1 Message for Ann'; 3 with no recipient and the sender Bob gives
// '3 Messages from Bob'.
std::u16string MessengerGroupText(std::size_t count, std::u16string_view toName,
                                  std::u16string_view fromName) {
    const std::string number = std::to_string(count);
    // The number is plain digits, so each char widens to one UTF-16 unit unchanged.
    std::u16string text(number.begin(), number.end());
    const bool many = count != 1;
    if (!toName.empty()) {
        text += many ? u" Messages for " : u" Message for ";
        text += toName;
    } else {
        text += many ? u" Messages from " : u" Message from ";
        text += fromName;
    }
    return text;
}

// The window is kept apart from the gump parent: it is the one told to open a message. The scroll
// bar is made as a child of the list and is tested for null wherever it is used.
MessengerListBase::MessengerListBase(CGump* window)
    : CControlGump(0, 0, nullptr, nullptr, 1, 1, 1), m_window(window) {
    m_debugName = "MessengerList";
    m_scrollBar = CreateChatScrollBar(this);
}

void MessengerListBase::ShowScrollPosition() {
    if (m_scrollBar != nullptr) m_scrollBar->SetPosition(m_scrollOffset, m_scrollRange);
}

void MessengerListBase::Resize(std::int32_t width, std::int32_t height, std::int32_t) {
    m_width = std::max(width, 1);
    m_height = std::max(height, 1);
    m_pitch = m_width;
    // The size is capped before the cast to 16 bits, where a larger value would wrap: 70000 would
    // become 4464.
    m_frames[0] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(std::min(m_width, 4096)),
                                               static_cast<std::uint16_t>(std::min(m_height, 4096)));
    m_left = ArtWidth(kSideArt);
    // The right edge leaves out both the scroll bar and the frame's side. With a width of 300, a
    // bar of 15 and sides of 5, rows run from 5 to 280.
    m_right = m_width - ArtWidth(kScrollBarArt) - ArtWidth(kSideArt);
    m_top = ArtHeight(kTopArt);
    m_bottom = m_height - ArtHeight(kTopArt);
    // A list too low to have any space between its top and bottom edges leaves the bar where it
    // was.
    if (m_scrollBar != nullptr && m_bottom > m_top)
        m_scrollBar->SetGeometry(m_width - ArtWidth(kScrollBarArt), 0, m_height);
    Redraw();
}

void MessengerListBase::Redraw() {
    // A redraw can be asked for before Resize has made the picture; there is nothing to draw on
    // then.
    if (m_frames.empty() || !m_frames[0]) return;
    DrawGumpArtFrameRect(0, 0, std::max(m_width - ArtWidth(kScrollBarArt), 1), m_height, kFrameArt,
                         *m_frames[0], true);
    RebuildRows();
    // Shown after the build, since RebuildRows works out the scroll range and may lower the
    // offset.
    ShowScrollPosition();
}

void MessengerListBase::DeleteRows() {
    for (CGump* row : m_rows) DeleteGump(row);
    m_rows.clear();
}

void MessengerListBase::HandleScrollPos(std::int32_t position, std::int32_t range, CGump*) {
    // A range of 0 from the bar would be a division by zero below.
    if (range == 0 || m_scrollRange == 0) return;
    // Scales the bar's position to pixels, then cuts it down to a row boundary. Position 33 of 100
    // with a scroll range of 360 gives 118, which becomes 6 rows, or 108.
    const std::int64_t offset = static_cast<std::int64_t>(position) * m_scrollRange / range;
    m_scrollOffset = static_cast<std::int32_t>(std::clamp<std::int64_t>(offset, 0, m_scrollRange)) /
                     kMessengerRowHeight * kMessengerRowHeight;
    Redraw();
}

void MessengerListBase::HandleScrollStep(std::int32_t down, CGump*) {
    const std::int32_t before = m_scrollOffset;
    m_scrollOffset = std::clamp(m_scrollOffset + (down != 0 ? kMessengerRowHeight : -kMessengerRowHeight), 0,
                                std::max(m_scrollRange, 0));
    // At either end the clamp leaves the offset as it was, and the rows are not built again for
    // nothing.
    if (m_scrollOffset != before) Redraw();
}

void MessengerListBase::HandleKey(std::int32_t key) {
    if (key == kEscape) CGumpManager::KillFocus();
}

void MessengerListBase::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    if (AsControlGump(m_parent) != nullptr) ForwardLButtonDown(x, y);
}

void MessengerListBase::HandleLButtonUp(std::int32_t x, std::int32_t y) {
    if (AsControlGump(m_parent) != nullptr) ForwardLButtonUp(x, y);
}

MessageListGump::MessageListGump(CGump* window) : MessengerListBase(window) {
    m_debugName = "MessageListGump";
}

void MessageListGump::SetBounds(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                std::int32_t fromX, std::int32_t subjectX, std::int32_t dateX) {
    m_x = x;
    m_y = y;
    m_width = std::max(width, 1);
    m_height = std::max(height, 1);
    m_left = ArtWidth(kSideArt);
    m_right = m_width - ArtWidth(kScrollBarArt) - ArtWidth(kSideArt);
    if (fromX == -1) fromX = m_left;
    if (dateX == -1) {
        const MessengerTextStyle style(2);
        // The default date column is as wide as a sample date with trailing spaces, measured while
        // the text style above is in force, and ends at the right edge.
        dateX = m_right - UnicodeStringWidth(u"12/30/99    ");
    }
    // By default the subject starts halfway between the left edge and the date: with a left edge
    // of 10 and a date at 310 it starts at 160. The date column must therefore be settled first.
    if (subjectX == -1) subjectX = m_left + (dateX - m_left) / 2;
    // In a very narrow list the computed columns can fall left of the list; they are put back to
    // small positive places.
    if (subjectX < 0) subjectX = 1;
    if (dateX < 0) dateX = 2;
    m_fromX = fromX;
    m_subjectX = subjectX;
    m_dateX = dateX;
    // The base version is named outright: the virtual Resize of this class calls SetBounds, and
    // the two would call each other without end. The columns are set before it because it redraws.
    MessengerListBase::Resize(m_width, m_height, 0);
}

void MessageListGump::Redraw() {
    if (m_frames.empty() || !m_frames[0]) return;
    DrawGumpArtFrameRect(0, 0, std::max(m_width - ArtWidth(kScrollBarArt), 1), m_height, kFrameArt,
                         *m_frames[0], true);
    // This writes the shared state and not a local copy, so the list stays unavailable after a
    // lost link until other code sets the state again.
    if (!StaffChatConnected()) MessengerListState() = 0;
    m_drawnTexts.clear();
    const std::int32_t state = MessengerListState();
    const bool empty = MessengerMessageCount() == 0;
    struct Status {
        const char16_t* text;
        std::uint16_t colour;
    };
    const Status* status = nullptr;
    static constexpr Status kStatus[] = {{u"Velmor Messenger not available", 0x3C00},
                                         {u"Waiting for messages...", 0x3DEF},
                                         {u"You have no messages.", 0x0001},
                                         {u"Processing...", 0x3DEF}};
    // States 0, 1 and 3 each have their own line and win even when messages are stored. In other
    // states an empty store gives the third line, and a filled one leaves status null so that the
    // list is drawn.
    if (state == 0 || state == 1 || state == 3)
        status = &kStatus[state];
    else if (empty)
        status = &kStatus[2];
    PixelBlock& image = *m_frames[0];
    const SpanTarget target(plat::Surface16{image.width, image.height, image.width, image.Pixels()});
    const ClipRect clip{0, 0, image.width, image.height};
    if (status != nullptr) {
        // The rows are children lying over the picture and would cover the status line if they
        // stayed.
        DeleteRows();
        const MessengerTextStyle style(kStatusStyle);
        UnicodeDrawString(target, status->text, m_fromX + 2, m_top, status->colour, clip);
        m_drawnTexts.emplace_back(status->text);
        m_scrollRange = 1;
        ShowScrollPosition();
        return;
    }
    {
        const MessengerTextStyle style(kHeadStyle);
        const struct {
            const char16_t* text;
            std::int32_t x;
        } heads[] = {{u"From    ", m_fromX}, {u"Subject    ", m_subjectX}, {u"Date    ", m_dateX}};
        for (const auto& head : heads) {
            UnicodeDrawString(target, head.text, head.x + 2, m_top, 0x3DEF, clip);
            m_drawnTexts.emplace_back(head.text);
        }
    }
    RebuildRows();
    ShowScrollPosition();
}

void MessageListGump::RebuildRows() {
    // Declared before the lock's block, so the rows left over are deleted at the end of the
    // function, after the lock is released and m_rows is filled.
    SpareRows spare(*this);
    struct Made {
        std::int32_t rows = 0, headers = 0, messages = 0;
    } made;
    const std::int32_t width = std::max(m_right - m_left, 1);
    // The first slot under the top edge belongs to the column heads, so rows start one row height
    // lower and move up by the scroll offset.
    std::int32_t y = m_top + kMessengerRowHeight - m_scrollOffset;
    // A row is made only when wholly visible; every row takes its place.
    const auto visible = [&](std::int32_t top) {
        // With a top of 20 and a bottom of 200, a row shows if its own top lies from 38 to 182. A
        // row scrolled under the heads is left out and not drawn over them.
        return top >= m_top + kMessengerRowHeight && top + kMessengerRowHeight <= m_bottom;
    };
    {
        const std::lock_guard<std::mutex> lock(MessengerLock());
        const MessengerMessageSlots& messages = MessengerMessagesLocked();
        // The store may have shrunk since the last build. If either end of the selection lies
        // outside it, the whole selection is dropped, which also closes the open group.
        if (m_selStart >= static_cast<std::int32_t>(messages.size()) ||
            m_selEnd >= static_cast<std::int32_t>(messages.size()))
            m_selStart = m_selEnd = -1;
        std::size_t first = 0;
        while (first < messages.size()) {
            const MessengerMessage& head = *messages[first];
            std::size_t end = first + 1;
            bool allRead = head.read != 0;
            // A group is a run of neighbours, so equal names further down the store start a group
            // of their own. Messages to the same recipient go together whatever the sender; those
            // without a recipient must share the sender too. Three such messages from Ann, Ann and
            // Bob make the groups 0-1 and 2.
            while (end < messages.size() && messages[end]->toName == head.toName &&
                   (!head.toName.empty() || messages[end]->fromName == head.fromName)) {
                allRead = allRead && messages[end]->read != 0;
                ++end;
            }
            // Only the group holding the start of the selection is open; the selection is the only
            // record of what is open.
            const bool open =
                m_selStart >= static_cast<std::int32_t>(first) && m_selStart < static_cast<std::int32_t>(end);
            if (visible(y) && made.headers < static_cast<std::int32_t>(kMaxMessengerRows)) {
                auto* row = spare.Take<MessageGroupRowGump>(m_left, y, width,
                                                            static_cast<std::int32_t>(first), false);
                // Set on every build, since a reused row still has the value from its last entry
                // and Reuse does not reset it.
                row->m_open = open;
                row->AddCell(0, 15, width, MessengerGroupText(end - first, head.toName, head.fromName),
                             allRead ? kReadRowStyle : kUnreadRowStyle);
                m_rows.push_back(row);
                ++made.headers;
            }
            // Counted and advanced even when no row was made, so that later rows and the scroll
            // range come out the same at any scroll offset.
            y += kMessengerRowHeight;
            ++made.rows;
            if (open) {
                for (std::size_t i = first; i < end; ++i) {
                    const MessengerMessage& message = *messages[i];
                    const auto index = static_cast<std::int32_t>(i);
                    if (visible(y) && made.messages < static_cast<std::int32_t>(kMaxMessengerRows)) {
                        const bool selected = index >= m_selStart && index <= m_selEnd;
                        auto* row = spare.Take<MessageRowGump>(m_left, y, width, index, selected);
                        const std::uint32_t style = message.read != 0 ? kReadRowStyle : kUnreadRowStyle;
                        // Cells are placed relative to the row, which itself starts at m_left, so
                        // that edge is taken off the list's column positions.
                        const std::int32_t from = m_fromX - m_left, subject = m_subjectX - m_left,
                                           date = m_dateX - m_left;
                        row->AddCell(0, from + kIndent, subject, message.fromName, style);
                        row->AddCell(1, subject, date, message.subject, style);
                        row->AddCell(2, date, width, message.dateText, style);
                        // Comes after the three AddCell calls because it colours the cells
                        // present. Starting at the sender's column leaves anything left of it
                        // unhighlighted.
                        if (selected) row->Invert(from);
                        m_rows.push_back(row);
                        ++made.messages;
                    }
                    y += kMessengerRowHeight;
                    ++made.rows;
                }
            }
            first = end;
        }
    }
    m_scrollRange = MessengerScrollRange(made.rows, m_top, m_bottom, kMessengerRowHeight);
    m_scrollOffset = std::min(m_scrollOffset, m_scrollRange);
}

void MessageListGump::ClickRow(std::int32_t index) {
    // Shift extends a selection that exists. From 5-5, Shift on 8 gives 5-8 and Shift on 3 then
    // gives 3-5: above the start, the old start becomes the end. With nothing selected, Shift acts
    // as a plain click.
    if (ShiftOnly() && m_selStart >= 0) {
        if (index < m_selStart) {
            m_selEnd = m_selStart;
            m_selStart = index;
        } else {
            m_selEnd = index;
        }
        Redraw();
        return;
    }
    if (m_selStart != index || m_selEnd != index) {
        m_selStart = m_selEnd = index;
        Redraw();
        return;
    }
    // Reached only when this row alone was already selected, so a second click on it opens the
    // message.
    if (m_window != nullptr && AsControlGump(m_window) != nullptr) m_window->HandleButtonPress(kOpenMessage);
}

void MessageListGump::ClickGroup(std::int32_t firstIndex, bool open) {
    // Dropping the selection closes the group; selecting its first message opens it, because
    // RebuildRows opens the group that holds the selection's start.
    if (open)
        m_selStart = m_selEnd = -1;
    else
        m_selStart = m_selEnd = firstIndex;
    Redraw();
}

AddressListGump::AddressListGump(CGump* window) : MessengerListBase(window) {
    m_debugName = "AddressListGump";
}

void AddressListGump::SetBounds(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    m_x = x;
    m_y = y;
    // Calls the base version by name, since this class's own Resize leads back here.
    MessengerListBase::Resize(width, height, 0);
}

void AddressListGump::RebuildRows() {
    SpareRows spare(*this);
    const std::int32_t width = std::max(m_right - m_left, 1);
    std::int32_t y = m_top - m_scrollOffset;
    std::int32_t count = 0;
    {
        const std::lock_guard<std::mutex> lock(MessengerLock());
        const MessengerAddressSlots& addresses = MessengerAddressesLocked();
        // An index past the end of a shortened address book is dropped before it is compared with
        // the rows.
        if (m_selected >= static_cast<std::int32_t>(addresses.size())) m_selected = -1;
        count = static_cast<std::int32_t>(addresses.size());
        for (std::int32_t i = 0; i < count; ++i, y += kMessengerRowHeight) {
            // The step in the for header still runs on continue, so a skipped entry keeps its
            // place and those after it stay in line.
            if (y < m_top || y + kMessengerRowHeight > m_bottom || m_rows.size() >= kMaxMessengerRows)
                continue;
            const MessengerAddress& entry = *addresses[static_cast<std::size_t>(i)];
            std::u16string text = entry.name;
            // The note follows in brackets only for an entry that is not marked: name Ann and note
            // work give 'Ann (work)'.
            if (!entry.note.empty() && entry.marked == 0) text += u" (" + entry.note + u")";
            auto* row = spare.Take<AddressRowGump>(m_left, y, width, i, i == m_selected);
            row->AddCell(0, 2, width, text, kReadRowStyle);
            if (i == m_selected) row->Invert(0);
            m_rows.push_back(row);
        }
    }
    // There are no column heads here, so no extra height is added, unlike in the message list.
    m_scrollRange = MessengerScrollRange(count, m_top, m_bottom, 0);
    m_scrollOffset = std::min(m_scrollOffset, m_scrollRange);
}

void AddressListGump::ClickRow(std::int32_t index) {
    m_selected = index;
    Redraw();
}

MessengerRowGump::MessengerRowGump(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t index,
                                   bool selected)
    : CControlGump(x, y, nullptr, nullptr, 1, std::max(width, 1), kMessengerRowHeight),
      m_index(index),
      m_selected(selected) {
    m_debugName = "MessengerRowGump";
    m_pitch = m_width;
}

// A row that is not selected shows only black between its cells: its picture would be all 0, so
// it gets none, and the row paints its rectangle 0 where the picture would have been copied. A
// list of 500 rows would otherwise make and clear 500 pictures that are never drawn into.
void MessengerRowGump::Draw(const ClipRect& clip) {
    if (m_visible && CurrentFrame() == nullptr) {
        const ClipRect mine = ScreenRect();
        if (mine.left < clip.right && clip.left < mine.right && mine.top < clip.bottom &&
            clip.top < mine.bottom) {
            // Only the part of the row inside the clip is blackened; the loop's width test covers
            // a cut that leaves nothing.
            const ClipRect r = ClipGumpRect(clip, mine);
            for (std::int32_t y = r.top; y < r.bottom && r.right > r.left; ++y) {
                const std::span<std::uint16_t> out = CGumpManager::BackRow(y, r.left, r.right);
                // A span of another length than asked for is left unpainted.
                if (out.size() == static_cast<std::size_t>(r.right - r.left))
                    std::fill(out.begin(), out.end(), std::uint16_t{0});
            }
        }
    }
    // Must follow the fill, which would otherwise black out what the base class draws.
    CGump::Draw(clip);
}

// Puts a kept row into the state of a new one: place, index and selected flag are replaced, while
// the width stays because Take has matched it. Dropping the picture removes an old highlight,
// which Invert makes again if needed. Setting m_cellsFilled to 0 lets AddCell go through the old
// cells from the first.
void MessengerRowGump::Reuse(std::int32_t x, std::int32_t y, std::int32_t index, bool selected) {
    ForgetEverywhere();
    for (HTMLBox* cell : m_cells) cell->ForgetEverywhere();
    // In front of the rows built before it, as a row just made.
    BringToFront(true);
    m_x = m_keptX = m_minimizedX = x;
    m_y = m_keptY = m_minimizedY = y;
    m_index = index;
    m_selected = selected;
    m_frames[0].reset();
    m_cellsFilled = 0;
}

// A row shown again keeps the cells it had where they have the same id and style, their pictures
// too where the place is the same; from the first that differs on, its cells are made again, so
// that they lie in the order of a new row's.
HTMLBox* MessengerRowGump::AddCell(std::int32_t id, std::int32_t x, std::int32_t right,
                                   std::u16string_view text, std::uint32_t style) {
    HTMLBox* cell = nullptr;
    if (m_cellsFilled < m_cells.size()) {
        // A message that has since been read changes its style, so its first cell no longer
        // matches and all three are made again. Cells beyond the last one asked for are not
        // removed, so a kind of row must get the same number of cells in every build.
        if (m_cells[m_cellsFilled]->m_id == id && m_cells[m_cellsFilled]->m_flags == style) {
            cell = m_cells[m_cellsFilled];
        } else {
            for (std::size_t i = m_cellsFilled; i < m_cells.size(); ++i) DeleteGump(m_cells[i]);
            m_cells.resize(m_cellsFilled);
        }
    }
    if (cell == nullptr) {
        cell = CreateHTMLBox(this, id, style, false);
        m_cells.push_back(cell);
    }
    ++m_cellsFilled;
    // Two pixels are left free before the next column, and crossed columns still give a width of
    // 1. From x 2 to right 200 the cell is 196 wide.
    const std::int32_t width = std::clamp(right - 2 - x, 1, 0xFFFF);
    if (cell->m_x != x || cell->m_y != 0 || cell->m_width != width || cell->m_height != kMessengerRowHeight)
        cell->SetBounds(x, 0, width, kMessengerRowHeight);
    cell->SetText(text, style == kUnreadRowStyle ? kUnreadColour : kReadColour);
    return cell;
}

void MessengerRowGump::Invert(std::int32_t fromX) {
    // An unselected row has no picture, so one is made here for the highlight to be drawn into.
    if (m_frames[0] == nullptr)
        m_frames[0] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(std::min(m_width, 4096)),
                                                   static_cast<std::uint16_t>(kMessengerRowHeight));
    InvertGumpRect(*this, ClipRect{fromX, 0, m_width, kMessengerRowHeight});
    // The cells cover the row: each shows the selection itself.
    for (HTMLBox* cell : m_cells) {
        // A cell without a document has no background to colour but is still redrawn.
        if (HTMLDocument* document = cell->Document()) document->m_backgroundColour = kSelectedBackground;
        cell->Redraw();
    }
}

void MessengerRowGump::HandleLButtonUp(std::int32_t x, std::int32_t y) {
    if (AsControlGump(m_parent) != nullptr) ForwardLButtonUp(x, y);
}

void MessengerRowGump::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    if (AsControlGump(m_parent) == nullptr) return;
    // The parent expects its own coordinates: a drag at (5, 3) in a row at (10, 56) is passed on
    // as (15, 59).
    x += m_x;
    y += m_y;
    m_parent->HandleMouseDrag(x, y);
}

// A press may delete this row (the list is made again): nothing of it is used after the call.
void MessageRowGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    ForwardLButtonDown(x, y);
    // ClickRow comes last because its redraw may delete this row or give it to another entry,
    // while the forwarding above still needs it as it was.
    if (auto* list = ListOf<MessageListGump>(*this)) list->ClickRow(m_index);
}

void MessageGroupRowGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    ForwardLButtonDown(x, y);
    // The index and the open flag are passed by value, so ClickGroup keeps working with them even
    // when its redraw reuses this row.
    if (auto* list = ListOf<MessageListGump>(*this)) list->ClickGroup(m_index, m_open);
}

void AddressRowGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    ForwardLButtonDown(x, y);
    // Selecting an address also builds the list again, so here too the click is the last thing
    // done with the row.
    if (auto* list = ListOf<AddressListGump>(*this)) list->ClickRow(m_index);
}
