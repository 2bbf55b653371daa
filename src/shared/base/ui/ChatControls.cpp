// ChatBorder and ChatTextBox.
#include "shared/base/ui/ChatControls.h"

#include <algorithm>

#include "shared/base/render/GraphicManager.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/LanguageManager.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/ChatScrollBar.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/MouseManager.h"

namespace {

// Gives a gump a new pixel block of the given size. The clamp keeps both sides within the 16 bits
// a block takes, and the pitch is at least 1 even for an empty block. The old block is freed, so
// pixel pointers and iterators taken earlier are no longer valid.
void NewFrame(CGump& gump, std::int32_t width, std::int32_t height) {
    gump.m_width = std::clamp(width, 0, 0xFFFF);
    gump.m_height = std::clamp(height, 0, 0xFFFF);
    gump.m_pitch = std::max(gump.m_width, 1);
    gump.m_frames[0] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(gump.m_width),
                                                    static_cast<std::uint16_t>(gump.m_height));
}

// Drags reach the window in its own coordinates.
void ForwardDrag(CGump& part, std::int32_t x, std::int32_t y) {
    if (part.m_parent != nullptr) part.m_parent->HandleMouseDrag(x + part.m_x, y + part.m_y);
}

constexpr std::int32_t kBorderAcross = 2700, kBorderDown = 2701, kArrowArt = 252, kThumbArt = 254;
// A drop-down list shows at most this many rows before it scrolls.
constexpr std::size_t kPanelRows = 11;

struct Size {
    std::int32_t w = 0, h = 0;
};
Size ArtSize(std::int32_t art) {
    Size size;
    GetGumpArtSize(art, size.w, size.h);
    return size;
}

// Text sits 2 pixels in from each side of its box.
constexpr std::int32_t kTextInset = 2;
// Full white in 5-5-5 pixels.
constexpr std::uint16_t kCaretColour = 0x7FFF;
}  // namespace

// The art fixes the thickness and the caller the length: a 20 by 8 art laid horizontally with
// length 300 makes a 300 by 8 strip with the art repeated over it. A negative length counts as 0.
ChatBorder::ChatBorder(CGump* parent, std::int32_t art, bool horizontal, std::int32_t x, std::int32_t y,
                       std::int32_t length)
    : CControlGump(x, y, nullptr, nullptr, 1, 0, 0) {
    m_debugName = "ChatBorder";
    m_artId = art;
    std::int32_t w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    length = std::max(length, 0);
    NewFrame(*this, horizontal ? length : w, horizontal ? h : length);
    TileGumpArt(art, *m_frames[0]);
    AddTo(parent);
}

void ChatBorder::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    ForwardDrag(*this, x, y);
}

// Hands out a reference to one shared flag, so callers both read and set it here. It affects the
// font of all chat boxes, and boxes already laid out need Relayout and Redraw to follow a change.
bool& ChatFontOverride() {
    static bool on = false;
    return on;
}

// With the override on, the popup help font is used with whatever spacing and anti-aliasing are
// set at that moment; otherwise all three come from the chat settings. CurrentPicture repeats
// these choices and has to be changed together with them.
ChatFontScope::ChatFontScope()
    : UnicodeFontScope(ChatFontOverride() ? Config().popupHelpTextFont : Config().chatFontNumber,
                       ChatFontOverride() ? UnicodeGetSpaceWidth() : Config().chatSpaceWidth,
                       ChatFontOverride() ? UnicodeGetAntiAlias() : Config().chatAntiAlias) {}

ChatTextBox::ChatTextBox(CGump* parent) : CControlGump(0, 0, nullptr, nullptr, 1, 0, 0) {
    m_debugName = "ChatTextBox";
    // Redraw writes to m_frames[0] without testing it, so a one-pixel block exists from the start,
    // before SetGeometry gives the real size.
    NewFrame(*this, 1, 1);
    AddTo(parent);
}

void ChatTextBox::SetGeometry(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    m_x = x;
    m_y = y;
    // The frame comes first because wrapped lines are measured against m_width. Relayout then
    // brings the heights and scroll position up to date, and only after that can Redraw place the
    // lines.
    NewFrame(*this, std::max(width, 1), std::max(height, 1));
    Relayout();
    Redraw();
}

void ChatTextBox::AddText(std::u16string_view text, std::uint16_t colour) {
    // The -1 pair means that no part of the line is a name.
    AddLine(text, colour, colour, -1, -1, {});
}

void ChatTextBox::Configure(std::int32_t maxLines, std::int32_t id) {
    // At least one line is kept. Lines already over a lowered limit are not dropped here but by
    // the next AddLine.
    m_maxLines = std::max(maxLines, 1);
    m_id = id;
}

