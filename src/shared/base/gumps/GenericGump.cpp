/*
 * Turns a layout text of braced commands into a tree of elements, draws the shown ones into one
 * window image and sends the user's answer back. The constructor scans the layout once: Scan cuts
 * out commands, RunCommand fills an element and Append hangs it under the window or a group.
 * Redraw sizes and paints the image from ShownInOrder. Input handlers change element state and ask
 * for a redraw; a reply is gathered from the tree before the window is deleted. Elements refer to
 * each other by index, which stays valid while m_elements grows.
 */
#include "shared/base/gumps/GenericGump.h"

#include <algorithm>
#include <cstring>
#include <array>
#include <limits>

#include "shared/base/foundation/CUnicodeString.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/WindowReplyPackets.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/SkipDrawHandler.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/render/hue.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/DefManager.h"
#include "shared/base/resources/LanguageManager.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/HTMLBox.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/ui/TextOutline.h"

namespace {

using Type = GumpElementType;

// Must not be 0, because the copy into the window's image leaves out zero pixels and the outline
// would vanish.
constexpr std::uint16_t kOutlineColour = 1;
constexpr std::uint16_t kWhite = 0x7FFF;
constexpr std::uint32_t kTextLevel = 30;
constexpr std::size_t kLocalisedHtmlLimit = 1023;
// The area of four boxes at the full image cap, shared by all HTML boxes of one window.
constexpr std::int64_t kHtmlPixelBudget = std::int64_t{4} * kGumpImageLimit * kGumpImageLimit;
// What one window's elements may copy of its texts, all together: a layout can name one long
// text from thousands of elements, and each keeps, measures and draws its own copy.
constexpr std::size_t kTextCharBudget = std::size_t{1} << 15;
// What one redraw may spend on the elements drawn through a scratch image (texts, frames,
// item pictures): each costs its scratch pixels, and a character (looked up in the font to be
// measured, cut and drawn) as much as 512 pixels. Real windows spend a small
// part of it; a layout of thousands of window-sized texts would otherwise take minutes a click.
constexpr std::int64_t kRedrawWorkBudget = std::int64_t{1} << 23;
constexpr std::int32_t kKeyBackspace = 8;
constexpr std::int32_t kKeyTab = 9;
constexpr std::int32_t kKeyEnter = 13;
constexpr std::int32_t kKeyEscape = 27;
constexpr std::int32_t kKeyDelete = 0xE02E;
// HandleKey uses kKeyEnd and kKeyDown as the two ends of a range, so the codes between them are
// ignored as well.
constexpr std::int32_t kKeyEnd = 0xE023;
constexpr std::int32_t kKeyDown = 0xE028;

// Sums that may pass 32 bits are built in 64 and saturated here: 2147483647 + 2 stays 2147483647
// instead of turning negative.
std::int32_t Clamp32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// An image side: at least 1, at most the cap.
std::int32_t Side(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 1, kGumpImageLimit));
}

// The side of an element's scratch image that can reach the window's image: pixels past the
// window's edge are never copied, so they are not drawn (a hostile layout of many huge
// elements otherwise costs a full-size scratch image per element and redraw).
std::int32_t VisibleSide(std::int64_t origin, std::int64_t size, std::int32_t limit) {
    // In a window 400 wide, an element at x 350 with width 200 needs 50 columns. At x -20 up to
    // 420 may count, because the scratch image's first column lies 20 pixels left of the window.
    // The callers have already left when the origin is past the edge, where Side would still give
    // 1.
    return Side(std::min<std::int64_t>(size, std::int64_t{limit} - origin));
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The arguments of one command: signed decimal numbers apart by white space. A token that is
// not a number reads as 0; a missing one too. Numbers past 32 bits saturate.
class Arguments {
public:
    explicit Arguments(std::string_view rest) : m_rest(rest) {}
    // Each call consumes one token, so the order of calls is the order of a command's arguments.
    // "12abc" reads as 12, and once the text is used up each further call returns 0.
    std::int32_t Next() {
        std::size_t i = 0;
        while (i < m_rest.size() && IsSpace(m_rest[i])) ++i;
        bool negative = false;
        std::size_t start = i;
        if (i < m_rest.size() && (m_rest[i] == '-' || m_rest[i] == '+')) negative = m_rest[i++] == '-';
        std::int64_t value = 0;
        bool digits = false;
        while (i < m_rest.size() && m_rest[i] >= '0' && m_rest[i] <= '9') {
            digits = true;
            // Digits stop counting once the value passes 2^40. That keeps a long run of digits
            // from overflowing 64 bits, yet the value is already far enough past 32 bits for
            // Clamp32 to saturate it.
            if (value <= (std::int64_t{1} << 40)) value = value * 10 + (m_rest[i] - '0');
            ++i;
        }
        if (!digits) i = start;
        // Whatever is left of the token is not part of the number.
        while (i < m_rest.size() && !IsSpace(m_rest[i])) ++i;
        m_rest.remove_prefix(i);
        return digits ? Clamp32(negative ? -value : value) : 0;
    }

private:
    std::string_view m_rest;
};

enum class Keyword : std::uint8_t {
    Page,
    NoDispose,
    NoMove,
    NoClose,
    Group,
    GumpPic,
    TilePic,
    ResizePic,
    Text,
    CroppedText,
    TextEntry,
    Button,
    CheckBox,
    Radio,
    HtmlGump,
    XmfHtmlGump,
};

struct KeywordRow {
    std::string_view name;
    Keyword keyword;
};

// The names are in lower case because RunCommand folds the keyword to lower case before it
// compares.
constexpr std::array<KeywordRow, 16> kKeywords{{
    {"page", Keyword::Page},
    {"nodispose", Keyword::NoDispose},
    {"nomove", Keyword::NoMove},
    {"noclose", Keyword::NoClose},
    {"group", Keyword::Group},
    {"gumppic", Keyword::GumpPic},
    {"tilepic", Keyword::TilePic},
    {"resizepic", Keyword::ResizePic},
    {"text", Keyword::Text},
    {"croppedtext", Keyword::CroppedText},
    {"textentry", Keyword::TextEntry},
    {"button", Keyword::Button},
    {"checkbox", Keyword::CheckBox},
    {"radio", Keyword::Radio},
    {"htmlgump", Keyword::HtmlGump},
    {"xmfhtmlgump", Keyword::XmfHtmlGump},
}};

// Copies the non-zero pixels of a scratch image to (x, y) of the window image, clipped.
void CopyScratch(const PixelBlock& scratch, PixelBlock& image, std::int32_t x, std::int32_t y) {
    BlitPixels(SpanCopyNonZero, scratch.Pixels(), scratch.width, scratch.height, x, y, image.pixels,
               image.width, image.height);
}

// Colours are kept in their unwidened form and converted just before drawing, and only when the
// display uses 565.
std::uint16_t Display(std::uint16_t c) {
    return Config().use565 ? Widen565(c) : c;
}

std::u16string CutToWidth(const std::u16string& text, std::int32_t boxWidth) {
    if (UnicodeStringWidth(text.c_str()) <= boxWidth) return text;
    const std::int32_t dots = UnicodeStringWidth(u"...");
    std::int32_t width = 0;
    std::size_t keep = 0;
    for (; keep < text.size(); ++keep) {
        const std::int32_t w = UnicodeCharWidth(text[keep]);
        // Room for the dots is reserved with every character. With characters 10 wide, dots 6 wide
        // and a box of 50, four are kept (40 + 6 = 46) and a fifth would make 56. A box narrower
        // than the dots yields the dots alone, which the scratch image then cuts.
        if (width + w + dots >= boxWidth) break;
        width += w;
    }
    return text.substr(0, keep) + u"...";
}

void InstallHooks() {
    // The hooks take a plain CGump and find the window by a cast, so another kind of gump is
    // ignored. They are shared by all windows: the first one installs them, and a hook already set
    // is kept.
    GumpManagerHooks& hooks = CGumpManager::Hooks();
    auto& loseFocus = hooks.loseFocus[static_cast<std::size_t>(LoseFocusKind::Generic)];
    if (!loseFocus)
        loseFocus = [](CGump& gump) {
            if (auto* generic = dynamic_cast<GenericGump*>(&gump)) generic->OnLoseFocus();
        };
    if (!hooks.closeGenericWithReply)
        hooks.closeGenericWithReply = [](CGump& gump, std::int32_t gumpId, std::int32_t button) {
            if (auto* generic = dynamic_cast<GenericGump*>(&gump))
                generic->CloseWithReply(static_cast<std::uint32_t>(gumpId),
                                        static_cast<std::uint32_t>(button));
        };
}

}  // namespace

