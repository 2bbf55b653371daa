/*
 * Lets the user choose a hue as a swatch cell plus a shade of 0 to 4, held together as 2 + 5 *
 * cell + shade, which spans 2 to 1001. Presses and drags on the swatches, the slider and its two
 * end buttons change that value, and the frame is then rebuilt from a saved background. The OK
 * button and a right click just delete the window; the destructor delivers the result. The cancel
 * flag and the pending pointers are shared between pickers, so the destructor reads them before
 * resetting them.
 */
#include "shared/base/ui/HueGump.h"

#include <algorithm>
#include <memory>

#include "shared/base/foundation/QZReport.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/WindowReplyPackets.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/SkipDrawHandler.h"
#include "shared/base/render/SpanOp.h"
#include "shared/base/render/hue.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/GumpBlit.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/ui/OptionItems.h"
#include "shared/base/world/TileData.h"

bool huePicking = false;
bool huePickerCancelled = false;

namespace {
// The grid has to fill the swatch rectangle of the header: 20 x 8 = 160 pixels for 34 to 193, and
// 10 x 8 = 80 for 34 to 113.
constexpr std::int32_t kColumns = 20, kRows = 10, kCell = 8;
constexpr std::int32_t kThumbArt = 2117, kThumbPressedArt = 2118;
constexpr std::int32_t kTrackLeft = 38, kTrackRight = 186, kTrackY = 142;
constexpr std::int32_t kOkX = 208, kOkY = 138, kOkUp = 2311, kOkDown = 2312, kOkHover = 2313;
constexpr std::int32_t kPointerCursor = 17;
// The item preview stays inside this rectangle of the window (edges included).
constexpr std::int32_t kPreviewLeft = 200, kPreviewTop = 50, kPreviewRight = 254, kPreviewBottom = 100;

std::uint16_t ShownColour(std::uint16_t c) {
    return Config().use565 ? static_cast<std::uint16_t>(((c & 0xFFE0) << 1) | (c & 0x1F)) : c;
}

std::uint16_t White() {
    return Config().use565 ? 0xFFDF : 0x7FFF;
}

bool InSwatches(std::int32_t x, std::int32_t y) {
    return x >= kHueSwatchLeft && x <= kHueSwatchRight && y >= kHueSwatchTop && y <= kHueSwatchBottom;
}
}  // namespace

ColorOptionItem*& PendingHueOption() {
    static ColorOptionItem* item = nullptr;
    return item;
}

CHueGump*& PendingHuePicker() {
    static CHueGump* picker = nullptr;
    return picker;
}

// Build comes first because it takes the size from the art; the base starts at 0 by 0, and
// centring needs the real size.
CHueGump::CHueGump(std::uint32_t serial, std::uint16_t requestValue, std::uint16_t graphic)
    : CGump(0, 0, nullptr, nullptr, 1, 0, 0),
      m_previewItem(true),
      m_replyOnClose(true),
      m_serial(serial),
      m_requestValue(requestValue),
      m_graphic(graphic) {
    Build();
    m_x = (CGumpManager::WindowWidth() - m_width) / 2;
    m_y = (CGumpManager::WindowHeight() - m_height) / 2;
}

CHueGump::CHueGump(ForOption, std::int32_t x, std::int32_t y, std::int32_t art, ColorOptionItem* option,
                   std::string_view title, std::uint16_t hue)
    : CGump(x, y, nullptr, nullptr, 1, 0, 0),
      m_previewArt(option == nullptr),
      m_optionItem(option),
      m_notifyOption(true),
      m_title(title.substr(0, title.find('\0'))),
      m_hue(hue),
      // Kept as the shade of the hue's group of five (hue 2 is shade 0); a hue below 2
      // wraps the way unsigned arithmetic does.
      m_shade(static_cast<std::uint16_t>(static_cast<std::uint16_t>(hue - 2) % 5)) {
    Build();
    // Build set m_artId to the window's own art, so the option's art goes in afterwards and a
    // second Redraw shows it.
    m_artId = art;
    Redraw();
}

// Shared by both constructors. The frame must exist before Redraw, which writes into it without a
// check, and the plain background is kept apart so that a redraw can start from it.
void CHueGump::Build() {
    m_debugName = "hue gump";
    m_artId = kHueGumpArt;
    GetGumpArtSize(kHueGumpArt, m_width, m_height);
    m_width = std::max(m_width, 1);
    m_height = std::max(m_height, 1);
    m_pitch = m_width;
    m_background = GumpArtBlock(kHueGumpArt, m_width, m_height, SpanCopyNonZero);
    m_frames[0] = std::make_unique<PixelBlock>(m_background);
    m_thumb = CreateGump<CThumbGump>(this, kTrackLeft, kTrackY, false, kTrackRight, 0, kThumbArt);
    m_thumb->m_artHover = kThumbPressedArt;
    m_thumb->SetPosition(m_shade, 4);
    m_shadeDownButton = CreateGump<CButtonGump>(this, 26, 142, 39, 158, 0, ButtonKind::AutoRepeat, 0,
                                                [this](CButtonGump&) { ShadeDown(); });
    m_shadeUpButton = CreateGump<CButtonGump>(this, 184, 142, 197, 158, 0, ButtonKind::AutoRepeat, 0,
                                              [this](CButtonGump&) { ShadeUp(); });
    auto* ok = CreateGump<CButtonGump>(
        this, kOkX, kOkY, 0, ButtonKind::Push, 0, [this](CButtonGump&) { DeleteGump(this); }, kOkUp, kOkDown);
    ok->m_artHover = kOkHover;
    Redraw();
}