std::int32_t ChatTextBox::Measure(std::u16string_view text) const {
    const ChatFontScope font;
    // The font calls take a null-terminated string, which a view need not be.
    const std::u16string copy(text);
    std::int32_t w = 0, h = 0, third = 0;
    if (m_wrap)
        UnicodeCalcInfoWrap(copy.c_str(), std::max(m_width - 2 * kTextInset, 1), w, h, third);
    else
        UnicodeCalcInfo(copy.c_str(), w, h, third);
    // Even an empty line takes one row, so the line being edited keeps its place and caret. A box
    // 200 wide wraps at 196, the two insets taken off.
    return std::max(h, kUnicodeLineHeight);
}

// Finds how far glyphs stick out of the line's own rows: one starting at y = -2 gives above = 2.
// The result is kept per font number, so the caller must have the chat font set, and code that
// changes the text must set reachFont to -1.
ChatTextBox::Line::Reach ChatTextBox::InkReach(const Line& line) {
    if (line.reachFont == UnicodeGetFont()) return line.reach;
    Line::Reach reach;
    for (char16_t c : line.text) {
        std::int32_t x = 0, y = 0, w = 0, h = 0;
        if (UnicodeGetGlyph(c, x, y, w, h) == nullptr) continue;
        reach.above = std::max(reach.above, -y);
        reach.below = std::max(reach.below, y + h - kUnicodeLineHeight);
    }
    line.reach = reach;
    line.reachFont = UnicodeGetFont();
    return reach;
}

// MaxScroll() is the position that shows the bottom, and it is negative when the lines don't fill
// the box. With 40 pixels of lines in a box of 100 it is -60, which puts the newest line at the
// foot, so the lower bound has to allow it.
void ChatTextBox::ClampScroll() {
    m_scroll = std::clamp(m_scroll, std::min(MaxScroll(), 0), ScrollRange());
}

void ChatTextBox::AddLine(std::u16string_view text, std::uint16_t textColour, std::uint16_t nameColour,
                          std::int32_t nameStart, std::int32_t nameEnd, std::string_view tag) {
    // The view follows new lines only while it shows the bottom; a view scrolled up keeps
    // showing the same lines while the oldest ones are pushed out.
    const bool atBottom = m_scroll == MaxScroll();
    // A picture of a full view at the bottom can move up under a new line instead of being drawn
    // anew: a burst of lines then draws little more than the lines themselves.
    const bool scrollable = atBottom && MaxScroll() >= 0 && m_picture.plain && m_picture == CurrentPicture();
    // Taken before anything is removed, so this index uses the old numbering.
    // ScrollPictureForNewLine subtracts the removed count to find the same line again.
    const std::size_t oldestDrawn = scrollable ? OldestDrawnLine() : 0;
    std::size_t removed = 0;
    // Makes room before adding, so the new line never takes the count past m_maxLines. Each
    // removed height leaves m_total as well, which must remain the sum of all line heights.
    while (!m_lines.empty() && static_cast<std::int32_t>(m_lines.size()) >= m_maxLines) {
        m_total -= m_lines.front().height;
        if (!atBottom) m_scroll = std::max(m_scroll - m_lines.front().height, 0);
        m_lines.erase(m_lines.begin());
        ++removed;
    }
    // Tags are cut to three characters, which holds a short language code as OnTranslation passes
    // it.
    Line line{std::u16string(text), textColour, nameColour, nameStart, nameEnd, std::string(tag.substr(0, 3))};
    line.height = Measure(line.text);
    m_total += line.height;
    m_lines.push_back(std::move(line));
    if (atBottom) m_scroll = MaxScroll();
    ClampScroll();
    ReportScroll();
    // The cheap path reports false when it can't be used, and the box is then drawn in full.
    if (!(scrollable && ScrollPictureForNewLine(oldestDrawn, removed))) Redraw();
}

void ChatTextBox::UpdateLine(std::u16string_view text, std::uint16_t textColour, std::uint16_t nameColour,
                             std::int32_t nameStart, std::int32_t nameEnd) {
    // The first line with exactly this text gets the new colours and name range. Its height stays
    // right because the text is the same. If there is none, the line is added.
    for (Line& line : m_lines) {
        if (line.text != text) continue;
        line.colour = textColour;
        line.nameColour = nameColour;
        line.nameStart = nameStart;
        line.nameEnd = nameEnd;
        Redraw();
        return;
    }
    AddLine(text, textColour, nameColour, nameStart, nameEnd, {});
}

void ChatTextBox::RemoveLine(std::u16string_view text) {
    const auto found =
        std::find_if(m_lines.begin(), m_lines.end(), [&](const Line& l) { return l.text == text; });
    if (found == m_lines.end()) return;
    const bool atBottom = m_scroll == MaxScroll();
    m_total -= found->height;
    // A view at the bottom moves along with it: with 300 pixels of lines, a box of 100 and scroll
    // 200, removing a 20-pixel line gives 280 and 180, still the bottom.
    if (atBottom) m_scroll -= found->height;
    m_lines.erase(found);
    ClampScroll();
    ReportScroll();
    Redraw();
}