// ---- elements -------------------------------------------------------------------------------

bool GenericGumpElement::Contains(std::int32_t px, std::int32_t py) const {
    // The sums are made in 64 bits, since a layout can give an x and a width near the 32-bit
    // limit. The far edges are outside: x 10 with width 5 holds 10 to 14, and a size of 0 holds
    // nothing.
    const std::int64_t x0 = x, y0 = y;
    return x0 <= px && px < x0 + width && y0 <= py && py < y0 + height;
}

void GenericGumpElement::Draw(GenericGump& window) const {
    // A group is just a holder, and an HTML box is a child gump that draws itself.
    if (type == Type::Group || type == Type::Html) return;
    PixelBlock* image = window.CurrentFrame();
    if (image == nullptr) return;
    switch (type) {
        case Type::Picture:
        case Type::Button:
        case Type::CheckBox:
        case Type::Radio:
            // The second art shows a held button or a switch that is on. This art goes straight
            // into the window's image without a scratch image, so it spends no draw work.
            DrawGumpArt(SpanCopyNonZero, state != 0 ? secondArt : art, x, y, image->pixels, image->width,
                        image->height);
            return;
        case Type::ItemPicture: {
            const ArtItem item = GetArtItem(static_cast<std::uint32_t>(art) + kItemArtBase);
            // The checks come before the allocation, so an element that cannot show costs no
            // scratch image.
            if (!item || width <= 0 || height <= 0 || x >= image->width || y >= image->height) return;
            PixelBlock scratch(static_cast<std::uint16_t>(VisibleSide(x, width, image->width)),
                               static_cast<std::uint16_t>(VisibleSide(y, height, image->height)));
            // The work is paid before it is done; once the budget is gone the element is left out.
            if (!window.SpendDrawWork(std::int64_t{scratch.width} * scratch.height)) return;
            // The span target is shared state. It points at the scratch image just for this
            // drawing and has to be restored before other drawing goes on.
            const SpanTarget saved = GetSpanTarget();
            SetSpanTarget(plat::Surface16{scratch.width, scratch.height, scratch.width, scratch.Pixels()});
            // The element's hue counts from 1 and the hue index from 0, so hue 1 becomes index 0.
            // A hue outside the table draws the picture in its own colours.
            const bool hued = itemHue >= 1 && itemHue <= kHueCount;
            if (hued) SetHueIndex(itemHue - 1);
            DrawArt(hued ? SpanHue : SpanCopyNonZero, item, 0, 0);
            SetSpanTarget(saved);
            // Zero pixels are left as they are, because the copy into the window takes them as
            // transparent.
            if (Config().use565)
                for (std::uint16_t& p : scratch.pixels)
                    if (p != 0) p = Widen565(p);
            CopyScratch(scratch, *image, x, y);
            return;
        }
        case Type::Frame: {
            if (width <= 0 || height <= 0 || x >= image->width || y >= image->height) return;
            // A frame is charged and drawn at its own size up to the cap, not just its visible
            // part, because the place of its right and bottom borders depends on the full size.
            if (!window.SpendDrawWork(std::int64_t{Side(width)} * Side(height))) return;
            PixelBlock scratch(static_cast<std::uint16_t>(Side(width)),
                               static_cast<std::uint16_t>(Side(height)));
            DrawGumpArtFrame(art, scratch, true);
            CopyScratch(scratch, *image, x, y);
            return;
        }
        case Type::Text:
        case Type::CroppedText:
        case Type::TextEntry: {
            if (width <= 0 || height <= 0 || x >= image->width || y >= image->height) return;
            // The characters are paid for before the text is measured or cut, since measuring is
            // part of the cost. Ten characters cost 512 * 11 = 5632; the scratch pixels are
            // charged separately below, once their number is known.
            if (!window.SpendDrawWork(512 * (static_cast<std::int64_t>(text.size()) + 1))) return;
            std::u16string shown = type == Type::CroppedText ? CutToWidth(text, width) : text;
            // The caret is added to the drawn copy alone, so it never becomes part of the entry's
            // text or of the reply.
            if (type == Type::TextEntry && state != 0) shown += u'_';
            // The scratch image holds the text and its outline, no more of the box.
            std::int32_t textWidth = 0, textHeight = 0, third = 0;
            UnicodeCalcInfo(shown.c_str(), textWidth, textHeight, third);
            // The 2 extra pixels leave one on each side for the outline, which is why the text is
            // drawn at (1, 1).
            PixelBlock scratch(
                static_cast<std::uint16_t>(VisibleSide(x, std::min<std::int64_t>(width, textWidth + 2), image->width)),
                static_cast<std::uint16_t>(
                    VisibleSide(y, std::min<std::int64_t>(height, textHeight + 2), image->height)));
            if (!window.SpendDrawWork(std::int64_t{scratch.width} * scratch.height)) return;
            // The hue names its table entry directly; one past the table draws white.
            const std::uint16_t colour =
                art >= 0 && art < kHueCount ? HueColor(art, kTextLevel) : static_cast<std::uint16_t>(kWhite);
            const SpanTarget target(
                plat::Surface16{scratch.width, scratch.height, scratch.width, scratch.Pixels()});
            UnicodeDrawString(target, shown.c_str(), 1, 1, Display(colour), target.Bounds());
            // The outline surrounds pixels that are already drawn, so it has to follow the text.
            AddTextOutline(scratch.Pixels(), scratch.width, scratch.height, kOutlineColour);
            CopyScratch(scratch, *image, x, y);
            return;
        }
        default:
            return;
    }
}