CHueGump::~CHueGump() {
    if (m_replyOnClose) {
        if (const std::shared_ptr<CClientSock>& main = Connections::CurrentConnection())
            main->Send(BuildHuePickerResponsePacket(m_serial, m_requestValue, m_hue));
    } else if (m_notifyOption) {
        // An option given at construction wins over the pending one, and -1 stands for a cancelled
        // choice. This must run before the pending pointers are cleared below.
        ColorOptionItem* told = m_optionItem != nullptr ? m_optionItem : PendingHueOption();
        if (told != nullptr) told->OnHuePicked(huePickerCancelled ? -1 : m_hue);
    }
    if (PendingHuePicker() == this) {
        PendingHuePicker() = nullptr;
        PendingHueOption() = nullptr;
    }
    huePickerCancelled = false;
}

// A cell stands for five hues, one per shade. At (50, 60) with shade 1 the row is 3 and the column
// 2, giving 5 * 62 + 1 + 2 = 313. The caller must keep out points beyond the swatches.
std::uint16_t CHueGump::HueAt(std::int32_t x, std::int32_t y) const {
    const std::int32_t row = (y - kHueSwatchTop) / kCell, column = (x - kHueSwatchLeft) / kCell;
    return static_cast<std::uint16_t>(5 * (kColumns * row + column) + m_shade + 2);
}

void CHueGump::Redraw() {
    PixelBlock& frame = *m_frames[0];
    frame = m_background;
    auto put = [&frame](std::int32_t x, std::int32_t y, std::uint16_t c) {
        if (x >= 0 && y >= 0 && x < frame.width && y < frame.height)
            frame.Pixels()[static_cast<std::size_t>(y) * frame.width + static_cast<std::size_t>(x)] = c;
    };
    for (std::int32_t r = 0; r < kRows; ++r)
        for (std::int32_t c = 0; c < kColumns; ++c) {
            const std::int32_t hue = 2 + m_shade + 100 * r + 5 * c;
            const std::uint16_t colour = ShownColour(HueColor(hue - 1, 16));
            for (std::int32_t y = 0; y < kCell; ++y)
                for (std::int32_t x = 0; x < kCell; ++x)
                    put(kHueSwatchLeft + kCell * c + x, kHueSwatchTop + kCell * r + y, colour);
        }
    // The marker: a small cross in the middle of the chosen hue's cell.
    const std::int32_t offset = static_cast<std::int32_t>(m_hue) - 2;
    // Reverses HueAt: hue 313 has offset 311, so the column is 11 / 5 = 2 and the row 3. Hues 0
    // and 1 give small negative offsets that truncate to the first cell.
    const std::int32_t X = kHueSwatchLeft + kCell * ((offset % 100) / 5) + 3;
    const std::int32_t Y = kHueSwatchTop + kCell * (offset / 100) + 3;
    const std::uint16_t white = White();
    for (std::int32_t i = 0; i < 3; ++i) put(X + i, Y + 1, white);
    put(X + 1, Y, white);
    put(X + 1, Y + 2, white);
    if (m_previewArt) {
        const std::int32_t px = kHueSwatchRight - 40, py = kHueSwatchTop - 70;
        if (m_hue == 0) {
            DrawGumpArt(SpanCopyNonZero, m_artId, px, py, frame.Pixels(), frame.width, frame.height);
        } else {
            // The art's grey levels pick the colours of the chosen hue's ramp.
            std::int32_t w = 0, h = 0;
            GetGumpArtSize(m_artId, w, h);
            for (std::int32_t y = 0; y < h; ++y)
                for (std::int32_t x = 0; x < w; ++x) {
                    std::uint16_t p = GetGumpArtPixel(m_artId, x, y);
                    if (p == 0) continue;
                    // Brings a 5-6-5 pixel back to 5-5-5 for the grey level, 0xFFDF to 0x7FFF;
                    // ShownColour widens the result again.
                    if (Config().use565) p = static_cast<std::uint16_t>(((p >> 6) << 5) | (p & 0x1F));
                    put(px + x, py + y, ShownColour(HueColor(m_hue - 1, GreyLevelOf(p))));
                }
        }
    }
    if (m_previewItem) DrawPreviewItem();
}

