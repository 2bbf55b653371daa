// The spellbook and the spell icons.
#include "shared/base/gumps/SpellbookGump.h"

#include <algorithm>
#include <array>

#include "platform/Clock.h"
#include "shared/base/gumps/ItemWindows.h"
#include "shared/base/net/WorldActionPackets.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/render/SpanOp.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/GumpFactory.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/objects.h"

namespace {
// The spells' names with their words, and the short texts under them: this client's own.
constexpr std::array<std::string_view, 64> kNames = {
    "Pale Spark (Ka Kaa)",   "Pale Ward (Ka Lob)",   "Pale Mend (Ka Mic)",   "Pale Veil (Ka Rud)",
    "Pale Step (Ka Tee)",    "Pale Bolt (Ka Vaf)",   "Pale Wave (Ka Zog)",   "Pale Seal (Ka Nih)",
    "Bright Spark (Lo Kaa)", "Bright Ward (Lo Lob)", "Bright Mend (Lo Mic)", "Bright Veil (Lo Rud)",
    "Bright Step (Lo Tee)",  "Bright Bolt (Lo Vaf)", "Bright Wave (Lo Zog)", "Bright Seal (Lo Nih)",
    "Quiet Spark (Mi Kaa)",  "Quiet Ward (Mi Lob)",  "Quiet Mend (Mi Mic)",  "Quiet Veil (Mi Rud)",
    "Quiet Step (Mi Tee)",   "Quiet Bolt (Mi Vaf)",  "Quiet Wave (Mi Zog)",  "Quiet Seal (Mi Nih)",
    "Swift Spark (Ru Kaa)",  "Swift Ward (Ru Lob)",  "Swift Mend (Ru Mic)",  "Swift Veil (Ru Rud)",
    "Swift Step (Ru Tee)",   "Swift Bolt (Ru Vaf)",  "Swift Wave (Ru Zog)",  "Swift Seal (Ru Nih)",
    "Deep Spark (Te Kaa)",   "Deep Ward (Te Lob)",   "Deep Mend (Te Mic)",   "Deep Veil (Te Rud)",
    "Deep Step (Te Tee)",    "Deep Bolt (Te Vaf)",   "Deep Wave (Te Zog)",   "Deep Seal (Te Nih)",
    "Still Spark (Va Kaa)",  "Still Ward (Va Lob)",  "Still Mend (Va Mic)",  "Still Veil (Va Rud)",
    "Still Step (Va Tee)",   "Still Bolt (Va Vaf)",  "Still Wave (Va Zog)",  "Still Seal (Va Nih)",
    "Warm Spark (Zo Kaa)",   "Warm Ward (Zo Lob)",   "Warm Mend (Zo Mic)",   "Warm Veil (Zo Rud)",
    "Warm Step (Zo Tee)",    "Warm Bolt (Zo Vaf)",   "Warm Wave (Zo Zog)",   "Warm Seal (Zo Nih)",
    "Cold Spark (Ni Kaa)",   "Cold Ward (Ni Lob)",   "Cold Mend (Ni Mic)",   "Cold Veil (Ni Rud)",
    "Cold Step (Ni Tee)",    "Cold Bolt (Ni Vaf)",   "Cold Wave (Ni Zog)",   "Cold Seal (Ni Nih)",
};
// Indexed like `kNames`, eight spells to a circle: index 9 is the second spell of the second
// circle, "Bright Ward" with "lolo".
constexpr std::array<std::string_view, 64> kShortTexts = {
    "kaka", "kalo", "kami", "karu", "kate", "kava", "kazo", "kani", "loka", "lolo", "lomi", "loru", "lote",
    "lova", "lozo", "loni", "mika", "milo", "mimi", "miru", "mite", "miva", "mizo", "mini", "ruka", "rulo",
    "rumi", "ruru", "rute", "ruva", "ruzo", "runi", "teka", "telo", "temi", "teru", "tete", "teva", "tezo",
    "teni", "vaka", "valo", "vami", "varu", "vate", "vava", "vazo", "vani", "zoka", "zolo", "zomi", "zoru",
    "zote", "zova", "zozo", "zoni", "nika", "nilo", "nimi", "niru", "nite", "niva", "nizo", "nini",
};
// Each digit stands for one reagent and is turned into a name by `ReagentName`: "12" lists
// Bloodmoss, then Nightshade.
constexpr std::array<std::string_view, 64> kReagents = {
    "12",   "345",  "42",   "346", "82",   "67",   "376",  "32",   "15",   "52",   "34",   "26",  "376",
    "17",   "347",  "52",   "35",  "87",   "713",  "2",    "15",   "15",   "17",   "13",   "345", "3457",
    "327",  "867",  "3456", "857", "856",  "815",  "852",  "3867", "132",  "356",  "8527", "356", "826",
    "156",  "357",  "82",   "857", "12",   "815",  "3527", "846",  "17",   "8517", "8567", "67",  "857",
    "8156", "8357", "1657", "156", "1457", "8152", "134",  "156",  "1567", "156",  "1567", "156",
};

constexpr std::array<const char*, 8> kCircleNames = {"First Circle",   "Second Circle", "Third Circle",
                                                     "Fourth Circle",  "Fifth Circle",  "Sixth Circle",
                                                     "Seventh Circle", "Eighth Circle"};
// The tabs and icons are runs of consecutive ids: tab i is `kFirstTab` + i and the icon of spell s
// is `kFirstIcon` + s, so spell 10 uses 2250.
constexpr std::int32_t kBookArt = 2220, kMinimisedArt = 2234, kPreviousArt = 2235, kNextArt = 2236,
                       kFirstTab = 2225, kFirstIcon = 2240, kLeaderArt = 2101;
constexpr std::array<std::int32_t, 8> kTabX = {58, 93, 130, 164, 227, 260, 297, 332};
constexpr std::int32_t kTabY = 175, kCornerY = 8, kPreviousX = 50, kNextX = 321;
constexpr std::int32_t kBookSound = 85;
constexpr std::uint8_t kCastFromBook = 0x27, kCastFromIcon = 0x56;

// Gives 0 when the size cannot be had. Callers that allocate or step by the result therefore raise
// it to at least 1.
std::int32_t ArtW(std::int32_t art) {
    std::int32_t w = 0, h = 0;
    return GetGumpArtSize(art, w, h) ? w : 0;
}
std::int32_t ArtH(std::int32_t art) {
    std::int32_t w = 0, h = 0;
    return GetGumpArtSize(art, w, h) ? h : 0;
}
// Measured on a sample with a tall and a low-hanging letter, with 14 and 10 as stand-by values.
// The height is at least 1 because `IndexLineAt` divides by it; the other result is the offset
// `Redraw` adds to the y of its texts.
std::int32_t FontInfo(std::int32_t font, bool height) {
    std::int32_t w = 0, h = 0, b = 0;
    if (!FontManager::CalcInfo(font, "Aq", w, h, b)) return height ? 14 : 10;
    return height ? std::max(h, 1) : b;
}
// The right and bottom edges are outside, and art without a size is never hit.
bool Inside(std::int32_t x, std::int32_t y, std::int32_t left, std::int32_t top, std::int32_t art) {
    return x >= left && x < left + ArtW(art) && y >= top && y < top + ArtH(art);
}
void SendCast(std::uint8_t type, const std::string& text) {
    SendItemPacket(BuildTextCommandPacket(type, text));
}
}  // namespace

