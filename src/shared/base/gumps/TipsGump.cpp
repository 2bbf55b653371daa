/*
 * Shows a tip or a notice, chosen by a constructor flag, as a scroll over its own copy of the
 * text. The view is the index of the top line, which the arrows, presses on the track and thumb
 * drags change before the open frame is repainted. Only a tip gets the previous and next buttons,
 * which send a request and delete the window, and the check box, whose state is saved to the
 * configuration on destruction. The thumb must exist before anything scrolls, as PlaceThumb uses
 * it unchecked.
 */
#include "shared/base/gumps/TipsGump.h"

#include <algorithm>
#include <memory>

#include "shared/base/foundation/QZReport.h"
#include "shared/base/gumps/ResizeGump.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/WindowReplyPackets.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/config.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/ListBox.h"
#include "shared/base/ui/ToggleControl.h"

namespace {
constexpr std::int32_t kScrollArt = 2080, kMinimiseArt = 2093, kGripArt = 2094, kGripHoverArt = 2095;
constexpr std::int32_t kTipIconArt = 2507, kNoticeIconArt = 2515, kTipHeaderArt = 2506,
                       kNoticeHeaderArt = 2514;
constexpr std::int32_t kSeparatorArt = 2091, kThumbArt = 31, kUpArt = 2084, kDownArt = 2085;
constexpr std::int32_t kPreviousArt = 2508, kNextArt = 2509, kBoxOffArt = 2510, kBoxOnArt = 2511;
constexpr std::int32_t kTextFont = 6, kCaptionFont = 9;
constexpr std::uint16_t kCaptionHue = 648;
// Paging moves this many lines every second tick.
constexpr std::int32_t kPageLines = 10;

std::int32_t ArtHeight(std::int32_t art) {
    std::int32_t w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    return h;
}

// One captureless callback for each action. A button whose parent is not this kind of window does
// nothing.
template <void (CTipsGump::*Action)()>
CButtonGump::Callback Forward() {
    return [](CButtonGump& b) {
        if (auto* self = dynamic_cast<CTipsGump*>(b.m_parent)) (self->*Action)();
    };
}
}  // namespace

// A notice ignores the given position and opens at 20, 20.
CTipsGump::CTipsGump(std::int32_t x, std::int32_t y, std::span<const std::string> lines, bool tip)
    : CPagedScrollWindow(tip ? x : 20, tip ? y : 20, nullptr, nullptr, 2, 0, 0), m_tip(tip) {
    m_debugName = "tips gump";
    if (lines.size() > kTipLinesMax)
        QZReport::warning("CTipsGump: a text of %zu lines keeps its first %zu.\n", lines.size(),
                          kTipLinesMax);
    // Each line is copied and ends at its first zero character or at the length limit, whichever
    // comes first. When find meets no zero it returns the largest value, so min picks the limit.
    for (const std::string& line : lines.first(std::min(lines.size(), kTipLinesMax)))
        m_lines.push_back(line.substr(0, std::min(line.find('\0'), kTipLineMax)));
    std::int32_t w = 0, h = 0;
    GetGumpArtSize(kScrollArt, w, h);
    m_width = std::max((w + 7) / 8 * 8, 8);
    m_height = 300;
    m_pitch = m_width;
    const std::int32_t icon = tip ? kTipIconArt : kNoticeIconArt;
    GetGumpArtSize(kTipIconArt, m_minimizedWidth, m_minimizedHeight);
    // Keeps the minimised frame at one pixel or more each way.
    m_minimizedWidth = std::max(m_minimizedWidth, 1);
    m_minimizedHeight = std::max(m_minimizedHeight, 1);
    m_frames[0] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(m_width),
                                               static_cast<std::uint16_t>(m_height));
    m_frames[1] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(m_minimizedWidth),
                                               static_cast<std::uint16_t>(m_minimizedHeight));
    DrawGumpArt(SpanCopyNonZero, icon, 0, 0, m_frames[1]->Pixels(), m_minimizedWidth, m_minimizedHeight);
    // Redraw clips and places the text by this area, so it is set first.
    SetTextArea();
    Redraw();

    const std::int32_t grip = ArtHeight(kGripArt);
    m_thumb = CreateGump<CThumbGump>(this, 256, 72, true, m_height - grip - 56, 0, kThumbArt);
    CreateGump<CButtonGump>(
        this, 137, 0, 0, ButtonKind::Push, 0,
        [](CButtonGump& b) {
            if (b.m_parent != nullptr) b.m_parent->Minimize();
        },
        kMinimiseArt, kMinimiseArt);
    auto* gripButton = CreateGump<CButtonGump>(
        this, 137, m_height - grip - 3, 0, ButtonKind::Push, 0,
        [](CButtonGump& b) {
            if (b.m_parent != nullptr) OpenScrollResizeGump(*b.m_parent);
        },
        kGripArt, kGripArt);
    gripButton->m_artHover = kGripHoverArt;
    // The arrows step one line each and place the thumb.
    CreateGump<CButtonGump>(this, 249, 56, 0, ButtonKind::AutoRepeat, 0, Forward<&CTipsGump::ScrollUp>(),
                            kUpArt, kUpArt);
    CreateGump<CButtonGump>(this, 249, m_height - grip - 52, 0, ButtonKind::AutoRepeat, 0,
                            Forward<&CTipsGump::ScrollDown>(), kDownArt, kDownArt);
    // A notice ends here without the tip controls, so the destructor has no check box to save.
    if (!tip) return;
    auto* next = CreateGump<CButtonGump>(this, 251, m_height - grip - 24, 0, ButtonKind::AutoRepeat, 0,
                                         Forward<&CTipsGump::RequestNextTip>(), kNextArt, kNextArt);
    next->m_pixelHitTest = false;
    auto* previous =
        CreateGump<CButtonGump>(this, 35, m_height - grip - 24, 0, ButtonKind::AutoRepeat, 0,
                                Forward<&CTipsGump::RequestPreviousTip>(), kPreviousArt, kPreviousArt);
    previous->m_pixelHitTest = false;
    // The box means the opposite of the setting: it starts ticked when tips are turned off.
    m_dontShow = CreateGump<CToggleControlGump>(this, 96, m_height - grip - 27, 0, kBoxOffArt, kBoxOnArt,
                                                kCaptionFont, kCaptionHue, "Don't show again",
                                                !Config().showTips, kBoxOffArt, kBoxOnArt);
}