// Returns the index of the topmost element at the point within this subtree, or kNoElement. This
// element's own page is not tested, so the caller has to know that it is shown. A group is never
// the answer, though its children may be.
std::int32_t GenericGumpElement::HitTest(const GenericGump& window, std::int32_t px, std::int32_t py) const {
    // In drawing order a child comes after its parent and a later sibling's subtree after an
    // earlier one's, so the last element of the shown subtree that holds the point is the one
    // the rule picks.
    const auto& all = window.m_elements;
    std::int32_t answer = kNoElement;
    if (type != Type::Group && Contains(px, py)) answer = index;
    std::int32_t at = firstChild;
    while (at != kNoElement && at != index) {
        const GenericGumpElement& e = all[static_cast<std::size_t>(at)];
        const bool shown = window.Shown(at);
        if (shown && e.type != Type::Group && e.Contains(px, py)) answer = at;
        // A hidden element is passed over with its whole subtree, even when a child's own page
        // would show.
        if (shown && e.firstChild != kNoElement) {
            at = e.firstChild;
            continue;
        }
        // Up until a list goes on, never past this element.
        while (at != index && all[static_cast<std::size_t>(at)].next == kNoElement)
            at = all[static_cast<std::size_t>(at)].parent;
        if (at == index) break;
        at = all[static_cast<std::size_t>(at)].next;
    }
    return answer;
}

void GenericGumpElement::HandleMouseMove(GenericGump&, std::int32_t, std::int32_t) {
    // The HTML boxes are gumps of their own and take the mouse from the manager.
}

// The result is always true, so a press goes on to the hit element of each further top-level
// subtree under the mouse. Where several set m_pressed, the last one stays.
bool GenericGumpElement::Press(GenericGump& window, std::int32_t, std::int32_t) {
    switch (type) {
        case Type::Button:
            state = 1;
            window.m_pressed = index;
            window.m_redrawWanted = true;
            break;
        case Type::CheckBox:
        case Type::Radio:
            // Nothing changes on the press; a switch changes on release, and only if the mouse is
            // still over it.
            window.m_pressed = index;
            break;
        case Type::TextEntry:
            // Within the focused window the caret moves from entry to entry and the window
            // redraws once when the press is over; losing the focus redraws it at once, which
            // a press over many overlapping entries would do once for each.
            if (CGumpManager::focusGump == &window) {
                if (window.m_focused != kNoElement)
                    window.m_elements[static_cast<std::size_t>(window.m_focused)].state = 0;
            } else {
                CGumpManager::KillFocus();
                CGumpManager::SetFocus(&window);
            }
            // The entry is marked after the focus calls, so an OnLoseFocus that they cause cannot
            // clear it again.
            state = 1;
            window.m_focused = index;
            window.m_redrawWanted = true;
            break;
        default:
            break;
    }
    return true;
}

