// The tooltip box: the art check, the width search, the nine-piece frame and the text.
#include "shared/base/gumps/ToolTipGump.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "platform/MessageBox.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/render/SpanOp.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/GumpFactory.h"
#include "shared/base/ui/TextOutline.h"

namespace {

// Builds a framed box around wide text and paints it once. The constructor measures the text,
// widens it until the shape fits, takes the box sizes from the result, and then paints the frame
// and after it the text into one pixel block. Both paint steps read the sizes, the pitch and the
// block the constructor sets, so they must come after these. Later input only raises or deletes
// the box; nothing here repaints it.
struct ArtSize {
    std::int32_t width, height;
};
// The nine pieces, 3000 + k: corners, edges and the centre.
constexpr std::array<ArtSize, 9> kPieceSizes{
    {{4, 4}, {245, 4}, {4, 4}, {4, 244}, {240, 240}, {4, 244}, {4, 4}, {245, 4}, {4, 4}}};
// These steps match the sizes of the centre and edge pieces above; a larger step would leave gaps
// between tiles.
constexpr std::int32_t kCentreStep = 240, kEdgeXStep = 245, kEdgeYStep = 244;
constexpr std::int32_t kWidthStep = 16;
// A text whose lines the font cannot measure would never reach the ratio: the search stops
// once the box is this wide.
constexpr std::int32_t kWidestSearch = 4096;

// The sizes start at zero, so a piece whose lookup writes nothing counts as wrong too.
bool FrameArtIsRight() {
    for (std::size_t k = 0; k < kPieceSizes.size(); ++k) {
        std::int32_t w = 0, h = 0;
        GetGumpArtSize(ToolTipGump::kFirstArt + static_cast<std::int32_t>(k), w, h);
        if (w != kPieceSizes[k].width || h != kPieceSizes[k].height) return false;
    }
    return true;
}

// Measures from every character, not just from word starts. The tail of a word is no wider than
// the whole word, so the maximum is still the widest word. Empty text gives 0.
std::int32_t WidestWord(const char16_t* text) {
    std::int32_t widest = 0;
    // Past the widest box the search stops anyway; a long word would otherwise be measured
    // again from each of its characters.
    for (const char16_t* p = text; *p != 0 && widest < kWidestSearch; ++p)
        widest = std::max(widest, UnicodeFirstWordWidth(p));
    return widest;
}

}  // namespace

ToolTipGump::ToolTipGump(std::int32_t x, std::int32_t y, const char16_t* text)
    : CGump(x, y, nullptr, nullptr, 1, 0, 0) {
    m_debugName = "tooltip gump";
    // The word scan reads through the pointer at once, so null becomes an empty text here.
    if (text == nullptr) text = u"";
    // Wrong art is only reported: the box is still built.
    if (!FrameArtIsRight()) plat::messageBox(kWrongArtText, kWrongArtTitle);
    const std::int32_t oldFont = UnicodeGetFont();
    UnicodeSetFont(Config().toolTipFont);
    std::int32_t W = WidestWord(text);
    std::int32_t w = 0, h = 0, third = 0;
    UnicodeCalcInfoWrap(text, W, w, h, third);
    // Whole-number division makes this "while W is below twice h". With h at 40, a W of 60 grows
    // to 76 and then 92, where 92 / 40 is 2 and the loop ends. Testing h first avoids dividing by
    // zero for text without height.
    while (h > 0 && W / h < 2 && W < kWidestSearch) {
        W += kWidthStep;
        UnicodeCalcInfoWrap(text, W, w, h, third);
    }
    UnicodeSetFont(oldFont);
    // A text past any screen's size is cut by the box, which stays a size its frame can hold.
    m_textWidth = std::clamp(w, 0, kWidestSearch) + 2;
    // The 2 extra pixels leave one on each side for the outline, and the frame adds 4 on each
    // side. A measured 90 by 40 gives a text area of 92 by 42 and a box of 100 by 50.
    m_textHeight = std::clamp(h, 0, kWidestSearch) + 2;
    m_width = m_textWidth + 8;
    m_height = m_textHeight + 8;
    m_pitch = m_width;
    m_frames[0] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(m_width),
                                               static_cast<std::uint16_t>(m_height));
    std::fill(m_frames[0]->pixels.begin(), m_frames[0]->pixels.end(), std::uint16_t{0});
    DrawFrame();
    DrawText(text);
}

