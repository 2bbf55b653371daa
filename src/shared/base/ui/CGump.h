// CGump: the base class of every window, control and overlay of the user interface, with its
// table of operations and kind queries; CControlGump, the base of the control family.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <typeinfo>
#include <vector>

#include "shared/base/render/SpanTarget.h"
#include "shared/base/ui/PixelBlock.h"

class CDrawItem;

// The kind queries, in the order of the table. Each answers whether the gump is of that kind;
// the base answers 0 but for IsTransparent and IsClosable.
#define VELMOR_GUMP_KIND_QUERIES(X)                                                                          \
    X(IsDropTarget)                                                                                          \
    X(IsInGameView)                                                                                          \
    X(IsGenericGump)                                                                                         \
    X(IsMapGump) X(IsGameAreaEdge) X(IsInputGump) X(IsPaperdollGump) X(IsPartyGump) X(IsTransparent)         \
        X(IsClosable) X(IsBarkGump) X(IsDragGump) X(IsChatGump) X(IsGMChatGump) X(IsGMChatPart)              \
            X(IsHTMLGump) X(IsMessengerList) X(IsControlGump) X(IsContainerGump) X(IsTextGump)               \
                X(IsThumbGump) X(IsStackGump) X(IsShopGump) X(IsBillGump) X(IsButtonGump) X(IsStatusGump)    \
                    X(IsTargetGump) X(IsSkillGump) X(IsCourseGump) X(IsCharCreationGump) X(IsOptionsGump)    \
                        X(IsToggleControlGump) X(IsInputControlGump) X(IsUnicodeInputControlGump)            \
                            X(IsBookGump) X(IsSpellbookGump) X(IsMacroCmdGump) X(IsBBGump) X(IsBBLineGump)   \
                                X(IsBBMsgGump) X(IsFightingGump) X(IsMissileGump) X(IsSignGump) X(IsHueGump) \
                                    X(IsEditListGump) X(IsUnicodeEditListGump) X(IsSpellIconGump)            \
                                        X(IsWaitingGump) X(IsRadarGump) X(IsTradeGump) X(IsToolTipGump)      \
                                            X(IsProfileGump) X(IsEscalateGump) X(IsPointerGump)              \
                                                X(IsSkillStateButton) X(IsItemPropGump) X(IsAcctLoginGump)

constexpr std::uint32_t kGumpValid = 0xFEEDBEEF;
constexpr std::int32_t kNoTooltip = -123;

class CGump {
public:
    // Every field 0 or null, except art id -1, visible, tooltip -123, "normal gump" and the marker.
    CGump();
    // The full constructor. The parent is not stored: CGump::AddTo attaches the gump. The
    // frames array holds frameCount empty entries; a gump showing the player has art id 0.
    CGump(std::int32_t x, std::int32_t y, CGump* parent, CDrawItem* object, std::int32_t frameCount,
          std::int32_t width, std::int32_t height);
    // Frees the grid place, moves the manager's cursors on, lets go of capture, mouse-over and
    // focus, tells message boxes and the object, deletes the children, unlinks, frees the frames.
    virtual ~CGump();
    CGump(const CGump&) = delete;
    CGump& operator=(const CGump&) = delete;

