// The fighting-style window.
#include "shared/base/gumps/FightingGump.h"

#include <algorithm>

#include "platform/Clock.h"
#include "shared/base/gumps/ItemWindows.h"
#include "shared/base/net/WorldActionPackets.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/world/FightingStyle.h"
#include "shared/base/world/ObjectService.h"

namespace {
constexpr std::int32_t kWindowArt = 2110, kMinimisedArt = 2131;
constexpr std::int32_t kThumbArt = 2117, kThumbHover = 2118;
constexpr std::int32_t kMaxValue = 100;
constexpr std::int32_t kDragSlop = 4;

// Besides the bitmap, this hands back the art's size through width and height; the constructor
// passes the window's own size members, so the art fixes the window's size. Both start at 0 and
// are floored at 0 for the bitmap, so art without a size gives an empty block.
std::unique_ptr<PixelBlock> ArtFrame(std::int32_t art, std::int32_t& width, std::int32_t& height) {
    width = height = 0;
    GetGumpArtSize(art, width, height);
    auto frame = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(std::max(width, 0)),
                                              static_cast<std::uint16_t>(std::max(height, 0)));
    DrawGumpArt(SpanCopyNonZero, art, 0, 0, frame->Pixels(), frame->width, frame->height);
    return frame;
}

// The button callbacks receive just the button, so the window is found through its parent. The
// result is null when the parent is no fighting window, and the callers test for that.
CFightingGump* WindowOf(CButtonGump& button) {
    return dynamic_cast<CFightingGump*>(button.m_parent);
}

// Each button uses three consecutive art numbers: art and art + 1 for its two frames and art + 2
// under the mouse. The button made with 2119 therefore takes 2119, 2120 and 2121.
CButtonGump* PushButton(CGump* parent, std::int32_t x, std::int32_t y, std::int32_t art,
                        void (*action)(CFightingGump&)) {
    CButtonGump* button = CreateGump<CButtonGump>(
        parent, x, y, 0, ButtonKind::Push, 0,
        [action](CButtonGump& b) {
            if (CFightingGump* window = WindowOf(b)) action(*window);
        },
        art, art + 1, 0);
    button->m_artHover = art + 2;
    return button;
}

CButtonGump* Toggle(CGump* parent, std::int32_t x, std::int32_t y, std::int32_t art, bool on) {
    // The toggle has no action of its own; the window reacts to its change in HandleChildChange.
    CButtonGump* toggle =
        CreateGump<CButtonGump>(parent, x, y, 0, ButtonKind::Toggle, on ? 1 : 0, nullptr, art, art + 1, 0);
    toggle->m_artHover = art + 2;
    return toggle;
}

// A step of one pixel of a shown slider, kept on its track.
void Step(CThumbGump* slider, std::int32_t direction) {
    // The sliders are hidden under the default style, and the step spots beside them then do
    // nothing.
    if (slider == nullptr || !slider->m_visible) return;
    slider->m_x = std::clamp(slider->m_x + direction, slider->m_minX, slider->m_maxX);
}

// The slider is named by a member pointer, so the callback reads the window's current slider when
// it runs and the same code serves both sliders.
CButtonGump* StepSpot(CGump* parent, std::int32_t left, std::int32_t top, std::int32_t right,
                      std::int32_t bottom, CThumbGump* CFightingGump::*slider, std::int32_t direction) {
    return CreateGump<CButtonGump>(parent, left, top, right, bottom, 0, ButtonKind::AutoRepeat, 0,
                                   [slider, direction](CButtonGump& b) {
                                       if (CFightingGump* window = WindowOf(b))
                                           Step(window->*slider, direction);
                                   });
}

CThumbGump* Slider(CGump* parent, std::int32_t y, std::uint8_t value, bool shown) {
    CThumbGump* slider = CreateGump<CThumbGump>(parent, CFightingGump::kSliderLeft, y, false,
                                                CFightingGump::kTrackEnd, 0, kThumbArt);
    // The value arrives as a byte of up to 255 while the scale ends at 100, so it is capped before
    // it places the thumb: 180 is shown as 100.
    slider->m_artHover = kThumbHover;
    // A server's value above the scale shows at its end.
    slider->SetPosition(std::min<std::int32_t>(value, kMaxValue), kMaxValue);
    slider->m_visible = shown ? 1 : 0;
    return slider;
}
}  // namespace