void ChatTextBox::Clear() {
    m_lines.clear();
    m_total = 0;
    m_scroll = 0;
    ReportScroll();
    Redraw();
}

// Needed after a change of width, font or wrapping, since all of them alter heights. It also
// forgets the cached glyph reach and moves the view to the bottom. The caller draws.
void ChatTextBox::Relayout() {
    m_total = 0;
    for (Line& line : m_lines) {
        line.height = Measure(line.text);
        line.reachFont = -1;
        m_total += line.height;
    }
    m_scroll = MaxScroll();
    ReportScroll();
}

// Adjusts the total by the one changed height instead of measuring all lines on every keystroke.
// The view jumps to the bottom, so the edited line is in sight.
void ChatTextBox::RemeasureLast() {
    if (m_lines.empty()) return;
    Line& last = m_lines.back();
    m_total -= last.height;
    last.height = Measure(last.text);
    last.reachFont = -1;
    m_total += last.height;
    m_scroll = MaxScroll();
    ReportScroll();
}

void ChatTextBox::SetText(std::u16string_view text) {
    // Edited text lives in the last line, so an empty box gets one first. Earlier lines are left
    // alone.
    if (m_lines.empty()) AddLine({}, 0, 0, -1, -1, {});
    m_lines.back().text.clear();
    AppendText(text);
}

void ChatTextBox::AppendText(std::u16string_view text) {
    // A "$" at the very end stands for Enter: "hi$" adds "hi" and enters it, while in "a$b" the
    // sign is ordinary text.
    const bool enter = !text.empty() && text.back() == u'$';
    if (enter) text.remove_suffix(1);
    AppendPlainText(text);
    if (enter) Enter();
}

void ChatTextBox::AppendPlainText(std::u16string_view text) {
    if (m_lines.empty()) AddLine({}, 0, 0, -1, -1, {});
    std::u16string& edited = m_lines.back().text;
    // The inner minimum stops the unsigned subtraction from wrapping when the line is already over
    // the limit. Whatever doesn't fit is cut off.
    edited.append(text.substr(0, kMaxEditUnits - std::min(edited.size(), kMaxEditUnits)));
    // A shown caret moves to the end; a hidden one, held as -1, stays hidden.
    if (m_caret >= 0) m_caret = static_cast<std::int32_t>(edited.size());
    RemeasureLast();
    Redraw();
}

std::u16string ChatTextBox::GetText() const {
    return m_lines.empty() ? std::u16string() : m_lines.back().text;
}

std::int32_t ChatTextBox::GetLastLineHeight() const {
    return m_lines.empty() ? 0 : m_lines.back().height;
}

std::int32_t ChatTextBox::GetTextWidth() const {
    if (m_lines.empty()) return 0;
    const ChatFontScope font;
    const std::int32_t width = UnicodeStringWidth(m_lines.back().text.c_str());
    // Both insets are added, so a text of 50 pixels gives 54, the width a box needs to show it.
    // Without text the answer is 0, not 4.
    return width > 0 ? width + 2 * kTextInset : 0;
}

void ChatTextBox::ShowCaret() {
    m_caret = static_cast<std::int32_t>(GetText().size());
    Redraw();
}

void ChatTextBox::OnLoseFocus() {
    m_caret = -1;
    Redraw();
}

void ChatTextBox::Enter() {
    CControlGump* owner = AsControlGump(m_parent);
    const std::u16string text = GetText();
    // The owner may refuse by returning false, and the typed line then stays as it is. It receives
    // a copy, so changing the lines from its handler doesn't disturb the text it is reading.
    if (owner != nullptr && !owner->HandleTextEntered(text.c_str(), this)) return;
    // Copied because AddLine may erase or move the stored lines. The new empty line takes over its
    // colours and name range.
    const Line last = m_lines.empty() ? Line{} : m_lines.back();
    const bool caret = m_caret >= 0;
    AddLine({}, last.colour, last.nameColour, last.nameStart, last.nameEnd, {});
    m_caret = caret ? 0 : -1;
    Redraw();
}