// Returns false only when a reply was sent, which tells HandleLButtonUp to stop and delete the
// window. The point given is where the mouse was let go, so letting go outside the element cancels
// its action.
bool GenericGumpElement::Release(GenericGump& window, std::int32_t px, std::int32_t py) {
    window.m_pressed = kNoElement;
    switch (type) {
        case Type::Button:
            if (Contains(px, py)) {
                // A reply takes precedence: a button with both flags answers and never turns the
                // page.
                if ((flags & kGumpButtonReply) != 0) {
                    window.SendGenericGumpReplyPacket(static_cast<std::uint32_t>(id));
                    return false;  // the window deletes itself
                }
                if ((flags & kGumpButtonPage) != 0) {
                    // A button inside a group turns the page of that group's children; one
                    // directly in the window turns the window's page. With target 2 the elements
                    // of page 2 and page 0 are then shown.
                    if (parent != kNoElement)
                        window.m_elements[static_cast<std::size_t>(parent)].childPage = pageTarget;
                    else
                        window.m_currentPage = pageTarget;
                }
            }
            state = 0;
            window.m_redrawWanted = true;
            return true;
        case Type::CheckBox:
            if (Contains(px, py)) {
                state = state != 0 ? 0 : 1;
                window.m_redrawWanted = true;
            }
            return true;
        case Type::Radio:
            // A radio that is on stays on; clicking another one in its list is what clears it.
            if (Contains(px, py) && state == 0) {
                window.SetRadio(index);
                window.m_redrawWanted = true;
            }
            return true;
        default:
            return true;
    }
}

// ---- the window -----------------------------------------------------------------------------

GenericGump::GenericGump(std::uint32_t serial, std::uint32_t gumpId, std::int32_t x, std::int32_t y,
                         std::string_view layout, std::vector<std::u16string> texts)
    : CGump(x, y, nullptr, nullptr, 1, 1, 1), m_serial(serial), m_gumpId(gumpId), m_texts(std::move(texts)) {
    m_debugName = "generic gump";
    // The hooks are in place before the window can take the focus, because losing it is reported
    // through them.
    InstallHooks();
    // The texts are already stored, and the scan reads them by index. The redraw comes last, since
    // it takes the window's size from the finished tree.
    Scan(layout);
    Redraw();
}

GenericGump::~GenericGump() = default;

// Each use is charged, also when several elements name the same text. An index outside the list
// gives an empty text and costs nothing.
const std::u16string& GenericGump::TextAt(std::int64_t index) {
    static const std::u16string empty;
    if (index < 0 || index >= static_cast<std::int64_t>(m_texts.size())) return empty;
    const std::u16string& text = m_texts[static_cast<std::size_t>(index)];
    // m_textChars never passes the budget, so the subtraction cannot wrap. A refused text is not
    // charged: after 30000 of the 32768 characters, another 30000 are refused but 100 still fit.
    if (text.size() > kTextCharBudget - m_textChars) {
        if (!m_textBudgetSpent)
            QZReport::warning("GenericGump: window %u names more than %zu characters of text; later "
                              "elements are left empty.\n",
                              m_gumpId, kTextCharBudget);
        m_textBudgetSpent = true;
        return empty;
    }
    m_textChars += text.size();
    return text;
}

// Takes the cost from what is left for this redraw and says whether the element may be drawn. The
// warning appears once per window, however many redraws run out.
bool GenericGump::SpendDrawWork(std::int64_t cost) {
    if (cost <= m_drawWorkLeft) {
        m_drawWorkLeft -= cost;
        return true;
    }
    if (!m_drawBudgetSpent)
        QZReport::warning("GenericGump: window %u draws no more elements once a redraw has cost %lld "
                          "pixels and characters.\n",
                          m_gumpId, static_cast<long long>(kRedrawWorkBudget));
    m_drawBudgetSpent = true;
    // The first refusal uses up the rest, so no cheaper element further on in the drawing order is
    // drawn after one has been left out.
    m_drawWorkLeft = 0;
    return false;
}

void GenericGump::Scan(std::string_view layout) {
    // The layout is a C text: it ends at its first zero.
    layout = layout.substr(0, layout.find('\0'));
    std::size_t at = 0;
    // Text between commands is skipped: "{page 1} x {group 2}" runs two commands and ignores the
    // x.
    while (true) {
        const std::size_t open = layout.find('{', at);
        if (open == std::string_view::npos) return;
        std::size_t start = open + 1;
        while (start < layout.size() && IsSpace(layout[start])) ++start;
        std::size_t close = layout.find('}', start);
        // A last command without its closing brace runs to the end of the layout and still counts.
        if (close == std::string_view::npos) close = layout.size();
        // A longer command keeps what its buffer holds; the scan goes on after its brace.
        std::string_view command = layout.substr(start, std::min(close - start, kGumpCommandBuffer - 1));
        while (!command.empty() && IsSpace(command.back())) command.remove_suffix(1);
        RunCommand(command);
        if (close >= layout.size()) return;
        at = close + 1;
    }
}

