// CCourseGump: the window of a map item. It shows a rectangle of the world (a framed overview
// map for art 5021, any higher art as it is) with the item's course as numbered pins joined by
// white lines. While the server grants editing the player adds, inserts, drags and removes
// pins and clears the course; every edit goes to the server (0x56) and to the map item at once.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "shared/base/gumps/CourseMap.h"
#include "shared/base/ui/CGump.h"
#include "shared/base/world/WorldServices.h"

class CButtonGump;
class CMapObj;

class CCourseGump : public CGump {
public:
    static constexpr std::int32_t kFramedMapArt = 5021;
    static constexpr std::int32_t kAreaLeft = 24, kAreaTop = 31;

    CCourseGump(std::int32_t x, std::int32_t y, std::int32_t art, CMapObj* map, const CourseArea& area);
    ~CCourseGump() override;

    void Redraw();
    void ClearCourse();
    void ToggleEdit();
    // The server's answer to an edit request (0x56 action 7).
    void SetEditable(bool granted);
    // A server edit (0x56 actions 1 to 5): a pin being pressed or dragged goes back first.
    void ApplyServerEdit(std::uint8_t action, std::uint8_t position, std::int32_t x, std::int32_t y);

    void Draw(const ClipRect& clip) override;
    bool HitTest(std::int32_t x, std::int32_t y) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseMove(std::int32_t x, std::int32_t y) override;
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;
    void HandleMouseTick() override;

    bool IsTransparent() const override { return true; }
    bool IsClosable() const override { return true; }
    bool IsCourseGump() const override { return true; }

    CMapObj* Map() const;
    GumpRef Ref() const { return m_ref; }
    std::vector<CoursePos> Points() const;

    bool m_dragging = false, m_buttonDown = false;
    std::uint32_t m_pressTick = 0;
    std::int32_t m_clickState = 0;
    // Positions in the map item's course; during a pin drag the pin is out of the course and
    // `m_nodeAfterPin` is the position it came from (the course's size when it was last).
    std::optional<std::int32_t> m_pressedPin, m_nodeAfterPin, m_nodeBeforePin;
    bool m_rubberLinesDrawn = false, m_hideSegment = false, m_markerShown = false;
    bool m_editable = false;
    std::int32_t m_markerX = 0, m_markerY = 0;
    std::int32_t m_lastPointerX = 0, m_lastPointerY = 0;
    std::int32_t m_neighbourCount = 0;
    std::array<CoursePos, 2> m_neighbours{};
    std::array<std::int32_t, 2> m_neighbourNumbers{};
    std::vector<std::uint16_t> m_backup;
    CButtonGump* m_clearButton = nullptr;
    CButtonGump* m_editButton = nullptr;
    CourseArea m_area;

private:
    void AddPoint(std::int32_t x, std::int32_t y);
    void BeginPinDrag(std::int32_t x, std::int32_t y);
    void EndPinDrag(std::int32_t x, std::int32_t y);
    // A drag cut short by the server or the window's end: the pin goes back where it was.
    void CancelPinDrag();
    void DrawDragLines(std::int32_t x, std::int32_t y);
    void EraseDragLines();
    void DrawPin(PixelBlock& frame, std::int32_t x, std::int32_t y, std::int32_t number);
    void DrawMapPicture(PixelBlock& frame);
    void Send(std::uint8_t action, std::uint8_t position, std::int32_t x, std::int32_t y);
    std::optional<std::int32_t> PinAt(std::int32_t x, std::int32_t y) const;
    bool InImage(std::int32_t x, std::int32_t y) const;

    GumpRef m_ref = 0;
    std::uint32_t m_serial = 0;
    std::int32_t m_art = 0;
    std::int32_t m_pinHalfWidth = 0, m_pinHalfHeight = 0;
    // The decoded overview map, made once per window.
    std::optional<MultimapCounts> m_land;
    bool m_landRead = false;
    // The pin taken out of the course by a drag.
    std::optional<CoursePos> m_draggedPin;
};

// 0x90: the window of a map item, replacing the one it has; none for an area past the cap.
CCourseGump* OpenCourseGump(CMapObj& map, std::int32_t art, const CourseArea& area);
// The window showing that map item, or null.
CCourseGump* CourseGumpOf(const CMapObj& map);