// The packet carries the war flag along with the style, so the player's present flag is repeated
// to leave it unchanged. An unknown flag goes out as 0.
void SendFightingStylePacket(std::uint8_t style, std::uint8_t value1, std::uint8_t value2) {
    const std::uint8_t war = Objects().PlayerWarFlag().value_or(false) ? 1 : 0;
    SendItemPacket(BuildWarModePacket(war, style, value1, value2));
}

CFightingGump::CFightingGump(std::int32_t x, std::int32_t y) : CGump(x, y, nullptr, nullptr, 2, 0, 0) {
    m_debugName = "fightingstyle gump";
    // The old window goes before the pointer is set to this one. The destructor clears the pointer
    // only while it still names the dying window, so the new entry is not lost.
    if (CGumpManager::fightingGump != nullptr) DeleteGump(CGumpManager::fightingGump);
    CGumpManager::fightingGump = this;
    m_frames[0] = ArtFrame(kWindowArt, m_width, m_height);
    m_frames[1] = ArtFrame(kMinimisedArt, m_minimizedWidth, m_minimizedHeight);
    m_pitch = m_width;

    const FightingStyle& style = TheFightingStyle();
    // This one flag sets both toggles and the sliders' visibility, so the window opens with
    // exactly one toggle on and with sliders only for the custom style.
    const bool custom = style.style == kCustomFightingStyle;
    m_slider1 = Slider(this, 107, style.value1, custom);
    m_slider2 = Slider(this, 150, style.value2, custom);
    // The spots lie just outside the track: the left ones end at 91, before kSliderLeft at 92, and
    // the right ones start at 198, after kTrackEnd at 197.
    StepSpot(this, 81, 108, 91, 121, &CFightingGump::m_slider1, -1);
    StepSpot(this, 198, 108, 206, 121, &CFightingGump::m_slider1, 1);
    StepSpot(this, 81, 150, 91, 164, &CFightingGump::m_slider2, -1);
    StepSpot(this, 198, 150, 206, 164, &CFightingGump::m_slider2, 1);
    m_customToggle = Toggle(this, 151, 64, 2111, custom);
    m_defaultToggle = Toggle(this, 85, 64, 2114, !custom);
    CreateGump<CButtonGump>(this, 254, 20, 277, 44, 0, ButtonKind::Push, 0, [](CButtonGump& b) {
        if (b.m_parent != nullptr) b.m_parent->Minimize();
    });
    PushButton(this, 25, 177, 2119, [](CFightingGump& window) { DeleteGump(&window); });
    PushButton(this, 88, 178, 2122, [](CFightingGump& window) { window.Apply(); });
    PushButton(this, 151, 177, 2125, [](CFightingGump& window) { window.ChooseDefault(); });
    // Apply reads the toggles and sliders through the window, so it has to run before the
    // deletion.
    PushButton(this, 213, 177, 2128, [](CFightingGump& window) {
        window.Apply();
        DeleteGump(&window);
    });
}

CFightingGump::~CFightingGump() {
    if (CGumpManager::fightingGump == this) CGumpManager::fightingGump = nullptr;
}

// Scales the thumb's offset from the track's start to 0..100, rounding down: on a track of 80
// pixels an offset of 20 gives 20 * 100 / 80 = 25. A track without length gives 0 instead of a
// division by zero.
std::int32_t CFightingGump::SliderValue(const CThumbGump& slider) {
    const std::int32_t span = slider.m_maxX - slider.m_minX;
    if (span <= 0) return 0;
    return std::clamp((slider.m_x - slider.m_minX) * kMaxValue / span, 0, kMaxValue);
}