void ChatTextBox::HandleKey(std::int32_t key) {
    if (m_lines.empty()) AddLine({}, 0, 0, -1, -1, {});
    std::u16string& text = m_lines.back().text;
    const auto size = static_cast<std::int32_t>(text.size());
    // A hidden caret is -1 and becomes 0 here, so typing then starts at the front. Storing it back
    // below makes the caret visible.
    std::int32_t caret = std::clamp(m_caret, 0, size);
    bool edited = false;
    switch (key) {
        case 8:
            if (caret > 0) {
                text.erase(static_cast<std::size_t>(--caret), 1);
                edited = true;
            }
            break;
        case 9:
            return;
        case 13:
            // Returns at once: Enter may have added a line, after which the reference to the text
            // above could point to a moved one.
            Enter();
            return;
        case 27:
            CGumpManager::KillFocus();
            return;
        case 0xE023:
        case 0xE028:
            caret = size;
            break;
        case 0xE024:
        case 0xE026:
            caret = 0;
            break;
        case 0xE025:
            caret = std::max(caret - 1, 0);
            break;
        case 0xE027:
            caret = std::min(caret + 1, size);
            break;
        case 0xE02E:
            if (caret < size) {
                text.erase(static_cast<std::size_t>(caret), 1);
                edited = true;
            }
            break;
        default: {
            // Control codes and anything from 0xE000 up that has no case above are not text. A
            // full line refuses further characters but can still be edited with the other keys.
            if (key < 0x20 || key >= 0xE000 || text.size() >= kMaxEditUnits) return;
            const auto unit = static_cast<char16_t>(key);
            // Only what the chat font can show goes into the line.
            bool shown = false;
            {
                const ChatFontScope font;
                shown = UnicodeHasGlyph(unit);
            }
            if (!shown) return;
            text.insert(static_cast<std::size_t>(caret), 1, unit);
            ++caret;
            edited = true;
            break;
        }
    }
    m_caret = caret;
    // Moving the caret alone changes no height, so measuring and the jump to the bottom are left
    // out for it.
    if (edited) RemeasureLast();
    Redraw();
}

void ChatTextBox::ScrollTo(std::int32_t position, std::int32_t range) {
    // A bar without a range, or lines that fit, leave the view where it is.
    const std::int32_t limit = MaxScroll();
    if (range > 0 && limit > 0) {
        // Converts the bar's scale to pixels: position 50 of 200 with 80 pixels to scroll gives
        // 20. The product is formed in 64 bits so that large values cannot overflow.
        const std::int64_t to = std::int64_t{position} * limit / range;
        m_scroll = static_cast<std::int32_t>(std::clamp<std::int64_t>(to, 0, limit));
    }
    Redraw();
}

void ChatTextBox::ScrollLine(bool down) {
    const std::int32_t before = m_scroll;
    // At least 0, then at most the bottom: lines that fill less than the box stay at its foot.
    m_scroll = std::min(std::max(m_scroll + (down ? kUnicodeLineHeight : -kUnicodeLineHeight), 0), MaxScroll());
    // A step that changes nothing, such as one at the end, isn't reported to the bar.
    if (m_scroll != before) ReportScroll();
    Redraw();
}

// The owner passes this on to its bar, and m_id tells it which box is meant. The negative scroll
// of a partly filled box is shown as 0.
void ChatTextBox::ReportScroll() {
    if (CControlGump* owner = AsControlGump(m_parent))
        owner->UpdateScrollBar(std::max(m_scroll, 0), ScrollRange(), m_id);
}

// Collects what the pixels on screen depend on, so that AddLine can tell by comparing whether the
// last picture still holds. Any new setting that affects drawing has to be added here, or stale
// pixels would be moved up. The pixel pointer reveals a replaced frame.
ChatTextBox::Picture ChatTextBox::CurrentPicture() const {
    Picture picture;
    picture.scroll = m_scroll;
    picture.total = m_total;
    picture.width = m_width;
    picture.height = m_height;
    picture.background = m_background;
    picture.count = m_lines.size();
    picture.font = ChatFontOverride() ? Config().popupHelpTextFont : Config().chatFontNumber;
    picture.space = ChatFontOverride() ? UnicodeGetSpaceWidth() : Config().chatSpaceWidth;
    picture.antiAlias = ChatFontOverride() ? UnicodeGetAntiAlias() : Config().chatAntiAlias;
    picture.is565 = GraphicManager::SurfaceIs565();
    picture.codes = UnicodeGetColorCodes();
    picture.style = UnicodeGetStyle();
    picture.pixels = m_frames[0] ? m_frames[0]->pixels.data() : nullptr;
    picture.plain = PicturePlain();
    return picture;
}

void ChatTextBox::FillBackgroundRows(std::int32_t from, std::int32_t to) {
    PixelBlock& frame = *m_frames[0];
    // Backgrounds are kept as 15-bit colours and widened on filling if the surface has 5-6-5
    // pixels. The rows run from the first up to, but not including, the last.
    const auto colour = static_cast<std::uint16_t>(m_background & 0x7FFF);
    const auto first = frame.pixels.begin() + static_cast<std::ptrdiff_t>(from) * frame.width;
    std::fill(first, first + static_cast<std::ptrdiff_t>(to - from) * frame.width,
              GraphicManager::SurfaceIs565() ? Widen565(colour) : colour);
}