namespace spells {
std::string_view NameAndWords(std::int32_t spell) {
    return spell >= 0 && spell < kCount ? kNames[static_cast<std::size_t>(spell)] : std::string_view();
}
// Cuts the words of power off: "Pale Spark (Ka Kaa)" becomes "Pale Spark". The trailing space goes
// too, and a text without a bracket is kept whole.
std::string Name(std::int32_t spell) {
    std::string_view text = NameAndWords(spell);
    text = text.substr(0, text.find('('));
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return std::string(text);
}
std::string_view ShortText(std::int32_t spell) {
    return spell >= 0 && spell < kCount ? kShortTexts[static_cast<std::size_t>(spell)] : std::string_view();
}
std::string_view Reagents(std::int32_t spell) {
    return spell >= 0 && spell < kCount ? kReagents[static_cast<std::size_t>(spell)] : std::string_view();
}
const char* ReagentName(char digit) {
    switch (digit) {
        case '1':
            return "Bloodmoss";
        case '2':
            return "Nightshade";
        case '3':
            return "Garlic";
        case '4':
            return "Ginseng";
        case '5':
            return "Mandrake root";
        case '6':
            return "Spiders' silk";
        case '7':
            return "Sulfurous ash";
        case '8':
            return "Black pearl";
        default:
            return "Bad reagent";
    }
}
const char* CircleName(std::int32_t circle) {
    return circle >= 0 && circle < kCircles ? kCircleNames[static_cast<std::size_t>(circle)] : "Bad Circle";
}
}  // namespace spells

