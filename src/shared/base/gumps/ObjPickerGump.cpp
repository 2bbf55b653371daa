/*
 * Shows a strip of item pictures that the player scrolls, hovers for a label and picks from by
 * double-click, then sends the pick to the server. The constructor paints the art and title once
 * into m_background; DrawStrip copies that into the frame and paints the pictures from
 * m_firstShown on. ScrollLeft or ScrollRight starts a scroll and Update carries it to its end,
 * with picking and hovering off meanwhile. The mouse handlers turn presses into m_chosen and
 * delete the window, and the destructor sends the answer.
 */
#include "shared/base/gumps/ObjPickerGump.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/Clock.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/WindowReplyPackets.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/render/SkipDrawHandler.h"
#include "shared/base/render/hue.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/DefManager.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/GumpBlit.h"
#include "shared/base/ui/InputControl.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/world/objects.h"

namespace {
constexpr std::int32_t kFont = 1;
constexpr std::uint16_t kHue = 902;
constexpr std::int32_t kNoArtStep = 9, kNoArtEnd = 38, kNoArtBack = 43;

// The art an entry's graphic names, remapped or not; its remap hue when asked.
ArtItem EntryArt(std::uint16_t graphic, bool remap, std::int32_t* remapHue) {
    std::uint32_t id = graphic + kItemArtBase;
    if (remap)
        if (const CDefTable* table = DefManager::GetTable(DefManager::kArtDef))
            if (const CDefEntry* entry = table->Find(id)) {
                id = table->Remap(id, 0);
                if (remapHue != nullptr) *remapHue = entry->hue;
            }
    // An id beyond the item range gives an empty ArtItem; one in range whose art is missing falls
    // back to the art of graphic 0.
    if (id >= 2 * kItemArtBase) return {};
    ArtItem item = GetArtItem(id);
    return item ? item : GetArtItem(kItemArtBase);
}

// The step of a scroll over a picture w wide: never 0, so that every width ends.
std::int32_t Step(std::int32_t w) {
    // A width of 44 gives 38 / 4 = 9, while 8 gives 2 / 4 = 0 and is raised to 1; a step of 0
    // would leave Update scrolling for ever.
    return std::max(1, std::abs((w - 6) / 4));
}
}  // namespace

CObjPickerGump::CObjPickerGump(std::int32_t x, std::int32_t y, std::string_view title, std::uint32_t serial,
                               std::uint16_t menuId, const std::vector<PickerEntry>& entries)
    : CGump(x, y, nullptr, nullptr, 1, 0, 0), m_serial(serial), m_menuId(menuId) {
    m_debugName = "objpicker gump";
    m_title = std::string(title.substr(0, title.find('\0')));
    if (m_title.size() > kPickerTitleLimit) {
        QZReport::warning("CObjPickerGump: title of %zu characters cut to %zu.\n", m_title.size(),
                          kPickerTitleLimit);
        m_title.resize(kPickerTitleLimit);
    }
    // The three vectors grow together, so one index serves all of them; entries past the limit are
    // dropped.
    for (std::size_t i = 0; i < entries.size() && i < kObjPickerEntryLimit; ++i) {
        m_graphics.push_back(entries[i].graphic);
        m_hues.push_back(entries[i].hue);
        m_texts.push_back(entries[i].text ? *entries[i].text : GetTileName(entries[i].graphic, false));
    }
    GetGumpArtSize(kObjPickerArt, m_width, m_height);
    // Small art still gets a window of at least 258 by 92, so that filling and drawing the strip
    // stays inside the pixels.
    m_width = std::max(m_width, kStripRight + 1);
    m_height = std::max(m_height, kStripBottom + 1);
    m_pitch = m_width;
    m_background = GumpArtBlock(kObjPickerArt, m_width, m_height, SpanCopyNonZero);
    const SpanTarget target(
        plat::Surface16{m_background.width, m_background.height, m_background.width, m_background.Pixels()});
    std::int32_t w = 0, h = 0, depth = 0;
    FontManager::CalcInfo(kFont, m_title.c_str(), w, h, depth);
    FontManager::DrawString(39, 18 + depth, kFont, kHue, m_title.c_str(), target, target.Bounds());
    // HandleMouseMove writes to this label without a null test, and cuts its text to the same 30.
    m_label = CreateGump<CInputControlGump>(this, 39, 103, 0, 218, 16, std::uint8_t{0}, 30,
                                            std::uint16_t{kFont}, kHue, false, false, false);
    CreateGump<CButtonGump>(this, 22, 61, 35, 79, 0, ButtonKind::AutoRepeat, 0,
                            [this](CButtonGump&) { ScrollLeft(); });
    CreateGump<CButtonGump>(this, 261, 61, 274, 79, 0, ButtonKind::AutoRepeat, 0,
                            [this](CButtonGump&) { ScrollRight(); });
    DrawStrip();
}