    // The operations, in the order of the table; the point of an event is in the gump's own
    // coordinates.
    virtual CGump* GetGumpAt(std::int32_t x, std::int32_t y, CGump* excluded);
    virtual void SaveBackground(const ClipRect& clip);
    virtual void Draw(const ClipRect& clip);
    virtual bool HitTest(std::int32_t x, std::int32_t y);
    virtual void HandleLButtonDown(std::int32_t, std::int32_t) {}
    virtual void HandleLButtonUp(std::int32_t, std::int32_t) {}
    virtual void HandleRButtonDown(std::int32_t, std::int32_t) {}
    virtual void HandleRButtonUp(std::int32_t, std::int32_t) {}
    virtual void HandleMouseMove(std::int32_t x, std::int32_t y);
    virtual void HandleMouseMoveAway();
    virtual void HandleMouseDrag(std::int32_t, std::int32_t) {}
    virtual void HandleMouseTick() {}
    virtual void HandleScroll(std::int32_t, std::int32_t, CGump*) {}
    virtual void HandleScrollEnd(std::int32_t, std::int32_t, CGump*) {}
    virtual void Resize(std::int32_t, std::int32_t, std::int32_t) {}
    virtual void GetItemAt(std::int32_t, std::int32_t) {}
    virtual void HandleKey(std::int32_t) {}
    virtual void Spare18(std::int32_t) {}
    virtual void HandleChildChange(CGump*) {}
    virtual void HandleTab() {}
    virtual void HandleEnter() {}
    virtual void HandleEscape() {}
    virtual void HandleChildClick(CGump*) {}
    virtual void HandleChildTarget(CGump*) {}
    virtual void Update() {}
    virtual void Spare26() {}
    virtual void HandleDropDown(CGump*) {}
    virtual std::int32_t GetTooltip(std::int32_t x, std::int32_t y);
    virtual void HandleButtonPress(std::int32_t) {}

#define VELMOR_GUMP_KIND_DECLARE(name) virtual bool name() const;
    VELMOR_GUMP_KIND_QUERIES(VELMOR_GUMP_KIND_DECLARE)
#undef VELMOR_GUMP_KIND_DECLARE

    // The button family's setting for being hit while its window is minimised (0 or 1); the
    // base is never a button, so the value is only read for gumps answering IsButtonGump.
    virtual std::int32_t ButtonActiveWhenMinimised() const {
        return 0;
    }

    // Whether the gump's looks may change with nothing telling the frame gate: a timer, an
    // animation, state of other parts read while drawing. The gate skips a frame only when
    // no gump animates and nothing else changed. Every class counts as animating but those
    // that say otherwise, and a class speaks only for itself: one made from it animates
    // again until it says otherwise too (see AnimatesUnlessExactly).
    virtual bool Animates() const;

    // Links the gump in front of its new siblings: under `parent`, or at the top level. The
    // second argument is kept for its callers and ignored.
    void AddTo(CGump* parent, std::int32_t ignored = 1);
    // Capture, mouse-over, focus, the manager's singletons, message boxes, the resize target and
    // the object let go of this gump, as when it is deleted: for a gump shown again as a new one.
    void ForgetEverywhere();
    void BringToFront(bool keepFocus);
    void Move(std::int32_t dx, std::int32_t dy, bool clamp);
    void GumpToScreenCoords(std::int32_t& x, std::int32_t& y) const;
    void ScreenToGumpCoords(std::int32_t& x, std::int32_t& y) const;
    void ClampToScreen();
    void PlaceBesideGameArea();
    // The standard button callback: the window's HandleButtonPress with its button value.
    void ForwardButtonPress();
    void Minimize();
    void Restore();

    // The current frame onto the back buffer through `op`, cut to `clip` (children not drawn).
    void BlitFrame(const ClipRect& clip, SpanOp op);
    // The current frame's pixel block, or null.
    PixelBlock* CurrentFrame() const;
    // The gump's rectangle in window coordinates.
    ClipRect ScreenRect() const;