// Zero-based and shared: the book and the icons write it when they cast, and the book reads it to
// choose its opening spread and to mark the index line.
std::int32_t& LastSpellCast() {
    // Starts at the first spell, as the macro runner's LastSpell expects.
    static std::int32_t spell = 0;
    return spell;
}

// ---- the spellbook -----------------------------------------------------------------------

CSpellbookGump::CSpellbookGump(std::int32_t x, std::int32_t y, CObj* spellbook)
    : CBookGump(x, y, 2, std::max(ArtW(kBookArt), 1), std::max(ArtH(kBookArt), 1) + 20, kBookArt, spellbook) {
    // `m_spread` is the number of the left page and stays odd; the right page is `m_spread` + 1.
    // Pages count from 1, and spell pages begin at 9.
    m_spread = 1;
    m_debugName = "spellbook gump";
    m_artId = kBookArt;
    m_pitch = m_width;
    m_minimizedWidth = std::max(ArtW(kMinimisedArt), 1);
    m_minimizedHeight = std::max(ArtH(kMinimisedArt), 1);
    // Frame 0 is the open book, painted anew by each `Redraw`; frame 1 is the minimised picture,
    // painted once below.
    m_frames[0] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(m_width),
                                               static_cast<std::uint16_t>(m_height));
    m_frames[1] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(m_minimizedWidth),
                                               static_cast<std::uint16_t>(m_minimizedHeight));
    DrawGumpArt(SpanCopy, kMinimisedArt, 0, 0, m_frames[1]->Pixels(), m_minimizedWidth, m_minimizedHeight);
    const std::vector<std::int32_t> held = Spells();
    // A book that holds the last cast spell opens at the index of its circle. Spell 20 gives 20 /
    // 8 + 1 = 3; spell 12 gives 2, which is stepped back to 1 to keep the left page odd.
    if (LastSpellCast() != -1 && std::find(held.begin(), held.end(), LastSpellCast()) != held.end()) {
        m_spread = static_cast<std::uint16_t>(LastSpellCast() / 8 + 1);
        if (m_spread % 2 == 0) --m_spread;
    }
    // An x of -1 asks for the centre of the play area, and the y passed in is then ignored too.
    if (x == -1) {
        m_x = GraphicManager::GetGamePlayCenterX() - m_width / 2;
        m_y = GraphicManager::GetGamePlayCenterY() - m_height / 2;
    }
    // Needs the frames and the chosen spread, so it comes after both.
    Redraw();
    PlayItemSound(kBookSound);
}

CSpellbookGump::~CSpellbookGump() {
    // The spellbook's close has its sound, and the book's close after it another.
    PlayItemSound(kBookSound);
}