CObjPickerGump::~CObjPickerGump() {
    // Every way out answers, once.
    if (const std::shared_ptr<CClientSock>& main = Connections::CurrentConnection()) {
        // m_chosen counts from 1, so 3 sends 3 with the graphic and hue at index 2. A window
        // closed without a pick sends zeros for all three.
        const bool chosen = m_chosen >= 1 && static_cast<std::size_t>(m_chosen) <= m_graphics.size();
        const std::size_t i = chosen ? static_cast<std::size_t>(m_chosen - 1) : 0;
        main->Send(BuildPickerMenuResponsePacket(m_serial, m_menuId,
                                                 static_cast<std::uint16_t>(chosen ? m_chosen : 0),
                                                 chosen ? m_graphics[i] : 0, chosen ? m_hues[i] : 0));
    }
}

std::int32_t CObjPickerGump::DrawnWidth(std::size_t i) const {
    const ArtItem art = EntryArt(m_graphics[i], true, nullptr);
    return art ? art.Width() : 0;
}

void CObjPickerGump::DrawStrip() {
    if (m_frames.empty()) m_frames.resize(1);
    // A fresh copy wipes the pictures of the last draw and keeps the title, which is part of the
    // background.
    m_frames[0] = std::make_unique<PixelBlock>(m_background);
    PixelBlock& frame = *m_frames[0];
    const ClipRect strip{kStripLeft, kStripTop, kStripRight + 1, kStripBottom + 1};
    const std::uint16_t fill = RGBToPixel16(8, 8, 8);
    for (std::int32_t y = strip.top; y < strip.bottom; ++y)
        std::fill_n(frame.pixels.begin() + y * m_pitch + strip.left, strip.right - strip.left, fill);
    // The art calls draw to a shared target, so it is pointed at this frame and put back
    // afterwards.
    const SpanTarget saved = GetSpanTarget();
    SetSpanTarget(plat::Surface16{frame.width, frame.height, frame.width, frame.Pixels()});
    // During a scroll the first picture starts left of the strip and is clipped there: an offset
    // of 10 puts it at 30.
    std::int32_t x = kStripLeft - (m_scrolling ? m_scrollOffset : 0);
    for (std::size_t i = static_cast<std::size_t>(m_firstShown); i < m_graphics.size() && x <= kStripRight;
         ++i) {
        std::int32_t remapHue = 0;
        const ArtItem art = EntryArt(m_graphics[i], true, &remapHue);
        if (!art) continue;
        const std::int32_t hue = m_hues[i] != 0 ? m_hues[i] : remapHue;
        const std::int32_t stripHeight = strip.bottom - strip.top;
        // A picture shorter than the 45 rows of the strip is centred, so one 25 high starts at 47
        // + 10 = 57; a taller one starts at the top and is clipped below.
        const std::int32_t top =
            art.Height() < stripHeight ? strip.top + (stripHeight - art.Height()) / 2 : strip.top;
        const bool hued = hue >= 1 && hue <= kHueCount;
        if (hued) SetHueIndex(hue - 1);
        DrawArtClipped(hued ? SpanHue : SpanCopyNonZero, art, strip, x, top);
        x += art.Width();
    }
    SetSpanTarget(saved);
    if (Config().use565)
        for (std::int32_t y = strip.top; y < strip.bottom; ++y)
            for (std::int32_t px = strip.left; px < strip.right; ++px) {
                std::uint16_t& p = frame.pixels[static_cast<std::size_t>(y * m_pitch + px)];
                p = Widen565(p);
            }
}

std::int32_t CObjPickerGump::EntryAt(std::int32_t x, std::int32_t y, bool hovering) const {
    if (m_scrolling || x < kStripLeft || x > kStripRight || y < kStripTop || y > kStripBottom) return -1;
    // Each width is taken off the distance from the left edge until that falls below 0: with
    // widths 30 and 44, an x of 80 gives 40, 10, -34 and so the second entry.
    std::int32_t d = x - kStripLeft;
    for (std::size_t i = static_cast<std::size_t>(m_firstShown); d > 0 && i < m_graphics.size(); ++i) {
        const ArtItem art = EntryArt(m_graphics[i], false, nullptr);
        d -= art ? art.Width() : (hovering ? kNoArtHoverWidth : 0);
        if (d < 0) return static_cast<std::int32_t>(i);
    }
    return -1;
}