// Runs one command with its braces removed. Some commands change the window or the scan state and
// return; the others fill an element that Append places. An unknown keyword is ignored.
void GenericGump::RunCommand(std::string_view command) {
    std::size_t i = 0;
    while (i < command.size() && command[i] == ' ') ++i;
    std::string keyword;
    // The keyword ends at a blank, while the arguments after it may be separated by any white
    // space.
    while (i < command.size() && command[i] != ' ') {
        const char c = command[i++];
        keyword.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    if (i < command.size()) ++i;  // the one blank after the keyword
    const auto row = std::find_if(kKeywords.begin(), kKeywords.end(),
                                  [&](const KeywordRow& r) { return r.name == keyword; });
    if (row == kKeywords.end()) return;
    Arguments args(command.substr(i));

    GenericGumpElement e;
    // Page and group carry over from command to command, so an element belongs to the last ones
    // named before it.
    e.page = m_scanPage;
    e.group = m_scanGroup;
    auto place = [&](Type type, std::int32_t x, std::int32_t y) {
        e.type = type;
        e.x = x;
        e.y = y;
    };
    switch (row->keyword) {
        case Keyword::Page:
            m_scanPage = args.Next();
            return;
        // This and the next two commands act on the whole window wherever they stand in the
        // layout, and add no element.
        case Keyword::NoDispose:
            m_closedByCloseAll = 0;
            return;
        case Keyword::NoMove:
            m_movable = 0;
            return;
        case Keyword::NoClose:
            m_closedByRightClick = 0;
            return;
        case Keyword::Group: {
            const std::int32_t n = args.Next();
            e.type = Type::Group;
            e.group = n;
            // The group is appended while m_scanGroup still names the previous one, so it becomes
            // a child of that group. After "{group 1}{group 2}" group 2 hangs under group 1, and
            // later elements go into group 2.
            Append(std::move(e));
            m_scanGroup = n;
            m_cachedGroup = -1;  // a new group may come first in the search
            return;
        }
        case Keyword::GumpPic: {
            // The numbers are read into named variables first because C++ does not fix the order
            // in which function arguments are evaluated; with the calls inside place, x and y
            // could be swapped.
            const std::int32_t x = args.Next(), y = args.Next();
            place(Type::Picture, x, y);
            e.art = args.Next();
            GetGumpArtSize(e.art, e.width, e.height);
            break;
        }
        case Keyword::TilePic: {
            const std::int32_t x = args.Next(), y = args.Next();
            place(Type::ItemPicture, x, y);
            e.art = args.Next();
            // The table can replace a picture by another one with a hue. Its keys include
            // kItemArtBase, so the base is added for the lookup and taken off the result.
            if (const CDefTable* table = DefManager::GetTable(DefManager::kArtDef)) {
                const std::uint32_t key = static_cast<std::uint32_t>(e.art) + kItemArtBase;
                if (const CDefEntry* entry = table->Find(key)) {
                    e.art = static_cast<std::int32_t>(table->Remap(key, 0) - kItemArtBase);
                    e.itemHue = entry->hue;
                }
            }
            // Measured after the replacement, so the element's box fits the picture that will be
            // drawn.
            const ArtItem item = GetArtItem(static_cast<std::uint32_t>(e.art) + kItemArtBase);
            e.width = item ? item.Width() : 0;
            e.height = item ? item.Height() : 0;
            break;
        }
        case Keyword::ResizePic: {
            const std::int32_t x = args.Next(), y = args.Next();
            place(Type::Frame, x, y);
            e.art = args.Next();
            e.width = args.Next();
            e.height = args.Next();
            break;
        }
        case Keyword::Text: {
            const std::int32_t x = args.Next(), y = args.Next();
            place(Type::Text, x, y);
            // For the text elements the art field holds the hue.
            e.art = args.Next();
            e.text = TextAt(args.Next());
            std::int32_t w = 0, h = 0, third = 0;
            UnicodeCalcInfo(e.text.c_str(), w, h, third);
            // The box comes from the text itself, with one pixel on each side for the outline.
            e.width = Clamp32(std::int64_t{w} + 2);
            e.height = Clamp32(std::int64_t{h} + 2);
            break;
        }
        case Keyword::CroppedText:
        case Keyword::TextEntry: {
            const std::int32_t x = args.Next(), y = args.Next();
            place(row->keyword == Keyword::TextEntry ? Type::TextEntry : Type::CroppedText, x, y);
            e.width = Clamp32(std::int64_t{args.Next()} + 2);
            e.height = Clamp32(std::int64_t{args.Next()} + 2);
            e.art = args.Next();
            // An entry has its id between the hue and the text index. Reading it for cropped text
            // too would shift the text index by one.
            if (e.type == Type::TextEntry) e.id = args.Next();
            e.text = TextAt(args.Next());
            break;
        }
        case Keyword::Button: {
            const std::int32_t x = args.Next(), y = args.Next();
            place(Type::Button, x, y);
            e.art = args.Next();
            e.secondArt = args.Next();
            // In "button 10 20 100 101 1 0 7" the 1 sets the reply flag, the 0 leaves out the page
            // flag, and 7 is the id sent in the reply.
            if (args.Next() != 0) e.flags |= kGumpButtonReply;
            e.pageTarget = args.Next();
            if (e.pageTarget != 0) e.flags |= kGumpButtonPage;
            e.id = args.Next();
            GetGumpArtSize(e.art, e.width, e.height);
            break;
        }
        case Keyword::CheckBox:
        case Keyword::Radio: {
            const std::int32_t x = args.Next(), y = args.Next();
            place(row->keyword == Keyword::Radio ? Type::Radio : Type::CheckBox, x, y);
            e.art = args.Next();
            e.secondArt = args.Next();
            // For a switch this argument is the starting state, where any value but 0 means on.
            e.pageTarget = args.Next();
            e.state = e.pageTarget;
            e.id = args.Next();
            GetGumpArtSize(e.art, e.width, e.height);
            break;
        }
        case Keyword::HtmlGump:
        case Keyword::XmfHtmlGump: {
            const std::int32_t x = args.Next(), y = args.Next();
            place(Type::Html, x, y);
            e.width = args.Next();
            e.height = args.Next();
            const std::int32_t source = args.Next();
            const std::int32_t background = args.Next();
            const std::int32_t scrollbar = args.Next();
            std::u16string text;
            if (row->keyword == Keyword::HtmlGump) {
                text = TextAt(source);
            } else {
                // Here the number names a localised text, not one of the window's own, so it does
                // not count against the text budget and has its own length limit.
                CUnicodeString localised;
                LanguageManager::getTextlocString(localised, source);
                text.assign(localised.GetBuffer(),
                            static_cast<std::size_t>(std::max(localised.GetLength(), 0)));
                if (text.size() > kLocalisedHtmlLimit) text.resize(kLocalisedHtmlLimit);
            }
            std::int32_t found = kNoElement;
            // The group is looked up before the box is made, so no box is created for an element
            // that Append would drop.
            if (!FindGroup(m_scanGroup, found)) return;
            MakeHtml(e, text, background, scrollbar);
            Append(std::move(e));
            return;
        }
    }
    Append(std::move(e));
}

// Creates the box as a child gump of the window and keeps its pointer in the element, through
// which Redraw shows and hides it. When no box is made, the element stays without one.
void GenericGump::MakeHtml(GenericGumpElement& e, std::u16string_view text, std::int32_t background,
                           std::int32_t scrollbar) {
    std::uint32_t style = background != 0 ? 0x2002u : 0x2082u;
    if (scrollbar == 0) style |= kHtmlBoxNoScrollBar;
    e.html = CreateHTMLBox(this, 0, style, false);
    if (e.html == nullptr) return;
    e.html->SetText(text, scrollbar != 0 && background == 0 ? 0x7bde : 1);
    // Each box keeps a picture of its own size: boxes stay within the window's cap, and all of
    // them together within a few windows' worth, so that a layout cannot ask for gigabytes.
    std::int64_t w = Side(e.width), h = Side(e.height);
    // Four boxes at the full cap use the budget exactly, and a fifth becomes 1 x 1. The sum is
    // then set past the budget, so later boxes are 1 x 1 too, however small they ask to be, and
    // the warning is not repeated.
    if (m_htmlPixels + w * h > kHtmlPixelBudget) {
        if (m_htmlPixels <= kHtmlPixelBudget)
            QZReport::warning("GenericGump: HTML boxes past %lld pixels are drawn 1 x 1.\n",
                              static_cast<long long>(kHtmlPixelBudget));
        w = h = 1;
        m_htmlPixels = kHtmlPixelBudget + 1;
    } else {
        m_htmlPixels += w * h;
    }
    e.html->SetBounds(e.x, e.y, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h));
}