CSpellbookGump* CSpellbookGump::Find(std::uint32_t serial) {
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
        if (auto* book = dynamic_cast<CSpellbookGump*>(g); book != nullptr && book->m_serial == serial)
            return book;
    return nullptr;
}

// A content object's amount is the spell number plus one, so amount 5 is spell 4, and amounts
// outside the range are skipped. The order is that of the container's chain, not sorted, and it
// decides both the index lines and the page order. The list is read anew on each call, so places
// in it hold only while the contents stay the same.
std::vector<std::int32_t> CSpellbookGump::Spells() const {
    std::vector<std::int32_t> spells;
    const CContainerObj* box = AsContainer(CObjectManager::FindObj(m_serial));
    if (box == nullptr) return spells;
    for (const CObj* o = box->m_contents; o != nullptr; o = o->m_placedLinks.next)
        if (o->m_amount >= 1 && o->m_amount <= spells::kCount) spells.push_back(o->m_amount - 1);
    return spells;
}

// Each held spell adds one page after the index pages.
std::uint16_t CSpellbookGump::PageCount() const {
    return static_cast<std::uint16_t>(spells::kIndexPages + Spells().size());
}

std::int32_t CSpellbookGump::SpellOnPage(std::uint16_t page) const {
    const std::vector<std::int32_t> held = Spells();
    // Page 9 shows the first held spell and page 11 the third. An index page is given the list's
    // size as its place, which fails the range check and yields -1.
    const std::size_t at = page >= 9 ? page - 9u : held.size();
    return at < held.size() ? held[at] : -1;
}