void ChatTextBox::Redraw() {
    // Cleared first, so that leaving early for an empty or too narrow box doesn't leave a picture
    // that AddLine would reuse.
    m_picture.plain = false;
    PixelBlock& frame = *m_frames[0];
    std::int32_t artWidth = 0, artHeight = 0;
    // An art that does not exist leaves colour 0 for good.
    if (m_background < 0 && !GetGumpArtSize(-m_background, artWidth, artHeight)) m_background = 0;
    // A negative background is an art number with its sign turned: -2700 tiles art 2700. The frame
    // is zeroed first, so pixels the art leaves unwritten don't show the previous picture.
    if (m_background < 0) {
        std::fill(frame.pixels.begin(), frame.pixels.end(), std::uint16_t{0});
        TileGumpArt(-m_background, frame);
    } else {
        FillBackgroundRows(0, m_height);
    }
    if (m_width <= 2 * kTextInset || m_height <= 0 || m_lines.empty()) return;
    PaintRows(0, m_height);
    const SpanTarget target(plat::Surface16{m_width, m_height, m_pitch, frame.Pixels()});
    const ClipRect clip{kTextInset, 0, m_width - kTextInset, m_height};
    // Top row of the newest line: 120 pixels of lines with scroll 20 and a last line of 18 give
    // 82. From m_height on it lies below the box, and the caret isn't drawn.
    const std::int32_t newestTop = m_total - m_scroll - m_lines.back().height;
    if (m_caret >= 0 && newestTop < m_height) {
        const ChatFontScope font;
        DrawCaret(target, clip, newestTop);
    }
    std::int32_t highlightTop = 0;
    if (m_selectable) {
        const std::int32_t under = LineUnderMouse(&highlightTop);
        // Inversion comes last because it works on finished pixels, text included.
        if (under >= 0) InvertRows(highlightTop, m_lines[static_cast<std::size_t>(under)].height);
    }
    // Recorded only after everything is drawn, as this is what a later AddLine compares with.
    m_picture = CurrentPicture();
}

void ChatTextBox::PaintRows(std::int32_t from, std::int32_t to) {
    PixelBlock& frame = *m_frames[0];
    const SpanTarget target(plat::Surface16{m_width, m_height, m_pitch, frame.Pixels()});
    // The clip limits drawing to the asked rows, so a strip can be repainted without touching the
    // text around it, even when a line reaches beyond the strip.
    const ClipRect clip{kTextInset, from, m_width - kTextInset, to};
    const ChatFontScope font;
    // From the newest line upwards; the rest lie above the box.
    std::int32_t bottom = m_total - m_scroll;
    for (auto line = m_lines.rbegin(); line != m_lines.rend(); ++line) {
        const std::int32_t top = bottom - line->height;
        if (top < m_height && LineReaches(*line, top, from, to)) DrawLine(target, clip, *line, top);
        // A line crossing the top edge is the last one drawn. OldestDrawnLine follows the same
        // rule, and the two must stay alike for the moved picture to match a full drawing.
        if (top < 0) break;
        bottom = top;
    }
}

// The line's own rows are tested first because that is cheap. Only if they miss the strip is the
// glyph reach looked up, since ink may still enter it from above or below.
bool ChatTextBox::LineReaches(const Line& line, std::int32_t top, std::int32_t from, std::int32_t to) {
    if (top < to && top + line.height > from) return true;
    // Any glyph may fall in any of the line's rows.
    const Line::Reach reach = InkReach(line);
    return top - reach.above < to && top + line.height + reach.below > from;
}

// Moving pixels works only if nothing else lies on them: no caret, no highlight, no art pattern
// that would shift along, and wrapped lines.
bool ChatTextBox::PicturePlain() const {
    return m_caret < 0 && !m_selectable && m_background >= 0 && m_wrap;
}

// Walks up from the newest line to the first one that starts above the box. If none does, the
// first line is the answer.
std::size_t ChatTextBox::OldestDrawnLine() const {
    std::int32_t bottom = m_total - m_scroll;
    for (std::size_t i = m_lines.size(); i-- > 0;) {
        const std::int32_t top = bottom - m_lines[i].height;
        if (top < 0) return i;
        bottom = top;
    }
    return 0;
}