// The result says whether the group exists, and found says where. Group 0 is the window itself:
// true with kNoElement. Otherwise it is the first element with that group number.
bool GenericGump::FindGroup(std::int32_t group, std::int32_t& found) {
    found = kNoElement;
    if (group == 0) return true;
    // Consecutive elements usually ask for the same group, so the last answer is kept, a failed
    // search included; otherwise each element would walk the whole tree. The index stays valid
    // because elements are added at the end and never removed.
    if (m_cachedGroup == group) {
        found = m_cachedPlace;
        return m_cachedFound;
    }
    bool any = false;
    // Depth first in layout order, an element before its children, without recursion.
    std::int32_t at = m_first;
    while (at != kNoElement) {
        const GenericGumpElement& e = m_elements[static_cast<std::size_t>(at)];
        if (e.group == group) {
            found = at;
            any = true;
            break;
        }
        if (e.firstChild != kNoElement) {
            at = e.firstChild;
            continue;
        }
        while (at != kNoElement && m_elements[static_cast<std::size_t>(at)].next == kNoElement)
            at = m_elements[static_cast<std::size_t>(at)].parent;
        if (at != kNoElement) at = m_elements[static_cast<std::size_t>(at)].next;
    }
    m_cachedGroup = group;
    m_cachedPlace = found;
    m_cachedFound = any;
    return any;
}

// Stores the element and links it as the last child of its holder, so lists keep the layout's
// order, which is also the drawing order. Returns its index, or kNoElement when the group is
// missing.
std::int32_t GenericGump::Append(GenericGumpElement e) {
    // The group the element goes to is the one current before a group command.
    const std::int32_t searchGroup = m_scanGroup;
    std::int32_t holder = kNoElement;
    if (!FindGroup(searchGroup, holder)) {
        // The box would otherwise stay in the window with no element to show, hide or place it.
        if (e.html != nullptr) DeleteGump(e.html);
        return kNoElement;
    }
    const auto index = static_cast<std::int32_t>(m_elements.size());
    e.index = index;
    e.parent = holder;
    // A holder starts on page 1, so its children of page 1 and page 0 show first.
    e.childPage = 1;
    e.next = kNoElement;
    m_elements.push_back(std::move(e));
    if (holder == kNoElement) {
        if (m_last != kNoElement)
            m_elements[static_cast<std::size_t>(m_last)].next = index;
        else
            m_first = index;
        m_last = index;
    } else {
        // This reference is taken after push_back, which may move the elements; one taken earlier
        // could dangle.
        GenericGumpElement& h = m_elements[static_cast<std::size_t>(holder)];
        if (h.lastChild != kNoElement)
            m_elements[static_cast<std::size_t>(h.lastChild)].next = index;
        else
            h.firstChild = index;
        h.lastChild = index;
    }
    return index;
}

// Page 0 is shown on all pages. Otherwise the element's page is compared with its direct parent's
// childPage, or with the window's page at the top level. Hidden ancestors are not noticed here, so
// tree walks have to skip the subtree of a hidden element themselves.
bool GenericGump::Shown(std::int32_t i) const {
    const GenericGumpElement& e = m_elements[static_cast<std::size_t>(i)];
    if (e.page == 0) return true;
    const std::int32_t page =
        e.parent == kNoElement ? m_currentPage : m_elements[static_cast<std::size_t>(e.parent)].childPage;
    return e.page == page;
}

template <typename Fn>
void GenericGump::ForEachShownTop(Fn fn) const {
    for (std::int32_t at = m_first; at != kNoElement;) {
        const std::int32_t next = m_elements[static_cast<std::size_t>(at)].next;
        // The callback ends the walk by returning false. Shown is asked at each step, so a page
        // turned by the callback already counts for the elements after it.
        if (Shown(at) && !fn(at)) return;
        at = next;
    }
}

// Lists a parent before its children and siblings in layout order. Later entries are drawn over
// earlier ones, and HitTest relies on that order as well.
std::vector<std::int32_t> GenericGump::ShownInOrder() const {
    std::vector<std::int32_t> order;
    std::int32_t at = m_first;
    while (at != kNoElement) {
        const GenericGumpElement& e = m_elements[static_cast<std::size_t>(at)];
        const bool shown = Shown(at);
        if (shown) order.push_back(at);
        if (shown && e.firstChild != kNoElement) {
            at = e.firstChild;
            continue;
        }
        // At the end of a list the walk climbs until an ancestor has a next sibling; from the last
        // top-level element it reaches kNoElement and ends.
        while (at != kNoElement && m_elements[static_cast<std::size_t>(at)].next == kNoElement)
            at = m_elements[static_cast<std::size_t>(at)].parent;
        if (at != kNoElement) at = m_elements[static_cast<std::size_t>(at)].next;
    }
    return order;
}