void CSpellbookGump::Redraw() {
    PixelBlock& frame = *m_frames[0];
    // Cleared to 0 first, because `HitTest` treats a zero pixel as a hole and old text must not
    // remain.
    std::fill(frame.pixels.begin(), frame.pixels.end(), std::uint16_t{0});
    auto art = [&](std::int32_t id, std::int32_t x, std::int32_t y) {
        DrawGumpArt(SpanCopy, id, x, y, frame.Pixels(), m_width, m_height);
    };
    art(kBookArt, 0, 0);
    const std::uint16_t pages = PageCount();
    if (m_spread > 1) art(kPreviousArt, kPreviousX, kCornerY);
    // The same test as in `NextSpread`: with 11 pages the corner shows on spread 9 but not on
    // spread 11.
    if (m_spread + 1 < pages) art(kNextArt, kNextX, kCornerY);
    // A later tab covers the one before it.
    for (std::size_t i = 0; i < kTabX.size(); ++i)
        art(kFirstTab + static_cast<std::int32_t>(i), kTabX[i], kTabY);
    const SpanTarget target(plat::Surface16{m_width, m_height, m_pitch, frame.Pixels()});
    const std::int32_t d7 = FontInfo(7, false), h9 = FontInfo(9, true);
    const std::vector<std::int32_t> held = Spells();
    if (m_spread <= spells::kIndexPages) {
        for (const std::int32_t side : {0, 1}) {
            // Circles count from 0 and index pages from 1, so spread 3 shows circles 2 and 3,
            // "Third Circle" and "Fourth Circle".
            const std::int32_t circle = m_spread - 1 + side;
            const std::int32_t px = side == 0 ? 62 : 225;
            const ClipRect area = side == 0 ? ClipRect{62, 10, 183, 195} : ClipRect{225, 10, 349, 195};
            FontManager::DrawString(side == 0 ? 106 : 269, d7 + 10, 6, 0, "INDEX", target, area);
            FontManager::DrawString(px, d7 + 30, 6, 0, spells::CircleName(circle), target, area);
            std::int32_t y = 46;
            // Lines follow the held order within the circle. `IndexLineAt` counts in the same way,
            // so a change to the filter or the order must be made in both.
            for (const std::int32_t spell : held) {
                if (spell / 8 != circle) continue;
                const std::string name = spells::Name(spell);
                FontManager::DrawStringBufEllips(px, y + d7, 9, 648, name.c_str(), target, area);
                // The last cast spell gets two marks, one at the top of the page and one beside
                // its line; each side of the book has its own pair of pictures.
                if (spell == LastSpellCast()) {
                    art(side == 0 ? 2221 : 2222, side == 0 ? 184 : 203, side == 0 ? 2 : 3);
                    art(side == 0 ? 2223 : 2224, side == 0 ? 184 : 203, y + 6);
                }
                y += h9;
            }
        }
        return;
    }
    for (const std::int32_t side : {0, 1}) {
        const std::uint16_t page = static_cast<std::uint16_t>(m_spread + side);
        // The right page is missing when the last page falls on the left.
        if (page > pages) break;
        const std::int32_t spell = SpellOnPage(page);
        if (spell < 0) continue;
        const std::int32_t px = side == 0 ? 62 : 225;
        // The icon's size lays out the rest of the page: texts beside it start after its width,
        // and the leader line and reagents start below its height.
        const std::int32_t w = ArtW(kFirstIcon + spell), hi = ArtH(kFirstIcon + spell);
        const ClipRect area = side == 0 ? ClipRect{62, 10, 183, 195} : ClipRect{225, 10, 349, 195};
        FontManager::DrawString(px, d7 + 10, 6, 0, spells::CircleName(spell / 8), target, area);
        const std::string name = spells::Name(spell);
        // The name may wrap, so its returned height decides where the short text below it begins.
        const std::int32_t nameHeight = FontManager::DrawstringBuf(
            px + w + 6, 34, 6, 0, name.c_str(), (side == 0 ? 114 : 117) - w, target, area, 0, 14, false);
        const std::string shortText(spells::ShortText(spell));
        FontManager::DrawstringBuf(px + w + 6, 38 + nameHeight, 8, 648, shortText.c_str(),
                                   (side == 0 ? 114 : 117) - w, target, area, 0, 0, false);
        art(kFirstIcon + spell, px, 40);
        // The leader art is repeated up to the page's right edge. A step of at least 1 keeps the
        // loop moving when the art has no width.
        for (std::int32_t x = px; x < (side == 0 ? 182 : 348); x += std::max(ArtW(kLeaderArt), 1))
            art(kLeaderArt, x, hi + 44);
        FontManager::DrawString(px, d7 + hi + 48, 6, 0, "Reagents:", target, area);
        // Counts the reagent lines, 14 pixels apart: "345" puts Garlic at offset 0, Ginseng at 14
        // and Mandrake root at 28.
        std::int32_t k = 0;
        for (const char digit : spells::Reagents(spell))
            FontManager::DrawString(px, hi + 64 + d7 + 14 * k++, 9, 648, spells::ReagentName(digit), target,
                                    area);
    }
}

void CSpellbookGump::ShowPage(std::int32_t page) {
    // The bounds keep the number within 16 bits. An even page opens the spread it is the right
    // side of, so page 12 sets spread 11.
    page = std::clamp(page, 1, 0xFFFF);
    m_spread = static_cast<std::uint16_t>(page % 2 == 0 ? page - 1 : page);
    Redraw();
}

void CSpellbookGump::NextSpread() {
    // Steps by two to keep the left page odd. On the last spread the number stays, but the page is
    // still repainted and the sound played.
    if (m_spread + 1 < PageCount()) m_spread = static_cast<std::uint16_t>(m_spread + 2);
    Redraw();
    PlayItemSound(kBookSound);
}

void CSpellbookGump::PreviousSpread() {
    // The test keeps the unsigned number from wrapping: 3 goes to 1, and 1 stays.
    if (m_spread >= 2) m_spread = static_cast<std::uint16_t>(m_spread - 2);
    Redraw();
    PlayItemSound(kBookSound);
}