// The toggles and sliders are read here alone, so nothing chosen in the window counts until this
// runs. The slider values are stored and sent under the default style too, which keeps them for a
// later switch to custom.
void CFightingGump::Apply() {
    FightingStyle& style = TheFightingStyle();
    style.style = m_customToggle->m_currentFrame == 1 ? kCustomFightingStyle : 0;
    style.value1 = static_cast<std::uint8_t>(SliderValue(*m_slider1));
    style.value2 = static_cast<std::uint8_t>(SliderValue(*m_slider2));
    SendFightingStylePacket(style.style, style.value1, style.value2);
}

void CFightingGump::ChooseDefault() {
    // The frame must be 1 before HandleChildChange is called: a frame of 0 would be taken for a
    // click on the chosen toggle, and the other toggle would stay on.
    m_defaultToggle->m_currentFrame = 1;
    HandleChildChange(m_defaultToggle);
}

// Hiding leaves the thumbs where they are, so switching to default and back keeps the custom
// values.
void CFightingGump::ShowSliders() {
    const std::int32_t shown = m_customToggle->m_currentFrame == 1 ? 1 : 0;
    m_slider1->m_visible = shown;
    m_slider2->m_visible = shown;
}

void CFightingGump::HandleChildChange(CGump* child) {
    if (child == nullptr || !child->IsButtonGump()) return;
    // The toggle has already flipped when this is called. Frame 0 means the chosen one was clicked
    // again, so it is switched back on and nothing else changes.
    if (child->m_currentFrame == 0) {
        child->m_currentFrame = 1;
        return;
    }
    // Every other button child gets frame 0, not just the other toggle. The sliders follow
    // afterwards, because ShowSliders reads the custom toggle's final frame.
    for (CGump* other = m_firstChild; other != nullptr; other = other->m_next)
        if (other != child && other->IsButtonGump()) other->m_currentFrame = 0;
    ShowSliders();
}

void CFightingGump::Draw(const ClipRect& clip) {
    if (!m_visible) return;
    if (m_minimized) {
        BlitItemWindowFrame(*this, *m_frames[1], clip);
        return;
    }
    BlitItemWindowFrame(*this, *m_frames[0], clip);
    // Children are drawn from the last to the first, so where they overlap the first child ends up
    // on top. A minimised window has returned above and draws none.
    for (CGump* child = m_lastChild; child != nullptr; child = child->m_prev) child->Draw(clip);
}

// A hit needs a set pixel in the frame now on display, so the transparent parts of the art do not
// take the mouse.
bool CFightingGump::HitTest(std::int32_t x, std::int32_t y) {
    return FramePixelSet(m_frames[m_minimized ? 1 : 0].get(), x, y);
}

void CFightingGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    BringToFront(false);
    m_held = true;
    m_dragged = false;
    m_dragAnchorX = x;
    m_dragAnchorY = y;
    const std::uint32_t now = plat::tickMs();
    // The click state is 0 for none, 1 after a first press and 2 after a second one in time. With
    // a limit of 500 ms, presses at 1000 and 1300 give 2, while a second press at 1600 starts
    // again at 1. The unsigned difference stays right when the tick counter wraps.
    if (m_clickState == 1 && now - m_clickTick <= MouseManager::GetDoubleClickTime()) {
        m_clickState = 2;
    } else {
        m_clickState = 1;
        m_clickTick = now;
    }
}

void CFightingGump::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    if (!m_held) return;
    // The slop decides whether the press still counts as a click, not whether the window moves: an
    // offset of 3 moves it and keeps the click, an offset of 5 also cancels the click.
    if (std::abs(x - m_dragAnchorX) > kDragSlop || std::abs(y - m_dragAnchorY) > kDragSlop) {
        m_dragged = true;
        m_clickState = 0;
    }
    Move(x - m_dragAnchorX, y - m_dragAnchorY, true);
}

void CFightingGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    m_held = false;
    MouseManager::SetCapture(nullptr);
    // A drag ends here, so letting go of a moved window never restores it.
    if (m_dragged) {
        m_dragged = false;
        return;
    }
    if (m_clickState == 2) {
        m_clickState = 0;
        // A double click on the full-size window just resets the click state.
        if (m_minimized) Restore();
    }
}