bool ChatTextBox::ScrollPictureForNewLine(std::size_t oldestDrawn, std::size_t removed) {
    // Every check that fails returns before a pixel is changed. An oldest drawn line below the
    // removed count means that a line in the picture no longer exists.
    if (m_lines.empty() || m_scroll != MaxScroll() || MaxScroll() < 0 || oldestDrawn < removed ||
        !PicturePlain() || m_width <= 2 * kTextInset)
        return false;
    const Line& added = m_lines.back();
    const std::int32_t shift = added.height;
    if (shift >= m_height) return false;
    const ChatFontScope font;
    // Below: the new line's rows, its glyphs reaching above them, and what the box's foot cut
    // off the lines above it.
    const std::int32_t foot = std::max(m_height - shift - InkReach(added).above, 0);
    // Above: the lines the view no longer reaches are not drawn any more, though their glyphs
    // may have reached into the box.
    std::int32_t head = 0;
    // The formerly oldest drawn line in today's numbering: index 7 with one line removed is now 6.
    // Lines from there on whose foot is above the box have just left the view.
    const std::size_t firstGone = oldestDrawn - removed;
    std::int32_t bottom = m_height;
    for (std::size_t i = m_lines.size(); i-- > 0;) {
        const std::int32_t top = bottom - m_lines[i].height;
        if (i < firstGone) break;
        // A line whose foot lies at -1 with glyphs reaching 3 below it leaves ink in rows 0 and 1,
        // so head becomes 2.
        if (bottom < 0) head = std::max(head, bottom + InkReach(m_lines[i]).below);
        bottom = top;
    }
    head = std::min(head, m_height);
    // The two strips would meet and nothing would be saved, so the full drawing is left to the
    // caller.
    if (head >= foot) return false;
    PixelBlock& frame = *m_frames[0];
    const auto rowUnits = static_cast<std::ptrdiff_t>(frame.width);
    // Moves the picture up by the new line's height. Source and target overlap, which std::copy
    // allows here because the target starts before the source.
    std::copy(frame.pixels.begin() + shift * rowUnits, frame.pixels.begin() + m_height * rowUnits,
              frame.pixels.begin());
    if (head > 0) {
        FillBackgroundRows(0, head);
        PaintRows(0, head);
    }
    FillBackgroundRows(foot, m_height);
    PaintRows(foot, m_height);
    m_picture = CurrentPicture();
    return true;
}

void ChatTextBox::DrawLine(const SpanTarget& target, const ClipRect& clip, const Line& line,
                           std::int32_t top) const {
    const std::int32_t width = m_width - 2 * kTextInset;
    const auto draw = [&](const std::u16string& text, std::uint16_t colour) {
        if (m_wrap)
            UnicodeDrawStringWrap(target, width, text.c_str(), kTextInset, top, colour, clip, false);
        else
            UnicodeDrawString(target, text.c_str(), kTextInset, top, colour, clip);
    };
    draw(line.text, line.colour);
    const auto size = static_cast<std::int32_t>(line.text.size());
    // Without a valid name range, one drawing in the text colour is enough.
    if (line.nameStart < 0 || line.nameStart >= size || line.nameEnd < line.nameStart) return;
    // The glyphs up to the name's end are drawn again in the name's colour, then those before
    // its start once more in the text's: the same glyphs land on the same pixels.
    draw(line.text.substr(0, static_cast<std::size_t>(std::min(line.nameEnd + 1, size))), line.nameColour);
    if (line.nameStart > 0) draw(line.text.substr(0, static_cast<std::size_t>(line.nameStart)), line.colour);
}

void ChatTextBox::DrawCaret(const SpanTarget& target, const ClipRect& clip, std::int32_t top) const {
    const Line& newest = m_lines.back();
    std::int32_t x = 0, y = 0;
    // Capped because the newest line may be shorter than the one the caret was set for, as when
    // AddLine draws before Enter has moved the caret.
    const std::int32_t index = std::min(m_caret, static_cast<std::int32_t>(newest.text.size()));
    // Only wrapped text can put the caret on a lower row, so y stays 0 otherwise.
    if (m_wrap) {
        UnicodeCaretPos(index, newest.text.c_str(), m_width - 2 * kTextInset, x, y);
    } else {
        x = UnicodeStringWidthN(index, newest.text.c_str());
    }
    UnicodeDrawString(target, u"_", kTextInset + x, top + y, kCaretColour, clip);
}

void ChatTextBox::InvertRows(std::int32_t top, std::int32_t height) {
    PixelBlock& frame = *m_frames[0];
    // A 5-5-5 surface has no use for the top bit, and the mask keeps it 0: 0x7FFF becomes 0 and 0
    // becomes 0x7FFF.
    const std::uint16_t mask = GraphicManager::SurfaceIs565() ? 0xFFFF : 0x7FFF;
    // A line cut by an edge of the box is highlighted only in its visible rows, which also keeps
    // the writes inside the frame.
    const std::int32_t from = std::max(top, 0), to = std::min(top + height, m_height);
    for (std::int32_t y = from; y < to; ++y)
        for (std::int32_t x = kTextInset; x < m_width - kTextInset; ++x) {
            std::uint16_t& pixel = frame.pixels[static_cast<std::size_t>(y) * frame.width + static_cast<std::size_t>(x)];
            pixel = static_cast<std::uint16_t>(~pixel & mask);
        }
}