// Runs for every way a tip closes, including a request for another tip, so the choice is not lost
// when paging through tips. It reads the check box, which must still be alive at this point.
CTipsGump::~CTipsGump() {
    if (!m_tip || m_dontShow == nullptr) return;
    // Ticked turns tips off, in memory for this session and as "no" in the saved directive.
    Config().showTips = !m_dontShow->m_isOn;
    saveConfigDirective("ShowTips", m_dontShow->m_isOn ? "no" : "yes");
}

void CTipsGump::SetTextArea() {
    m_text.left = 38;
    m_text.top = 68;
    // Keeps the inclusive right edge odd, so that with left at 38 the width is even. A width of
    // 304 gives a right edge of 255 and 218 columns.
    m_text.right = (m_width - 49) % 2 == 0 ? m_width - 50 : m_width - 49;
    m_text.bottom = m_height - 78;
}

void CTipsGump::Redraw() {
    PixelBlock& frame = *m_frames[0];
    ++m_redraws;
    std::fill(frame.pixels.begin(), frame.pixels.end(), std::uint16_t{0});
    const std::int32_t top = ArtHeight(kMinimiseArt), grip = ArtHeight(kGripArt);
    DrawTiledScroll(kScrollArt, frame, 0, {0, 0, m_width, m_height});
    if (m_tip)
        DrawGumpArt(SpanCopyNonZero, kTipHeaderArt, 127, top + 9, frame.Pixels(), frame.width, frame.height);
    else
        DrawGumpArt(SpanCopyNonZero, kNoticeHeaderArt, 112, top + 11, frame.Pixels(), frame.width,
                    frame.height);
    DrawGumpArt(SpanCopyNonZero, kSeparatorArt, 30, top + 34, frame.Pixels(), frame.width, frame.height);
    DrawGumpArt(SpanCopyNonZero, kSeparatorArt, 31, m_height - grip - 48, frame.Pixels(), frame.width,
                frame.height);
    const SpanTarget target(plat::Surface16{frame.width, frame.height, frame.width, frame.Pixels()});
    // One is added because the clip excludes its right and bottom edges.
    const ClipRect clip{m_text.left, m_text.top, m_text.right + 1, m_text.bottom + 1};
    const std::int32_t width = std::max(m_text.right - m_text.left + 1, 1);
    // Here y counts rows of text, not pixels, and each entry takes exactly one row. A row is drawn
    // if its top lies within the area, and the clip cuts what hangs below. A negative top line is
    // treated as 0.
    for (std::size_t i = static_cast<std::size_t>(std::max(m_firstLine, 0)), y = 0;
         i < m_lines.size() && static_cast<std::int32_t>(y) * kTipLineHeight + m_text.top <= m_text.bottom;
         ++i, ++y)
        FontManager::DrawstringBuf(m_text.left, m_text.top + static_cast<std::int32_t>(y) * kTipLineHeight,
                                   kTextFont, 0, m_lines[i].c_str(), width, target, clip, 2, 0, false);
}

