// The four strips that frame the play area when the window may be larger than it
// ("AllowWindowResize"): dragging any strip moves the whole play area inside the window.
#pragma once

#include <cstdint>

#include "shared/base/ui/CGump.h"

constexpr std::int32_t kEdgeArtAcross = 2700;  // the top and bottom strips' art
constexpr std::int32_t kEdgeArtDown = 2701;    // the left and right strips' art

class GameAreaEdgeGump final : public CGump {
public:
    // 0 top, 1 bottom, 2 left, 3 right.
    explicit GameAreaEdgeGump(std::int32_t which);
    ~GameAreaEdgeGump() override;

    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;
    bool IsInGameView() const override { return true; }
    bool IsGameAreaEdge() const override { return true; }
    // A plain strip of art; while dragged it follows the mouse.
    bool Animates() const override { return m_dragging; }

    std::int32_t m_which = 0;
    bool m_dragging = false;
    std::int32_t m_grabX = 0, m_grabY = 0;  // press point minus the play area's position
};

// The four strips, made, or null.
GameAreaEdgeGump* TheGameAreaEdge(std::int32_t which);
void CreateGameAreaEdgeGumps();
// Deletes the strips and makes them again around the play area as it is laid out now.
void RecreateGameAreaEdgeGumps();
void DeleteGameAreaEdgeGumps();