// Takes pixels directly, where ScrollTo takes a position on the bar's scale. Values out of range
// are brought to the nearest end.
void ChatTextBox::SetScrollPos(std::int32_t position) {
    m_scroll = position;
    ClampScroll();
    ReportScroll();
    Redraw();
}

// Takes y in box coordinates and walks the lines upwards as the drawing does. Returns the index,
// or -1 when no line is there, in which case the top is left unwritten.
std::int32_t ChatTextBox::GetLineAtMouse(std::int32_t y, std::int32_t* top) const {
    if (y < 0 || y >= m_height) return -1;
    std::int32_t bottom = m_total - m_scroll;
    for (std::size_t i = m_lines.size(); i-- > 0;) {
        const std::int32_t lineTop = bottom - m_lines[i].height;
        if (lineTop < m_height && y >= lineTop && y < bottom) {
            if (top != nullptr) *top = lineTop;
            return static_cast<std::int32_t>(i);
        }
        if (lineTop < 0) break;
        bottom = lineTop;
    }
    return -1;
}

// Asks for the mouse position itself because Redraw can be called without a mouse event, for
// example when lines scroll under a resting pointer.
std::int32_t ChatTextBox::LineUnderMouse(std::int32_t* top) const {
    std::int32_t x = 0, y = 0;
    MouseManager::GetMousePos(x, y);
    ScreenToGumpCoords(x, y);
    if (x < 0 || x >= m_width) return -1;
    return GetLineAtMouse(y, top);
}

void ChatTextBox::OnTranslation(ChatTextBox* box, const char16_t* name, const char16_t* text) {
    const std::u16string_view speaker = name != nullptr ? std::u16string_view(name) : std::u16string_view();
    const std::u16string_view said = text != nullptr ? std::u16string_view(text) : std::u16string_view();
    // Null pointers count as empty text by now, and a message with neither speaker nor words adds
    // no line.
    if (box == nullptr || (speaker.empty() && said.empty())) return;
    std::u16string line(speaker);
    // The separator is added only after a speaker: "Bob" and "hi" give "Bob: hi", while "hi" alone
    // stays "hi".
    if (!speaker.empty()) line += u": ";
    line += said;
    const char* code = LanguageManager::getUserLanguageCodeString();
    const auto colour = static_cast<std::uint16_t>(Config().chatColorText & 0x7FFF);
    box->AddLine(line, colour, 0, -1, -1, code != nullptr ? code : "");
}

void ChatTextBox::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    // A box that isn't a list leaves presses to its window. A list keeps them and acts on the
    // release.
    if (!m_selectable) ForwardLButtonDown(x, y);
}

void ChatTextBox::HandleLButtonUp(std::int32_t x, std::int32_t y) {
    if (!m_selectable) {
        ForwardLButtonUp(x, y);
        return;
    }
    // The capture is given back before the choice is reported, while this box is sure to exist.
    MouseManager::ReleaseCaptureOf(this);
    const std::int32_t line = GetLineAtMouse(y);
    if (line < 0 || !m_onChoose) return;
    // The receiver may delete this box with its panel: nothing of it is touched afterwards.
    const auto choose = m_onChoose;
    const std::u16string text = m_lines[static_cast<std::size_t>(line)].text;
    choose(text);
}

void ChatTextBox::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    if (!m_selectable)
        ForwardDrag(*this, x, y);
    else
        Redraw();
}

void ChatTextBox::HandleMouseMove(std::int32_t x, std::int32_t y) {
    CControlGump::HandleMouseMove(x, y);
    if (m_selectable) Redraw();
}

void ChatTextBox::HandleMouseMoveAway() {
    CControlGump::HandleMouseMoveAway();
    if (m_selectable) Redraw();
}