void GenericGump::Redraw() {
    m_redrawWanted = false;
    const std::vector<std::int32_t> order = ShownInOrder();
    // The size is found once: every shown element's box, in 64 bits, capped.
    std::int64_t right = 1, bottom = 1;
    for (const std::int32_t i : order) {
        const GenericGumpElement& e = m_elements[static_cast<std::size_t>(i)];
        // HTML boxes are separate gumps, so they do not enlarge the window's image.
        if (e.type == Type::Group || e.type == Type::Html) continue;
        // Widths of 300 at x 20 and 50 at x 400 make the image 450 wide. It starts at 1 x 1, so a
        // window without visible elements still has an image.
        right = std::max<std::int64_t>(right, std::int64_t{e.x} + e.width);
        bottom = std::max<std::int64_t>(bottom, std::int64_t{e.y} + e.height);
    }
    const std::int32_t w = Side(right), h = Side(bottom);
    if (m_frames.empty()) m_frames.resize(1);
    // A window of the same size keeps its image, cleared: a click redraws it, and a large image
    // made anew each time costs far more than the drawing.
    PixelBlock* kept = m_frames[0].get();
    if (kept != nullptr && kept->width == w && kept->height == h && kept->pixels.size() == std::size_t(w) * h)
        std::memset(kept->pixels.data(), 0, kept->pixels.size() * sizeof(std::uint16_t));
    else
        m_frames[0] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h));
    m_width = w;
    m_height = h;
    m_pitch = w;
    m_currentFrame = 0;
    // The budget is renewed for each redraw, so a page that ran out does not affect the next one.
    m_drawWorkLeft = kRedrawWorkBudget;
    // All boxes are hidden first, because order holds shown elements only and a box on a page just
    // left would otherwise stay visible.
    for (GenericGumpElement& e : m_elements)
        if (e.html != nullptr) e.html->m_visible = 0;
    for (const std::int32_t i : order) {
        GenericGumpElement& e = m_elements[static_cast<std::size_t>(i)];
        if (e.html != nullptr)
            e.html->m_visible = 1;
        else
            e.Draw(*this);
    }
}

// Only the elements take the mouse: a point in the window between them is no hit.
bool GenericGump::HitTest(std::int32_t x, std::int32_t y) {
    bool hit = false;
    ForEachShownTop([&](std::int32_t i) {
        hit = m_elements[static_cast<std::size_t>(i)].HitTest(*this, x, y) != kNoElement;
        return !hit;
    });
    return hit;
}

void GenericGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    BringToFront(false);
    m_mouseDown = 1;
    // The press point has two later uses: it is the anchor for dragging the window, and the
    // release looks up the pressed elements by it.
    m_downX = x;
    m_downY = y;
    ForEachShownTop([&](std::int32_t i) {
        const std::int32_t hit = m_elements[static_cast<std::size_t>(i)].HitTest(*this, x, y);
        if (hit == kNoElement) return true;
        return m_elements[static_cast<std::size_t>(hit)].Press(*this, x, y);
    });
    // The presses merely ask for a redraw, so several overlapping elements cost a single one.
    RedrawIfWanted();
}

void GenericGump::HandleLButtonUp(std::int32_t x, std::int32_t y) {
    m_mouseDown = 0;
    bool answered = false;
    ForEachShownTop([&](std::int32_t i) {
        // The elements are found by the press point, so they are the ones that took the press. The
        // release point is passed on so that each can check whether the mouse is still over it.
        const std::int32_t hit = m_elements[static_cast<std::size_t>(i)].HitTest(*this, m_downX, m_downY);
        if (hit == kNoElement) return true;
        answered = !m_elements[static_cast<std::size_t>(hit)].Release(*this, x, y);
        // The walk stops at the first reply, so one click sends no more than one.
        return !answered;
    });
    MouseManager::SetCapture(nullptr);
    if (answered) {
        DeleteGump(this);  // last: nothing touches the window after this
        return;
    }
    RedrawIfWanted();
}

void GenericGump::RedrawIfWanted() {
    if (!m_redrawWanted) return;
    m_redrawWanted = false;
    Redraw();
}

void GenericGump::HandleRButtonUp(std::int32_t, std::int32_t) {
    MouseManager::SetCapture(nullptr);
    if (m_closedByRightClick == 0) return;
    // Button 0 stands for closing without a button. The reply is sent before the deletion because
    // it is gathered from the elements.
    SendGenericGumpReplyPacket(0);
    DeleteGump(this);
}

void GenericGump::HandleMouseMove(std::int32_t x, std::int32_t y) {
    ForEachShownTop([&](std::int32_t i) {
        GenericGumpElement& e = m_elements[static_cast<std::size_t>(i)];
        if (e.HitTest(*this, x, y) != kNoElement) e.HandleMouseMove(*this, x, y);
        return true;
    });
}

void GenericGump::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    // A held button or switch keeps the window still. A text entry does not set m_pressed, so the
    // window can be dragged by one.
    if (m_movable == 0 || m_mouseDown == 0 || m_pressed != kNoElement) return;
    Move(x - m_downX, y - m_downY, true);
}