void CHueGump::DrawPreviewItem() {
    ArtItem item = GetArtItem(kItemArtBase + m_graphic);
    std::uint16_t graphic = m_graphic;
    // Falls back to graphic 0 when the requested art is absent. The local graphic changes with it,
    // so that the tile flags below belong to the item really drawn.
    if (!item) {
        item = GetArtItem(kItemArtBase);
        graphic = 0;
    }
    if (!item) return;
    PixelBlock& frame = *m_frames[0];
    const bool wide = Config().use565;
    // Centred in the strip right of the swatches and in the frame's height, kept inside the
    // preview rectangle.
    std::int32_t x = kHueSwatchRight + (frame.width - kHueSwatchRight - item.Width()) / 2;
    const std::int32_t y = frame.height / 2 - item.Height() / 2;
    if (!wide) x -= 10;
    const ClipRect clip{kPreviewLeft, kPreviewTop, kPreviewRight + 1, kPreviewBottom + 1};
    if (m_hue >= 1) SetHueIndex(m_hue - 1);
    // Hue 0 copies the art unchanged. Partial hueing is for flagged tiles in 5-5-5 mode; other
    // cases take the full hue.
    const SpanOp op = m_hue < 1 ? SpanCopyNonZero
                      : !wide && (StaticTileFlags(graphic) & StaticFlag::PartialHue) != 0 ? SpanPartialHueNonZero
                                                                                        : SpanHue;
    // The span target is shared, so the old one is put back at the end; a return added in between
    // would leave later drawing aimed at this preview's buffer.
    const SpanTarget saved = GetSpanTarget();
    if (!wide) {
        SetSpanTarget(plat::Surface16{frame.width, frame.height, frame.width, frame.Pixels()});
        DrawArtClipped(op, item, clip, x, y);
    } else {
        // The art is 5-5-5: drawn into a cleared buffer, then its pixels widened into the frame.
        PixelBlock scratch(frame.width, frame.height);
        SetSpanTarget(plat::Surface16{scratch.width, scratch.height, scratch.width, scratch.Pixels()});
        DrawArtClipped(op, item, clip, x, y);
        const std::span<std::uint16_t> to = frame.Pixels();
        const std::span<const std::uint16_t> from = scratch.Pixels();
        for (std::size_t i = 0; i < from.size() && i < to.size(); ++i)
            if (from[i] != 0) to[i] = ShownColour(from[i]);
    }
    SetSpanTarget(saved);
}

// Hue and shade move together, so the swatch cell stays the same: 313 at shade 1 becomes 312 at
// shade 0, and there it stops.
void CHueGump::ShadeDown() {
    if (m_shade == 0) return;
    --m_shade;
    --m_hue;
    Redraw();
    m_thumb->SetPosition(m_shade, 4);
}

void CHueGump::ShadeUp() {
    if (m_shade >= 4) return;
    ++m_shade;
    ++m_hue;
    Redraw();
    m_thumb->SetPosition(m_shade, 4);
}

// Swaps the old shade inside the hue for the new one. Value 70 of range 148 gives 280 / 148 = 1,
// and shade 4 needs the full range; a range of 0 is divided as 1.
void CHueGump::HandleScroll(std::int32_t value, std::int32_t range, CGump*) {
    m_hue = static_cast<std::uint16_t>(m_hue - m_shade);
    m_shade = static_cast<std::uint16_t>(std::clamp(value * 4 / std::max(range, 1), 0, 4));
    m_hue = static_cast<std::uint16_t>(m_hue + m_shade);
    Redraw();
}

bool CHueGump::HitTest(std::int32_t x, std::int32_t y) {
    return x >= 0 && y >= 0 && x < m_width && y < m_height;
}

// Where the press lands decides the whole drag: on the swatches it picks hues, elsewhere it moves
// the window from the anchor kept here.
void CHueGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    BringToFront(false);
    m_buttonDown = true;
    m_dragAnchorX = x;
    m_dragAnchorY = y;
    if (InSwatches(x, y)) {
        m_hue = HueAt(x, y);
        Redraw();
        huePicking = true;
    } else {
        huePicking = false;
        MouseManager::SetCursorKind(kPointerCursor);
    }
}

void CHueGump::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    if (!m_buttonDown) return;
    if (huePicking) {
        // Leaving the swatches during a pick keeps the last hue and does not start moving the
        // window.
        if (InSwatches(x, y)) {
            m_hue = HueAt(x, y);
            Redraw();
        }
        return;
    }
    MouseManager::SetCursorKind(kPointerCursor);
    Move(x - m_dragAnchorX, y - m_dragAnchorY, true);
}

void CHueGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    m_buttonDown = false;
    MouseManager::SetCapture(nullptr);
}

// A picker that answers the server stays open on a right click. Otherwise the flag goes up before
// DeleteGump, since the destructor reads it.
void CHueGump::HandleRButtonUp(std::int32_t, std::int32_t) {
    MouseManager::SetCapture(nullptr);
    if (m_replyOnClose) return;
    huePickerCancelled = true;
    DeleteGump(this);
}