// Slides the first picture out to the left; m_firstShown moves on when Update ends the slide.
// Calls during a slide are dropped, so the auto-repeat button cannot start a second one, and the
// last entry cannot be scrolled away.
void CObjPickerGump::ScrollRight() {
    if (m_scrolling || m_graphics.empty() || static_cast<std::size_t>(m_firstShown) + 1 >= m_graphics.size())
        return;
    const std::int32_t w = DrawnWidth(static_cast<std::size_t>(m_firstShown));
    m_scrolling = true;
    m_scrollOffset = 1;
    m_scrollStep = w > 0 ? Step(w) : kNoArtStep;
    DrawStrip();
}

void CObjPickerGump::ScrollLeft() {
    if (m_scrolling || m_firstShown <= 0) return;
    // The index steps back at once, unlike in ScrollRight, and the slide then brings that picture
    // in from one pixel short of fully hidden.
    --m_firstShown;
    const std::int32_t w = DrawnWidth(static_cast<std::size_t>(m_firstShown));
    m_scrolling = true;
    m_scrollOffset = w > 0 ? w - 1 : kNoArtBack;
    m_scrollStep = w > 0 ? -Step(w) : -kNoArtStep;
    DrawStrip();
}

void CObjPickerGump::Update() {
    if (!m_scrolling) return;
    const std::int32_t w = DrawnWidth(static_cast<std::size_t>(m_firstShown));
    if (m_scrollStep > 0) {
        // The end of the slide goes by 3: a width of 26 runs 1, 6, 11, 16, 21, 24, 27 and stops
        // there, having reached 25. DrawStrip then paints the next entry without an offset.
        m_scrollOffset += m_scrollOffset >= (w > 0 ? w - 6 : kNoArtEnd) ? 3 : m_scrollStep;
        if (w <= 0 || m_scrollOffset >= w - 1) {
            m_scrolling = false;
            ++m_firstShown;
        }
    } else {
        // The same width backwards runs 25, 20, 15, 10, 5, 2, -1 and stops.
        m_scrollOffset += m_scrollOffset <= 6 ? -3 : m_scrollStep;
        if (m_scrollOffset <= 0) m_scrolling = false;
    }
    DrawStrip();
}

bool CObjPickerGump::HitTest(std::int32_t x, std::int32_t y) {
    const PixelBlock* frame = CurrentFrame();
    if (frame == nullptr || x < 0 || y < 0 || x >= m_width || y >= m_height) return false;
    // A pixel of 0 is a hole in the window, so the point does not count as a hit.
    return frame->pixels[static_cast<std::size_t>(y) * m_pitch + x] != 0;
}

void CObjPickerGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    BringToFront(false);
    m_dragAnchorX = x;
    m_dragAnchorY = y;
    m_mouseDown = true;
    // m_clickState is 0 when idle, 1 after a first press and 2 after a second one in time; the
    // choice is made when that second press is released.
    if (m_clickState == 1) {
        m_clickState = 2;
    } else {
        m_clickState = 1;
        m_clickTime = plat::tickMs();
    }
}

void CObjPickerGump::HandleMouseTick() {
    if (m_clickState == 1 && plat::tickMs() - m_clickTime > MouseManager::GetDoubleClickTime()) {
        m_clickState = 0;
        // A button still down when the double-click time runs out makes this a hold, and its
        // release then chooses nothing.
        if (m_mouseDown) m_held = true;
    }
}

void CObjPickerGump::HandleLButtonUp(std::int32_t x, std::int32_t y) {
    m_mouseDown = false;
    MouseManager::SetCapture(nullptr);
    if (m_held) {
        m_held = false;
        m_clickState = 0;
    } else if (m_clickState == 2) {
        m_clickState = 0;
        // EntryAt gives -1 off the pictures or during a scroll, which becomes 0: the window still
        // closes, with nothing chosen.
        m_chosen = EntryAt(x, y, false) + 1;
        DeleteGump(this);  // answers; nothing touches the window after this
    }
}

void CObjPickerGump::HandleRButtonUp(std::int32_t, std::int32_t) {
    MouseManager::SetCapture(nullptr);
    DeleteGump(this);
}

void CObjPickerGump::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    if (m_mouseDown) Move(x - m_dragAnchorX, y - m_dragAnchorY, true);
}

void CObjPickerGump::HandleMouseMove(std::int32_t x, std::int32_t y) {
    MouseManager::SetCursorForTarget(0);
    const std::int32_t hovered = EntryAt(x, y, true);
    // The label is redrawn just when the entry under the pointer changes; leaving the pictures
    // gives -1 and empties it.
    if (hovered == m_hovered) return;
    m_hovered = hovered;
    m_label->m_text = hovered >= 0 ? m_texts[static_cast<std::size_t>(hovered)].substr(0, 30) : std::string();
    m_label->Redraw();
}