    // Fields, in the order of the table.
    std::uint32_t m_validationCode = kGumpValid;
    const char* m_debugName = "normal gump";
    std::int32_t m_buttonValue = 0;
    std::int32_t m_childButtonHeld = 0;
    std::int32_t m_currentFrame = 0;
    std::int32_t m_frameCount = 0;
    std::int32_t m_pitch = 0;
    std::int32_t m_width = 0, m_height = 0;
    std::int32_t m_minimizedWidth = 0, m_minimizedHeight = 0;
    std::int32_t m_x = 0, m_y = 0;
    CDrawItem* m_object = nullptr;  // not owned
    std::vector<std::unique_ptr<PixelBlock>> m_frames;
    CGump* m_next = nullptr;        // behind this one
    CGump* m_prev = nullptr;        // in front of this one
    CGump* m_firstChild = nullptr;  // front-most child
    CGump* m_parent = nullptr;
    CGump* m_lastChild = nullptr;  // back-most child
    std::int32_t m_artId = -1;
    std::uint8_t m_page = 0;
    std::int32_t m_backgroundSaved = 0;
    std::int32_t m_minimized = 0;
    std::int32_t m_visible = 1;
    std::int32_t m_dragAnchorX = 0, m_dragAnchorY = 0;
    std::int32_t m_keptX = 0, m_keptY = 0;
    std::int32_t m_minimizedX = 0, m_minimizedY = 0;
    std::int32_t m_gridX = 0, m_gridY = 0;
    std::int32_t m_tooltip = kNoTooltip;
};

// The usual body of Animates for a class whose looks change only through its fields and
// events: false for a gump of exactly class T, true for classes made from T.
template <typename T>
bool AnimatesUnlessExactly(const CGump& gump) {
    return typeid(gump) != typeid(T);
}

// Gumps belong to the tree of the gump manager: a gump made with CreateGump is owned by its
// parent (or the top-level list) from then on, and ends in DeleteGump, which every close,
// every destructor of a parent and the manager's shutdown call.
template <typename T, typename... Args>
T* CreateGump(CGump* parent, Args&&... args) {
    auto gump = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = gump.release();
    raw->AddTo(parent);
    return raw;
}
void DeleteGump(CGump* gump);
// The right-button release of barks, item-property popups and tooltips: the gump goes. Its
// caller returns at once, the gump being gone.
void DeleteGumpOnRightClick(CGump& gump);

// True when `gump` may be used (not null, not freed, its marker set); otherwise warns.
bool IsValidGump(const CGump* gump, const char* file, int line);
#define VELMOR_GUMP_VALID(gump) IsValidGump((gump), __FILE__, __LINE__)

// The clip of rectangle a by b: each edge of a that lies inside b stays, otherwise b's edge is
// taken. (The rectangle type already carries the name ClipRect.)
ClipRect ClipGumpRect(const ClipRect& a, const ClipRect& b);

// Copies rows of pixels with colour 0 skipped, stepping each side by its own step.
void CopyPixelRows(std::int32_t rows, std::int32_t pixelsPerRow, std::span<std::uint16_t> dest,
                   std::span<const std::uint16_t> source, std::int32_t destStep, std::int32_t sourceStep);

// The control family: windows and parts that talk to each other through eight operations.
class CControlGump : public CGump {
public:
    using CGump::CGump;

    // Passes the code on to the parent's Notify with this gump as the source.
    virtual void Notify(std::int32_t code, CGump* source);
    virtual void UpdateScrollBar(std::int32_t, std::int32_t, std::int32_t) {}
    virtual bool HandleTextEntered(const char16_t*, CGump*) { return true; }
    virtual void HandleScrollPos(std::int32_t, std::int32_t, CGump*) {}
    virtual void HandleScrollStep(std::int32_t, CGump*) {}
    virtual void Spare100(std::int32_t) {}
    virtual void HandleTextCommand(CGump*, const char16_t*, std::int32_t) {}
    virtual void OnLoseFocus() {}

    bool IsTransparent() const override { return false; }
    bool IsControlGump() const override { return true; }

    // The forwarding bodies of the border parts: the point goes to the parent in its coordinates.
    void ForwardLButtonDown(std::int32_t x, std::int32_t y);
    void ForwardLButtonUp(std::int32_t x, std::int32_t y);
    void ForwardRButtonUp(std::int32_t x, std::int32_t y);
};

// The control-family view of a gump that answers one of the family's kinds, else null.
CControlGump* AsControlGump(CGump* gump);