// Returns a place in `Spells()`, not a spell number, or -1 when the point is on no index line.
// Callers add it to page 9 or look the spell up with it.
std::int32_t CSpellbookGump::IndexLineAt(std::int32_t x, std::int32_t y) const {
    if (m_spread > spells::kIndexPages || y < 10 || y > 194) return -1;
    std::int32_t circle = -1;
    if (x >= 62 && x <= 182) circle = m_spread - 1;
    if (x >= 225 && x <= 348) circle = m_spread;
    if (circle < 0) return -1;
    // Truncated toward zero: a point just above the first line's top still counts as line 0.
    const std::int32_t line = (y - 48) / FontInfo(9, true);
    if (line < 0) return -1;
    const std::vector<std::int32_t> held = Spells();
    std::int32_t n = 0;
    for (std::size_t at = 0; at < held.size(); ++at) {
        if (held[at] / 8 != circle) continue;
        if (n++ == line) return static_cast<std::int32_t>(at);
    }
    return -1;
}

bool CSpellbookGump::InIcon(std::int32_t x, std::int32_t y, std::int32_t left) const {
    return x >= left && x <= left + ArtW(kFirstIcon) && y >= 40 && y <= 40 + ArtH(kFirstIcon);
}

void CSpellbookGump::DoClick(std::int32_t x, std::int32_t y) {
    if (y >= kTabY && y < kTabY + ArtH(kFirstTab)) {
        // Tried from the last tab to the first, since a later tab is painted over the one before
        // it and must win where they overlap. All tabs are measured by the first one's art.
        for (std::size_t i = kTabX.size(); i-- > 0;) {
            if (x < kTabX[i] || x >= kTabX[i] + ArtW(kFirstTab)) continue;
            // The tab's circle counted from 1 is also its index page: the fourth tab gives page 4,
            // which lies on spread 3.
            const std::int32_t circle = static_cast<std::int32_t>(i) + 1;
            m_spread = static_cast<std::uint16_t>(circle % 2 == 0 ? circle - 1 : circle);
            Redraw();
            return;
        }
    }
    if (Inside(x, y, kPreviousX, kCornerY, kPreviousArt)) {
        PreviousSpread();
        return;
    }
    if (Inside(x, y, kNextX, kCornerY, kNextArt)) {
        NextSpread();
        return;
    }
    if (const std::int32_t at = IndexLineAt(x, y); at >= 0) {
        // Place 3 is page 12, so the book opens at spread 11 with that spell on the right.
        m_spread = static_cast<std::uint16_t>(9 + at);
        if (m_spread % 2 == 0) --m_spread;
        Redraw();
    }
}

void CSpellbookGump::DoDoubleClick(std::int32_t x, std::int32_t y) {
    // Checked first, because the positions tested below belong to the open book. Any double click
    // on the minimised picture just opens it.
    if (m_minimized) {
        Restore();
        return;
    }
    // Jumps to the first spread. When the book is already there, the click falls through to the
    // tests below.
    if (Inside(x, y, kPreviousX, kCornerY, kPreviousArt) && m_spread > 1) {
        m_spread = 1;
        Redraw();
        PlayItemSound(kBookSound);
        return;
    }
    if (Inside(x, y, kNextX, kCornerY, kNextArt)) {
        // Jumps to the spread with the last page: 12 pages give spread 11.
        m_spread = PageCount();
        if (m_spread % 2 == 0) --m_spread;
        Redraw();
        PlayItemSound(kBookSound);
        return;
    }
    // On spell pages a double click casts only from an icon; on index pages it casts from a line.
    if (m_spread > spells::kIndexPages) {
        if (InIcon(x, y, 62)) {
            if (const std::int32_t spell = SpellOnPage(m_spread); spell >= 0) Cast(spell);
        } else if (InIcon(x, y, 225) && m_spread + 1 <= PageCount()) {
            if (const std::int32_t spell = SpellOnPage(static_cast<std::uint16_t>(m_spread + 1)); spell >= 0)
                Cast(spell);
        }
        return;
    }
    if (const std::int32_t at = IndexLineAt(x, y); at >= 0) Cast(Spells()[static_cast<std::size_t>(at)]);
}

