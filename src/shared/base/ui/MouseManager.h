// MouseManager: the mouse point, the capture and the routing of buttons, drag, move and tick
// to the gumps, the cursor kinds and the cursor table with its two picture sets, the cursor
// itself (the system's colour cursor, or drawn into every frame), and the popup-help hover.
#pragma once

#include <cstdint>
#include <functional>

#include "shared/base/render/SpanTarget.h"
#include "shared/base/ui/CursorArt.h"

class CGump;
class CDrawItem;

constexpr std::int32_t kCursorEntryCount = 46;
constexpr std::int32_t kCursorPeaceOffset = 23;
constexpr std::int32_t kFirstCursorArt = 0x6053;
constexpr std::int32_t kCursorArtCount = 39;  // 0x6053..0x6079
// Hue number of the cursor colours on the maps other than map 0.
constexpr std::int32_t kFacetCursorHue = 51;

struct CursorEntry {
    std::int32_t firstArt = -1;
    std::int32_t lastArt = -1;
    std::uint8_t hotX = 0, hotY = 0;
    std::int32_t maxWidth = 0, maxHeight = 0;
    std::int32_t loaded = 0;
};

// What the mouse manager asks of the world objects, filled by the layer that owns them; an
// empty member answers no.
struct MouseManagerHooks {
    // The serial of a world object (the popup help asks the server about it).
    std::function<std::uint32_t(const CDrawItem& object)> serialOf;
    // The draw item at a window point through the world view; without it the draw list is
    // asked at the point less the game-view offset.
    std::function<CDrawItem*(std::int32_t x, std::int32_t y)> drawItemAt;
};

class MouseManager {
public:
    static void startup();
    // Forgets the pictures, the capture and every request; safe to call twice.
    static void shutdown();
    static MouseManagerHooks& Hooks();

    // Scans the cursor arts and makes the two picture sets; after the data-file cache is ready.
    static void LoadCursors();
    static const CursorEntry& Entry(std::int32_t index);
    // Picture `index` (0..38, art 0x6053 + index) of set A or set B; empty when missing.
    static const CursorPicture& Picture(bool setB, std::int32_t index);
    // Set B recoloured with hue 51, once.
    static void MakeFacetCursorColours();
    static bool FacetColoursMade();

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
    // Sets the current size directly (tests of the tooltip placement).
    static void SetCursorSize(std::int32_t width, std::int32_t height);
    // The first step of drawing the cursor: the system cursor's place in the window becomes
    // the mouse point when it moved.
    static void TrackSystemCursor();
    // The entry chosen for the requested kind, the mouse point and the war mode.
    static void SelectCursor();
    static std::int32_t CurrentEntry();
    // True when set B is drawn: peace mode (or no player) on a map other than 0.
    static bool UsesSetB();
    // 0..7 from the game-view centre, or -1 outside the game view unless `anywhere`.
    static std::int32_t GetMouseDirection(bool anywhere);
    static bool IsNearCenter();
    // The world position of the land tile or object at a window point, or (-1, -1).
    static void GetWorldPosAt(std::int32_t x, std::int32_t y, std::int32_t& worldX, std::int32_t& worldY);
    // The cursor on or off (off while a movie plays).
    static void SetCursorEnabled(bool on);
    static bool CursorEnabled();
    // True while the system shows the cursor as a colour cursor; the frames then hold none.
    static bool UsesSystemCursor();
    static std::uint32_t GetDoubleClickTime();

    static void OnLButtonDown(std::int32_t x, std::int32_t y);
    static void OnLButtonUp(std::int32_t x, std::int32_t y);
    static void OnRButtonDown(std::int32_t x, std::int32_t y);
    static void OnRButtonUp(std::int32_t x, std::int32_t y);
    static void Update();
    // How many times Update has run: a gump that gets both the under-the-mouse tick and the
    // capture's tick of one update tells them apart by it.
    static std::uint32_t UpdateCount();
    static void UpdateHelpHovering();
    static std::int32_t HelpState();

    // Around presenting, under the display lock: the cursor drawn into the back buffer (the
    // system's colour cursor is brought up to date instead), and the pixels under it put back.
    static void DrawCursor();
    static void RestoreCursorBackground();
    // The cursor timer's tick (its own thread): when the pointer moved, asks the main thread
    // for a refresh; it never draws.
    static void CursorTimerProc();
    // True once, on the main thread, after the timer asked for a refresh.
    static bool TakeRefreshRequest();
};
