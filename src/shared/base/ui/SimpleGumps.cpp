// CDumbGump and CSignGump.
#include "shared/base/ui/SimpleGumps.h"

#include <algorithm>

#include "shared/base/render/FontManager.h"
#include "shared/base/render/SkipDrawHandler.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/GumpBlit.h"
#include "shared/base/ui/MouseManager.h"

namespace {

// Builds two gumps whose picture is drawn once, in the constructor, into a single frame that Draw
// later blits. OneFrame sets up that frame for both: the plain picture fills it from the caller's
// pixels and optional art, the sign from its art and then its text. The plain picture can switch
// to an expanded art item instead. The sign answers hits by reading its own frame and hands
// dragging to shared helpers through one flag.
constexpr std::int32_t kSignFont = 1;
constexpr std::uint16_t kSignHue = 902;

// Sizes are clamped before the cast because a 16-bit cast wraps: 65537 would become 1. A negative
// size becomes 0.
void OneFrame(CGump& gump, std::int32_t width, std::int32_t height) {
    gump.m_pitch = std::max(width, 0);
    gump.m_frames.resize(1);
    gump.m_frames[0] =
        std::make_unique<PixelBlock>(static_cast<std::uint16_t>(std::clamp(width, 0, 0xFFFF)),
                                     static_cast<std::uint16_t>(std::clamp(height, 0, 0xFFFF)));
}

}  // namespace

CDumbGump::CDumbGump(std::int32_t x, std::int32_t y, std::int32_t, std::int32_t width, std::int32_t height,
                     std::int32_t artItem, std::span<const std::uint16_t> source, std::int32_t gumpArt)
    : CGump(x, y, nullptr, nullptr, 1, width, height), m_artItem(artItem) {
    m_debugName = "dumb gump";
    m_artId = 0;
    OneFrame(*this, width, height);
    PixelBlock& frame = *m_frames[0];
    // The smaller size bounds the copy: with a 10 x 10 frame and 60 source pixels, only the first
    // 6 rows are filled.
    const std::size_t area = std::min(frame.pixels.size(), source.size());
    std::copy_n(source.begin(), area, frame.pixels.begin());
    if (gumpArt >= 0) DrawGumpArt(SpanCopy, gumpArt, 0, 0, frame.Pixels(), frame.width, frame.height);
}

// The old picture is dropped first, so switching on with a null item leaves an empty picture. A
// later change of m_artItem shows only after another call with true.
void CDumbGump::SetDrawArtItem(bool on) {
    m_drawArtItem = on;
    m_artPicture = PixelBlock{};
    if (!on) return;
    // A negative number is read as item 0, as the unsigned cast would turn it into a huge one.
    const ArtItem item = GetArtItem(static_cast<std::uint32_t>(std::max(m_artItem, 0)));
    if (item.IsNull()) return;
    m_artPicture =
        PixelBlock(static_cast<std::uint16_t>(item.Width()), static_cast<std::uint16_t>(item.Height()));
    for (std::int32_t y = 0; y < item.Height(); ++y)
        for (std::int32_t x = 0; x < item.Width(); ++x)
            m_artPicture.pixels[static_cast<std::size_t>(y) * item.Width() + x] = item.Pixel(x, y);
}

void CDumbGump::Draw(const ClipRect& clip) {
    if (!m_visible) return;
    const ClipRect mine = ScreenRect();
    if (!RectsMeet(mine, clip)) return;
    if (m_drawArtItem) {
        // The art item keeps its own size from the gump's top left corner.
        const ClipRect at{mine.left, mine.top, mine.left + m_artPicture.width,
                          mine.top + m_artPicture.height};
        BlitBlockToBackBuffer(m_artPicture, m_artPicture.width, at, clip, SpanCopyNonZero);
        return;
    }
    if (const PixelBlock* frame = CurrentFrame())
        BlitBlockToBackBuffer(*frame, m_pitch, mine, clip,
                              m_translucent ? SpanBlend75NonZero : SpanCopyNonZero);
}

// The reference is the stored function itself, so assigning to it installs the lookup for signs
// built afterwards; existing signs keep their text.
std::function<ClipRect(std::int32_t)>& CSignGump::TextArea() {
    static std::function<ClipRect(std::int32_t)> area;
    return area;
}

CSignGump::CSignGump(std::int32_t x, std::int32_t y, std::int32_t gumpArt, std::int32_t, const char* text,
                     CDrawItem* object)
    : CGump(x, y, nullptr, object, 1, 0, 0) {
    m_debugName = "sign gump";
    m_artId = gumpArt;
    // The base was given 0 x 0 because the size is known only once the art is looked up.
    GetGumpArtSize(gumpArt, m_width, m_height);
    OneFrame(*this, m_width, m_height);
    PixelBlock& frame = *m_frames[0];
    if (m_width <= 0 || m_height <= 0) return;
    DrawGumpArt(SpanCopyNonZero, gumpArt, 0, 0, frame.Pixels(), m_width, m_height);
    ClipRect area = TextArea() ? TextArea()(gumpArt) : ClipRect{0, 0, m_width - 1, m_height - 1};
    if (text == nullptr) return;
    const SpanTarget target(plat::Surface16{m_width, m_height, m_width, frame.Pixels()});
    // The area is inclusive and the clip exclusive, hence the + 1: an area from 10 to 109 gives a
    // clip right of 110 and a text width of 100. The intersection keeps the text inside the frame.
    const ClipRect clip =
        IntersectRect({area.left, area.top, area.right + 1, area.bottom + 1}, target.Bounds());
    FontManager::DrawstringBuf(area.left, area.top, kSignFont, kSignHue, text, area.right - area.left + 1,
                               target, clip, 0, 0, false);
}

// The range test must come before the pixel lookup, which has no check of its own. A pixel of 0 is
// a miss, so holes in the art do not take clicks.
bool CSignGump::HitTest(std::int32_t x, std::int32_t y) {
    const PixelBlock* frame = CurrentFrame();
    if (frame == nullptr || x < 0 || y < 0 || x >= m_width || y >= m_height) return false;
    return frame->pixels[static_cast<std::size_t>(y) * m_pitch + x] != 0;
}

void CSignGump::Draw(const ClipRect& clip) {
    if (!m_visible) return;
    if (const PixelBlock* frame = CurrentFrame())
        BlitBlockToBackBuffer(*frame, m_pitch, ScreenRect(), clip, SpanCopyNonZero);
}

void CSignGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    DragStart(*this, m_dragging, x, y);
}

void CSignGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    DragEnd(m_dragging);
}

void CSignGump::HandleRButtonUp(std::int32_t, std::int32_t) {
    // Capture is let go while the gump still exists; no member is used after DeleteGump.
    MouseManager::SetCapture(nullptr);
    DeleteGump(this);
}

void CSignGump::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    DragMove(*this, m_dragging, x, y);
}