void CSpellbookGump::Cast(std::int32_t spell) {
    // The number sent counts from 1 and is followed by the book's serial: spell 4 from book 1234
    // sends "5 1234".
    SendCast(kCastFromBook, std::to_string(spell + 1) + " " + std::to_string(m_serial));
    Minimize();
    // Set before the repaint, which reads it to place the marks.
    LastSpellCast() = spell;
    Redraw();
}

// Tests the picture now showing, open or minimised, so clicks on its zero pixels miss the window.
bool CSpellbookGump::HitTest(std::int32_t x, std::int32_t y) {
    const PixelBlock* frame = CurrentFrame();
    if (frame == nullptr || x < 0 || y < 0 || x >= frame->width || y >= frame->height) return false;
    return frame->pixels[static_cast<std::size_t>(y) * frame->width + static_cast<std::size_t>(x)] != 0;
}

void CSpellbookGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    m_buttonDown = true;
    m_dragAnchorX = m_pressX = x;
    m_dragAnchorY = m_pressY = y;
    BringToFront(false);
    // A press while the state is 1 counts as the second of a double click; otherwise the state
    // starts at 1 and the time is noted.
    if (m_clickState == 1) {
        m_clickState = 2;
    } else {
        m_clickState = 1;
        m_pressTick = plat::tickMs();
    }
    // Forgotten on each press, then set again only over an icon of the open book.
    // `HandleMouseDrag` uses it to tell pulling a spell out from moving the window.
    pressedSpell = -1;
    if (m_spread > spells::kIndexPages && !m_minimized) {
        if (InIcon(x, y, 62)) {
            pressedSpell = SpellOnPage(m_spread);
        } else if (InIcon(x, y, 225) && m_spread + 1 <= PageCount()) {
            pressedSpell = SpellOnPage(static_cast<std::uint16_t>(m_spread + 1));
        }
    }
}

void CSpellbookGump::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    if (!m_buttonDown) return;
    if (pressedSpell < 0) {
        Move(x - m_dragAnchorX, y - m_dragAnchorY, true);
        return;
    }
    // Small movements do not pull the icon out: 4 pixels on both axes still wait, while 5 on
    // either one starts.
    if (std::abs(x - m_pressX) <= 4 && std::abs(y - m_pressY) <= 4) return;
    std::int32_t sx = x, sy = y;
    GumpToScreenCoords(sx, sy);
    // A spell has one icon at a time, so an existing one is brought to the front and picked up
    // instead of making a second.
    CSpellIconGump* icon = CSpellIconGump::Find(pressedSpell);
    if (icon != nullptr) {
        icon->BringToFront(false);
    } else {
        icon = CreateGump<CSpellIconGump>(nullptr, sx - 20, sy - 20, pressedSpell);
    }
    // The icon hangs on the pointer from its centre.
    icon->buttonDown = true;
    icon->m_dragAnchorX = icon->m_width / 2;
    icon->m_dragAnchorY = icon->m_height / 2;
    // The drag passes to the icon: it takes the capture with its own button flag set, while the
    // book's flag is cleared so the book stops following. The icon's release handler gives the
    // capture back.
    MouseManager::SetCapture(icon);
    m_buttonDown = false;
}

// ---- the spell icon ----------------------------------------------------------------------