// Keys go to the focused entry and edit its end: a character is appended, and both Backspace and
// Delete remove the last one.
void GenericGump::HandleKey(std::int32_t key) {
    if (m_focused == kNoElement) return;
    GenericGumpElement& entry = m_elements[static_cast<std::size_t>(m_focused)];
    if (key == kKeyBackspace || key == kKeyDelete) {
        if (!entry.text.empty()) {
            entry.text.pop_back();
            Redraw();
        }
        return;
    }
    if (key == kKeyEnter || key == kKeyEscape) {
        // The entry is left through the manager, whose lose-focus hook leads to OnLoseFocus; the
        // caret is removed there.
        CGumpManager::KillFocus();
        return;
    }
    // These codes lie within the 16-bit range accepted below, so they have to be filtered out
    // before a key is taken for a character.
    if (key == kKeyTab || (key >= kKeyEnd && key <= kKeyDown)) return;
    if (key < 0 || key > 0xFFFF) return;
    const auto c = static_cast<char16_t>(key);
    // A character the font cannot draw is refused, and so is one past the entry's limit.
    if (c == 0 || !UnicodeHasGlyph(c) || entry.text.size() >= kGumpEntryLimit) return;
    entry.text.push_back(c);
    Redraw();
}

// Removes the caret and redraws at once. Without an active entry it returns early, so no needless
// redraw follows.
void GenericGump::OnLoseFocus() {
    if (m_focused == kNoElement) return;
    m_elements[static_cast<std::size_t>(m_focused)].state = 0;
    m_focused = kNoElement;
    Redraw();
}

void GenericGump::CloseWithReply(std::uint32_t gumpId, std::uint32_t button) {
    // A request for another gump id is ignored and the window stays open.
    if (gumpId != m_gumpId) return;
    SendGenericGumpReplyPacket(button);
    DeleteGump(this);
}

// The radios that exclude each other are those in the same child list, whatever their page. Check
// boxes in that list keep their state.
void GenericGump::SetRadio(std::int32_t i) {
    const GenericGumpElement& me = m_elements[static_cast<std::size_t>(i)];
    std::int32_t at =
        me.parent == kNoElement ? m_first : m_elements[static_cast<std::size_t>(me.parent)].firstChild;
    for (; at != kNoElement; at = m_elements[static_cast<std::size_t>(at)].next) {
        GenericGumpElement& e = m_elements[static_cast<std::size_t>(at)];
        if (e.type == Type::Radio) e.state = 0;
    }
    m_elements[static_cast<std::size_t>(i)].state = 1;
}

// Collects the ids of the switches that are on and the text of each entry, empty ones included.
// Pages not on display count too, so choices made on an earlier page are not lost.
GumpReplyContent GenericGump::GatherReply() const {
    GumpReplyContent reply;
    auto take = [&](const GenericGumpElement& e) {
        // A switch id is sent in 32 bits, an entry id in 16.
        if ((e.type == Type::CheckBox || e.type == Type::Radio) && e.state != 0)
            reply.switches.push_back(static_cast<std::uint32_t>(e.id));
        else if (e.type == Type::TextEntry)
            reply.entries.push_back({static_cast<std::uint16_t>(e.id), e.text.substr(0, kGumpEntryLimit)});
    };
    // Children first, then the element; the whole tree, every page; no recursion.
    std::int32_t at = m_first;
    while (at != kNoElement) {
        // Goes down to the first element without children. A group holding radios A and B,
        // followed by a check box C, is taken in the order A, B, group, C.
        while (m_elements[static_cast<std::size_t>(at)].firstChild != kNoElement)
            at = m_elements[static_cast<std::size_t>(at)].firstChild;
        // `at` has no children: take it, then climb while the list ends.
        while (true) {
            const GenericGumpElement& e = m_elements[static_cast<std::size_t>(at)];
            take(e);
            if (e.next != kNoElement) {
                at = e.next;
                break;
            }
            // The list has ended, so all children of this parent are taken and the parent is next.
            at = e.parent;
            if (at == kNoElement) break;
        }
    }
    return reply;
}

void GenericGump::SendGenericGumpReplyPacket(std::uint32_t button) const {
    // A window without a serial has nobody to answer. Here and without a connection nothing is
    // sent, but the callers close the window all the same.
    if (m_serial == 0) return;
    const std::shared_ptr<CClientSock>& main = Connections::CurrentConnection();
    if (!main) return;
    const GumpReplyContent content = GatherReply();
    main->Send(BuildGenericGumpReplyPacket(m_serial, m_gumpId, button, content.switches, content.entries));
}

// Writes one line for each element, hidden pages included, indented by its depth in the tree.
std::string GenericGump::DumpTree() const {
    static constexpr std::array<const char*, 11> kNames{"group", "gumppic", "tilepic",  "resizepic",
                                                        "text",  "button",  "checkbox", "radio",
                                                        "entry", "cropped", "html"};
    std::string out;
    std::int32_t depth = 0;
    std::int32_t at = m_first;
    while (at != kNoElement) {
        const GenericGumpElement& e = m_elements[static_cast<std::size_t>(at)];
        out += std::string(static_cast<std::size_t>(std::min(depth, 40)) * 2, ' ');
        // The element type's number picks the name, so kNames has to keep the order of
        // GumpElementType.
        out += kNames[static_cast<std::size_t>(e.type)];
        out += " p" + std::to_string(e.page) + " g" + std::to_string(e.group) + " " + std::to_string(e.x) +
               "," + std::to_string(e.y) + " " + std::to_string(e.width) + "x" + std::to_string(e.height);
        if (e.type != Type::Group) out += " art " + std::to_string(e.art);
        if (e.id != 0 || e.type == Type::Button || e.type == Type::TextEntry)
            out += " id " + std::to_string(e.id);
        if (e.flags != 0) out += " f" + std::to_string(e.flags);
        if (e.state != 0) out += " on";
        if (!e.text.empty()) {
            out += " '";
            for (char16_t c : e.text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
            out += "'";
        }
        out += "\n";
        if (e.firstChild != kNoElement) {
            at = e.firstChild;
            ++depth;
            continue;
        }
        while (at != kNoElement && m_elements[static_cast<std::size_t>(at)].next == kNoElement) {
            at = m_elements[static_cast<std::size_t>(at)].parent;
            // Each step up takes back one level, so the next sibling is indented like the ancestor
            // it follows.
            --depth;
        }
        if (at != kNoElement) at = m_elements[static_cast<std::size_t>(at)].next;
    }
    return out;
}
