// CDragGump: the picture of the carried item under the pointer. It holds the mouse capture,
// follows the pointer, and on release decides where the item goes and sends the drop; a drop
// that cannot happen plays the refusal sound and keeps the item on the pointer.
#pragma once

#include <cstdint>

#include "shared/base/ui/CGump.h"
#include "shared/base/world/WorldServices.h"

class CPaperdollGump;

class CDragGump : public CGump {
public:
    // The item drag, its picture made from the dragged-item record.
    explicit CDragGump(const DraggedItem& item);
    // The art drag (the mailbag): the picture is gump art `art`.
    explicit CDragGump(std::int32_t art);
    ~CDragGump() override;

    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseMove(std::int32_t x, std::int32_t y) override;
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;
    // The right button walks on through the world view while the item is carried.
    void HandleRButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseTick() override;

    bool IsTransparent() const override { return true; }
    bool IsDragGump() const override { return true; }

    GumpRef Ref() const { return m_ref; }
    // The paperdoll highlighted as able to wear the item, with the layer it shows the item on.
    void SetWearTarget(CPaperdollGump* paperdoll, std::int32_t layer);
    CPaperdollGump* WearTarget() const;
    bool m_mailbag = false;
    bool m_rightHeld = false;

private:
    void Start();
    void Motion(std::int32_t x, std::int32_t y);
    void Refuse();
    // The world view when it is the gump under (x, y) of this gump, with the point in its
    // coordinates; else null.
    CGump* WorldViewAt(std::int32_t& x, std::int32_t& y);
    // The world view: the object under (x, y) of the view decides, else the ground there.
    void DropOnWorld(std::int32_t x, std::int32_t y);
    void DropOnGround(std::int32_t x, std::int32_t y);
    // The drag ends: the window goes.
    void End();

    void DropOnPaperdoll(CPaperdollGump& paperdoll, std::int32_t x, std::int32_t y);
    void DropMailbag(CGump* target, std::int32_t x, std::int32_t y);

    GumpRef m_ref = 0;
    GumpRef m_wearTarget = 0;  // a number, so a closed paperdoll is never reached
    // The mouse update whose tick went on to the world view: under the pointer and holding the
    // capture, this window is ticked twice an update, the view is ticked once.
    std::uint32_t m_tickedUpdate = 0;
    bool m_ticked = false;
};

// The item drag window alive, or null.
CDragGump* CurrentDragGump();

// The sound of a refused drop.
inline constexpr std::int32_t kRefuseDropSound = 81;
