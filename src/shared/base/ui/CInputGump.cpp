// CInputGump: drawing the typed-text line.
#include "shared/base/ui/CInputGump.h"

#include <algorithm>
#include <cstdio>

#include "platform/Clock.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/render/hue.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/ui/CInputWindow.h"
#include "shared/base/ui/TextOutline.h"

namespace {
// Draws the typed line into a pixel buffer that sits on the bottom edge of the game play area, in
// either a byte-string font or the Unicode font. Both constructors and both redraw methods follow
// the same path: put the optional frame-rate prefix in front, measure the text, let Resize fit and
// blank the buffer, then draw. The owner window is told when the gump goes.
constexpr std::uint16_t kOutlineColour = 1;
constexpr std::uint32_t kTextColourLevel = 30;
}  // namespace

// The pixel block must exist before Redraw, because Resize dereferences it. The tick is set first
// too, so the first prefix measures from construction.
CInputGump::CInputGump(CInputWindow* owner, const std::string& text, std::uint16_t hue, std::int32_t font)
    : CGump(0, GraphicManager::GetGamePlayHeight(), nullptr, nullptr, 1, 0, 0), m_owner(owner) {
    m_debugName = "input gump";
    m_frames[0] = std::make_unique<PixelBlock>();
    m_lastRedraw = plat::tickMs();
    Redraw(text, hue, font);
}

CInputGump::CInputGump(CInputWindow* owner, const std::u16string& text, std::uint16_t hue)
    : CGump(0, GraphicManager::GetGamePlayHeight(), nullptr, nullptr, 1, 0, 0), m_owner(owner) {
    m_debugName = "input gump";
    m_frames[0] = std::make_unique<PixelBlock>();
    m_lastRedraw = plat::tickMs();
    RedrawUnicode(text, hue);
}

CInputGump::~CInputGump() {
    if (m_owner != nullptr) m_owner->ForgetInputGump(this);
}

// With the frame counter on this is true, which makes the manager's frame gate draw even when its
// looks print has not changed.
bool CInputGump::Animates() const {
    return AnimatesUnlessExactly<CInputGump>(*this) || Config().frameCounter;
}

// The rate comes from the time between two redraws: 16 ms gives 1000 / 16 = 62, and 0 ms shows 0
// instead of dividing by zero. The tick is stored even with the counter off, so switching it on
// does not measure from a long-past redraw.
std::string CInputGump::FramePrefix() {
    const std::uint32_t now = plat::tickMs();
    const std::uint32_t elapsed = now - m_lastRedraw;
    m_lastRedraw = now;
    if (!Config().frameCounter) return {};
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%3u fps ", elapsed == 0 ? 0u : 1000u / elapsed);
    return prefix;
}

void CInputGump::Resize(std::int32_t width, std::int32_t height, [[maybe_unused]] const char* who) {
    m_width = width;
    m_height = height;
    m_pitch = width;
    m_x = 0;
    m_y = GraphicManager::GetGamePlayHeight() - height;
    PixelBlock& block = *m_frames[0];
    block.width = static_cast<std::uint16_t>(std::clamp(width, 0, 0xFFFF));
    block.height = static_cast<std::uint16_t>(std::clamp(height, 0, 0xFFFF));
    // The vector keeps its room: the buffer grows with longer lines and never shrinks.
    block.pixels.assign(static_cast<std::size_t>(block.width) * block.height, 0);
#ifndef NDEBUG
    QZReport::message("%s: %zu bytes of pixelFrameMemory\n", who,
                      block.pixels.capacity() * sizeof(std::uint16_t));
#endif
}

void CInputGump::Redraw(const std::string& text, std::uint16_t hue, std::int32_t font) {
    BringToFront(true);
    const std::string line = FramePrefix() + text;
    m_shown.assign(line.begin(), line.end());
    // Goes through unsigned char because plain char may be signed: byte 0xE9 must become 0x00E9,
    // not 0xFFE9.
    for (std::size_t i = 0; i < line.size(); ++i) m_shown[i] = static_cast<unsigned char>(line[i]);
    std::int32_t width = m_width, height = m_height, baseline = 0;
    // Without a valid font the line keeps its size.
    if (FontManager::IsValidFont(font) &&
        FontManager::CalcInfo(font, line.c_str(), width, height, baseline)) {
        width = std::max(width, 2);
        height = std::max(height, 1);
    }
    Resize(width, height, "CInputGump::Redraw");
    PixelBlock& block = *m_frames[0];
    // A zero width or height leaves no pixels to draw into.
    if (block.pixels.empty()) return;
    const SpanTarget target(plat::Surface16{block.width, block.height, block.width, block.Pixels()});
    FontManager::DrawString(0, baseline, font, hue, line.c_str(), target, target.Bounds());
}

void CInputGump::RedrawUnicode(const std::u16string& text, std::uint16_t hue) {
    BringToFront(true);
    const std::string prefix = FramePrefix();
    m_shown.assign(prefix.begin(), prefix.end());
    m_shown += text;
    // The Unicode font is shared state, so the current one is kept here and put back at the end,
    // including when nothing is drawn.
    const std::int32_t oldFont = UnicodeGetFont();
    UnicodeSetFont(Config().barkFontNumber);
    std::int32_t width = 0, height = 0, baseline = 0;
    UnicodeCalcInfo(m_shown.c_str(), width, height, baseline);
    // Two extra pixels each way leave a one-pixel margin for the outline: text 50 wide gets a
    // buffer of 52 and is drawn from x = 1.
    Resize(width + 2, height + 2, "CInputGump::RedrawUnicode");
    PixelBlock& block = *m_frames[0];
    if (!block.pixels.empty()) {
        const SpanTarget target(plat::Surface16{block.width, block.height, block.width, block.Pixels()});
        // Colour 30 of the hue, as every other wide text of the game: the hue's first colour is
        // its darkest, often 0, which would leave the line invisible under its outline.
        std::uint16_t colour = HueColor(static_cast<std::int64_t>(hue) - 1, kTextColourLevel);
        // Colour 0 is what Resize fills the blank buffer with and 1 is the outline, so a black
        // result becomes 2 to stay distinct from both.
        if (colour == 0) colour = kOutlineColour + 1;
        UnicodeDrawString(target, m_shown.c_str(), 1, baseline + 1, colour, target.Bounds());
        AddTextOutline(block.Pixels(), block.width, block.height, kOutlineColour);
    }
    UnicodeSetFont(oldFont);
}