// The thumb is placed by line index out of the line count, not by pixels.
void CTipsGump::PlaceThumb() {
    m_thumb->SetPosition(m_firstLine, static_cast<std::int32_t>(m_lines.size()));
}

void CTipsGump::ScrollUp() {
    if (m_lines.empty() || m_firstLine == 0) return;
    --m_firstLine;
    PlaceThumb();
    Redraw();
}

void CTipsGump::ScrollDown() {
    // Adding 1 on the left also covers an empty text, as 1 >= 0 returns at once. The last line may
    // become the top line, but nothing beyond it.
    if (m_firstLine + 1 >= static_cast<std::int32_t>(m_lines.size())) return;
    ++m_firstLine;
    PlaceThumb();
    Redraw();
}

// A press on the track pages towards the pointer. Presses outside it, or with no text, change
// nothing, so the last index below cannot be negative.
void CTipsGump::PageAt(std::int32_t x, std::int32_t y) {
    if (x < m_width - 48 || x > m_width - 25 || y < m_text.top || y > m_text.bottom || m_lines.empty())
        return;
    const std::int32_t t = y - 8;
    const auto last = static_cast<std::int32_t>(m_lines.size()) - 1;
    if (t < m_thumb->m_y) {
        m_firstLine = std::max(m_firstLine - kPageLines, 0);
        PlaceThumb();
        // Paging goes on until the thumb passes the pressed point, which then holds it.
        if (m_thumb->m_y >= t) {
            Redraw();
            return;
        }
        m_thumb->m_y = std::max(t, m_thumb->m_minY);
    } else {
        m_firstLine = std::min(m_firstLine + kPageLines, last);
        PlaceThumb();
        if (m_thumb->m_y <= t) {
            Redraw();
            return;
        }
        // The page overshot the pressed point, so the thumb is held there, kept inside the track.
        // If the track is shorter than the thumb, its start wins.
        m_thumb->m_y = std::max(std::min(t, m_thumb->m_maxY - m_thumb->m_height), m_thumb->m_minY);
    }
    // Recomputes the top line from the held thumb, so that text and thumb agree.
    HandleScroll(m_thumb->m_y - m_thumb->m_minY, m_thumb->m_maxY - m_thumb->m_minY, m_thumb);
}

void CTipsGump::HandleScroll(std::int32_t position, std::int32_t range, CGump*) {
    const auto count = static_cast<std::int32_t>(m_lines.size());
    if (count == 0) {
        m_firstLine = 0;
    } else if (position <= 1) {
        m_firstLine = 0;
    } else if (position >= range) {
        m_firstLine = count - 1;
    } else {
        m_firstLine = static_cast<std::int32_t>(std::int64_t{position} * count / std::max(range, 1));
    }
    Redraw();
}

void CTipsGump::Resize(std::int32_t width, std::int32_t height, std::int32_t) {
    // Rounds the width up to a multiple of 8, with 0xFFF8 as the largest that fits in 16 bits.
    ResizeScrollWindow(*this, std::clamp((width + 7) / 8 * 8, 8, 0xFFF8), height);
    SetTextArea();
    // The top line is an index and survives the resize, but the thumb has to be placed again for
    // the new track.
    PlaceThumb();
    Redraw();
}

void CTipsGump::Request(std::uint8_t direction) {
    // The packet carries 16 bits, so only the low half of the stored number is sent; -1 would go
    // out as 65535.
    const auto tip = static_cast<std::uint16_t>(static_cast<std::uint32_t>(Config().lastTip) & 0xFFFF);
    // Without a connection nothing is sent, yet the window still closes.
    if (const std::shared_ptr<CClientSock>& socket = Connections::CurrentConnection())
        socket->Send(BuildTipRequestPacket(tip, direction));
    // The button that called this is a child: it learns of the deletion and touches nothing.
    DeleteGump(this);
}

// Direction 1 asks for the next tip and 0 for the previous one, both counted from the stored last
// tip.
void CTipsGump::RequestNextTip() {
    Request(1);
}

void CTipsGump::RequestPreviousTip() {
    Request(0);
}

bool CTipsGump::HitTest(std::int32_t x, std::int32_t y) {
    if (x < 0 || y < 0) return false;
    // The full rectangle of the current state counts as a hit, so clicks on empty corners also
    // land on this window.
    return m_minimized ? x < m_minimizedWidth && y < m_minimizedHeight : x < m_width && y < m_height;
}
