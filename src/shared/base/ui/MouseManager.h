// MouseManager: the mouse point, the capture and the routing of buttons, drag, move and tick
// to the gumps, and the cursor kind the game asks for (the pictures come with the cursors).
#pragma once

#include <cstdint>

class CGump;

class MouseManager {
public:
    static void startup();
    // Forgets the capture and every request; safe to call twice.
    static void shutdown();

    static void SetCapture(CGump* gump);
    static void ReleaseCaptureOf(CGump* gump);
    static CGump* Capture();

    static std::int32_t GetCursorKind();
    static bool IsCursorDirty();
    static void ClearCursorDirty();
    static void SetCursorKind(std::int32_t kind);
    static void BeginBusy();
    static void EndBusy();
    static std::int32_t BusyCount();
    static void SetCursorForTarget(std::int32_t targetKind);

    static void GetMousePos(std::int32_t& x, std::int32_t& y);
    static void SetMousePosition(std::int32_t x, std::int32_t y);
    static void GetCursorSize(std::int32_t& width, std::int32_t& height);
    // Sets the size of the current cursor picture (the cursors' loader sets it).
    static void SetCursorSize(std::int32_t width, std::int32_t height);
    // The first step of drawing the cursor into a frame: the system cursor's position in the
    // window becomes the mouse point when it moved.
    static void TrackSystemCursor();

    static void OnLButtonDown(std::int32_t x, std::int32_t y);
    static void OnLButtonUp(std::int32_t x, std::int32_t y);
    static void OnRButtonDown(std::int32_t x, std::int32_t y);
    static void OnRButtonUp(std::int32_t x, std::int32_t y);
    static void Update();
};