CSpellIconGump::CSpellIconGump(std::int32_t x, std::int32_t y, std::int32_t spell)
    : CGump(x, y, nullptr, nullptr, 1, std::max((ArtW(kFirstIcon + spell) + 7) / 8 * 8, 8),
            std::max(ArtH(kFirstIcon + spell), 1)),
      m_spell(std::clamp(spell, 0, spells::kCount - 1)) {
    m_debugName = "spellicon gump";
    m_artId = kFirstIcon + m_spell;
    // The width passed to the base is rounded up to a multiple of 8, so art 44 wide gets a frame
    // 48 wide.
    m_pitch = m_width;
    m_frames[0] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(m_width),
                                               static_cast<std::uint16_t>(m_height));
    DrawGumpArt(SpanCopy, m_artId, 0, 0, m_frames[0]->Pixels(), m_width, m_height);
}

CSpellIconGump::~CSpellIconGump() = default;

// Fills two factory entries that make an icon and read its spell through the plain `CGump` type.
// The maker returns null when the spell already has an icon, so its caller must expect that.
void RegisterSpellIcons() {
    GumpFactoryTable().spellIcon = [](std::int32_t x, std::int32_t y,
                                      std::int32_t spell) -> std::unique_ptr<CGump> {
        // One icon per spell, as dragging one out of the book keeps it.
        if (CSpellIconGump::Find(spell) != nullptr) return nullptr;
        return std::make_unique<CSpellIconGump>(x, y, spell);
    };
    GumpFactoryTable().spellOfIcon = [](const CGump& icon) {
        const auto* spellIcon = dynamic_cast<const CSpellIconGump*>(&icon);
        // A gump of another type gives 0, which is also the number of the first spell.
        return spellIcon != nullptr ? spellIcon->Spell() : 0;
    };
}

CSpellIconGump* CSpellIconGump::Find(std::int32_t spell) {
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
        if (auto* icon = dynamic_cast<CSpellIconGump*>(g); icon != nullptr && icon->m_spell == spell)
            return icon;
    return nullptr;
}

// The whole rectangle counts, empty pixels included, unlike the book's test by pixel.
bool CSpellIconGump::HitTest(std::int32_t x, std::int32_t y) {
    return x >= 0 && y >= 0 && x < m_width && y < m_height;
}

void CSpellIconGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    m_dragAnchorX = x;
    m_dragAnchorY = y;
    BringToFront(false);
    buttonDown = true;
    // The same two-step count as in the book; `HandleMouseTick` puts it back to 0 when the second
    // press is late.
    if (m_clickState == 1) {
        m_clickState = 2;
    } else {
        m_clickState = 1;
        m_pressTick = plat::tickMs();
    }
}

void CSpellIconGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    buttonDown = false;
    // A long press ends here without a cast. After a short first click the state stays 1, so the
    // next press can complete the double click, and the cast goes out on the second release.
    if (m_held) {
        m_held = false;
        m_clickState = 0;
    } else if (m_clickState == 2) {
        m_clickState = 0;
        // Sends the number alone, counted from 1, with no book serial: spell 4 sends "5".
        SendCast(kCastFromIcon, std::to_string(m_spell + 1));
        LastSpellCast() = m_spell;
    }
    MouseManager::ReleaseCaptureOf(this);
}

void CSpellIconGump::HandleRButtonUp(std::int32_t, std::int32_t) {
    // The capture is given up before the icon is deleted, and nothing touches the icon afterwards.
    MouseManager::ReleaseCaptureOf(this);
    DeleteGump(this);
}

void CSpellIconGump::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    // The anchor is the point where the icon was gripped, so the difference is the distance still
    // to move.
    if (buttonDown) Move(x - m_dragAnchorX, y - m_dragAnchorY, true);
}

void CSpellIconGump::HandleMouseTick() {
    // Only a first press that has outlived the double-click time passes. The state returns to 0,
    // and if the button is still down the press is marked as held, so its release is not counted
    // as a click.
    if (m_clickState != 1 || plat::tickMs() - m_pressTick <= MouseManager::GetDoubleClickTime()) return;
    m_clickState = 0;
    if (buttonDown) m_held = true;
}