ChatListPanel::ChatListPanel(CGump* owner, std::span<const Item> items, std::int32_t background,
                             std::function<void(std::u16string_view)> chosen, std::function<void()> gone)
    : CControlGump(0, 0, nullptr, nullptr, 1, 0, 0), m_gone(std::move(gone)) {
    m_debugName = "ChatListPanel";
    // Created before the list, because each line added there reports its scroll range, and
    // UpdateScrollBar passes that to the bar.
    m_bar = CreateChatScrollBar(this);
    // The constructor has already added the box to this panel, so the smart pointer gives up its
    // ownership at once to avoid a second deletion.
    m_list = std::make_unique<ChatTextBox>(this).release();
    m_list->Configure(2048, 0);
    m_list->m_selectable = true;
    // Each item keeps to one row, which the height below relies on when it multiplies rows by the
    // line height.
    m_list->m_wrap = false;
    m_list->m_background = background;
    m_list->m_onChoose = std::move(chosen);
    const auto colour = static_cast<std::uint16_t>(Config().chatColorMenuOption & 0x7FFF);
    std::int32_t widest = 0;
    for (const Item& item : items) {
        m_list->AddLine(item.first, colour, colour, -1, -1, {});
        const ChatFontScope font;
        std::int32_t w = 0, h = 0, third = 0;
        UnicodeCalcInfo(item.first.c_str(), w, h, third);
        widest = std::max(widest, w);
    }
    const std::int32_t H = ArtSize(kBorderAcross).h, V = ArtSize(kBorderDown).w;
    const Size arrow = ArtSize(kArrowArt);
    const auto rows = static_cast<std::int32_t>(std::min<std::size_t>(items.size(), kPanelRows));
    // The 4 covers the text insets on both sides. With a widest item of 120, side borders of 6 and
    // an arrow of 14 the panel is 150 wide, and Layout gives the list 124 of it.
    std::int32_t width = widest + 2 * V + arrow.w + 4;
    std::int32_t height =
        std::max(kUnicodeLineHeight * rows + 2 * H, ArtSize(kThumbArt).h + 2 * H + 2 * arrow.h);
    if (owner != nullptr) {
        width = std::min(width, owner->m_width);
        height = std::min(height, owner->m_height - arrow.h - H);
    }
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
    Layout();
    // Joins the owner last, when size, borders and content are complete.
    AddTo(owner);
}

ChatListPanel::~ChatListPanel() {
    // Runs however the panel goes, by the right button or with its owner, so the one that opened
    // it can forget its pointer.
    if (m_gone) m_gone();
}

void ChatListPanel::Layout() {
    // The strips are cut to the panel's size when made, so a new size needs new ones. The bar and
    // the list are kept and only resized.
    for (ChatBorder* border : m_borders) DeleteGump(border);
    m_borders.clear();
    const std::int32_t H = ArtSize(kBorderAcross).h, V = ArtSize(kBorderDown).w, A = ArtSize(kArrowArt).w;
    auto border = [this](std::int32_t art, bool horizontal, std::int32_t x, std::int32_t y,
                         std::int32_t length) {
        m_borders.push_back(std::make_unique<ChatBorder>(this, art, horizontal, x, y, length).release());
    };
    border(kBorderAcross, true, 0, 0, m_width);
    border(kBorderAcross, true, 0, m_height - H, m_width);
    border(kBorderDown, false, 0, H, m_height - 2 * H);
    border(kBorderDown, false, m_width - V, H, m_height - 2 * H);
    m_bar->SetGeometry(V, H, m_height - 2 * H);
    m_list->SetGeometry(V + A, H, m_width - 2 * V - A, m_height - 2 * H);
    // SetGeometry leaves the view at the bottom, as suits a conversation; a list of choices has to
    // open at its first item.
    m_list->SetScrollPos(0);
}

// Only shrinks the panel, with the same room below as the constructor allows; it doesn't grow back
// when the owner does. Layout is skipped if nothing changed, which also keeps the scroll position.
void ChatListPanel::FitToOwner() {
    if (m_parent == nullptr) return;
    const std::int32_t room = m_parent->m_height - ArtSize(kArrowArt).h - ArtSize(kBorderAcross).h;
    bool changed = false;
    if (room < m_height) {
        m_height = std::max(room, 0);
        changed = true;
    }
    if (m_parent->m_width < m_width) {
        m_width = std::max(m_parent->m_width, 0);
        changed = true;
    }
    if (changed) Layout();
}

// Only visible children count, so a spot of the panel that none of them claims lets the mouse
// through to what lies beneath.
bool ChatListPanel::HitTest(std::int32_t x, std::int32_t y) {
    for (CGump* child = m_firstChild; child != nullptr; child = child->m_next)
        if (child->m_visible && child->HitTest(x - child->m_x, y - child->m_y)) return true;
    return false;
}

void ChatListPanel::HandleRButtonUp(std::int32_t, std::int32_t) {
    // The panel is gone after this call, and its destructor has told the opener.
    DeleteGump(this);
}

// The box number is ignored because this panel has a single list.
void ChatListPanel::UpdateScrollBar(std::int32_t position, std::int32_t range, std::int32_t) {
    if (m_bar != nullptr) m_bar->SetPosition(position, range);
}

void ChatListPanel::HandleScrollPos(std::int32_t position, std::int32_t range, CGump*) {
    m_list->ScrollTo(position, range);
}

void ChatListPanel::HandleScrollStep(std::int32_t down, CGump*) {
    m_list->ScrollLine(down != 0);
}

// The bar's own interface ends in the same handlers as the gump messages, so both ways of
// scrolling behave alike.
void ChatListPanel::ScrollStep(std::int32_t direction, OptScrollBar& bar) {
    HandleScrollStep(direction, &bar);
}

void ChatListPanel::ScrollTo(std::int32_t position, std::int32_t range, OptScrollBar& bar) {
    HandleScrollPos(position, range, &bar);
}