void ToolTipGump::DrawFrame() {
    const std::span<std::uint16_t> px = m_frames[0]->Pixels();
    const std::int32_t right = 4 + m_textWidth, bottom = 4 + m_textHeight;
    const ClipRect centre{4, 4, right, bottom};
    // Tiles start at the inner corner and the clip cuts the last one. A text area 300 wide has its
    // right side at 304, so centre tiles start at 4 and 244, but edge tiles at 4 and 249.
    for (std::int32_t y = 4; y < bottom; y += kCentreStep)
        for (std::int32_t x = 4; x < right; x += kCentreStep)
            DrawGumpArtClipped(SpanCopy, kFirstArt + 4, centre, x, y, px, m_width, m_height);
    const ClipRect across{4, 0, right, m_height};
    for (std::int32_t x = 4; x < right; x += kEdgeXStep) {
        DrawGumpArtClipped(SpanCopy, kFirstArt + 1, across, x, 0, px, m_width, m_height);
        DrawGumpArtClipped(SpanCopy, kFirstArt + 7, across, x, bottom, px, m_width, m_height);
    }
    const ClipRect down{0, 4, m_width, bottom};
    for (std::int32_t y = 4; y < bottom; y += kEdgeYStep) {
        DrawGumpArtClipped(SpanCopy, kFirstArt + 3, down, 0, y, px, m_width, m_height);
        DrawGumpArtClipped(SpanCopy, kFirstArt + 5, down, right, y, px, m_width, m_height);
    }
    DrawGumpArt(SpanCopy, kFirstArt + 0, 0, 0, px, m_width, m_height);
    DrawGumpArt(SpanCopy, kFirstArt + 2, right, 0, px, m_width, m_height);
    DrawGumpArt(SpanCopy, kFirstArt + 6, 0, bottom, px, m_width, m_height);
    DrawGumpArt(SpanCopy, kFirstArt + 8, right, bottom, px, m_width, m_height);
}

// Draws into a zeroed scratch buffer first, so that the outline is made around the letters alone
// and not around frame pixels.
void ToolTipGump::DrawText(const char16_t* text) {
    UnicodeSetStyle(0);
    UnicodeSetFont(Config().toolTipFont);
    std::vector<std::uint16_t> scratch(
        static_cast<std::size_t>(m_textWidth) * static_cast<std::size_t>(m_textHeight), 0);
    SpanTarget target(plat::Surface16{m_textWidth, m_textHeight, m_textWidth, scratch});
    // The wrap width is the measured text width, not the wider W the search may have ended on.
    UnicodeDrawStringWrap(target, m_textWidth - 2, text, 1, 1,
                          static_cast<std::uint16_t>(Config().toolTipTextColor),
                          ClipRect{1, 1, m_textWidth - 1, m_textHeight - 1}, false);
    AddTextOutline(scratch, m_textWidth, m_textHeight, 1);
    const bool wide = GraphicManager::SurfaceIs565();
    for (std::int32_t y = 0; y < m_textHeight; ++y)
        for (std::int32_t x = 0; x < m_textWidth; ++x) {
            const std::uint16_t p = scratch[static_cast<std::size_t>(y * m_textWidth + x)];
            // Zero means nothing was drawn there, so the frame's centre stays visible.
            if (p == 0) continue;
            m_frames[0]->pixels[static_cast<std::size_t>((y + m_textTop) * m_pitch + x + m_textLeft)] =
                wide ? Widen565(p) : p;
        }
    UnicodeRestoreStyle();
}

void ToolTipGump::HandleLButtonDown(std::int32_t, std::int32_t) {
    BringToFront(true);
}

void ToolTipGump::HandleRButtonUp(std::int32_t, std::int32_t) {
    DeleteGumpOnRightClick(*this);
}

void ToolTipGump::HandleMouseMoveAway() {
    // This may destroy the box, so nothing of it may be used afterwards.
    DeleteGump(this);
}

// The factory builds the box at (0, 0), so whoever asks for it has to place it as well as link it.
void RegisterToolTipGump() {
    GumpFactoryTable().toolTip = [](const char16_t* text) -> std::unique_ptr<CGump> {
        return std::make_unique<ToolTipGump>(0, 0, text);
    };
}
