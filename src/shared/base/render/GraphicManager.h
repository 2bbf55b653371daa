// GraphicManager: the display facts (palette, grey table, animation info, the game play window),
// the back buffer with its ring offset and its save buffer, full screen, presenting the ring
// to the display, and the drawn frame with the death fade. What the frame needs of the world,
// the gumps and the connection it asks through GraphicHooks.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "core/Result.h"
#include "platform/Display.h"
#include "shared/base/render/AnimInfo.h"
#include "shared/base/render/SpanTarget.h"

// The 16-bit back buffer, plain memory of pitch x height pixels, and the gump manager's save
// buffer of the same size (grown, never shrunk). The buffer is a ring: window pixel (c, r)
// lies at index (r * pitch + c + S) mod (pitch * height), S being the ring offset that the
// world's scrolling moves; a new buffer keeps it.
struct BackBuffer {
    std::vector<std::uint16_t> pixels;
    std::int32_t pitch = 0;
    std::int32_t height = 0;
    std::uint32_t ringOffset = 0;  // S
    std::vector<std::uint16_t> saveBuffer;

    bool Exists() const { return !pixels.empty(); }
    plat::Surface16 Surface() { return {pitch, height, pitch, pixels}; }
};

// What presenting, the drawn frame and a new back buffer ask of other subsystems; empty hooks
// do nothing (a frame without connectionExists is not drawn, without inWorld full screen
// takes 640 x 480).
struct GraphicHooks {
    std::function<void()> drawCursor;               // MouseManager::DrawCursor
    std::function<void()> restoreCursorBackground;  // MouseManager::RestoreCursorBackground
    // CGumpManager::DrawAllGumps over the rectangle, final pass (which presents the frame).
    std::function<void(const ClipRect&)> drawAllGumps;
    // The overhead-text gump with `text` centred on the play window.
    std::function<void(const char* text, std::int32_t playWidth, std::int32_t playHeight)> showDeathText;
    std::function<void()> redrawInputWindow;  // RedrawInputWindow
    std::function<void()> createMapGump;      // the world view gump, made invisible
    std::function<void()> createMainMenu;     // the main menu gump, put in front
    // The world's parts, installed by InstallWorldFrame.
    std::function<bool()> connectionExists;  // the client connection object exists
    std::function<void()> renderWorld;       // RenderDirtyRects
    std::function<void()> deathFadeEnded;    // DirtyFullScreen and the death status report
    std::function<void()> backBufferMade;    // the full invalidation that ends CreateBackBufferDIB
    std::function<bool()> inWorld;           // the in-game flag (the client has entered the world)
    // CGumpManager::CreateDrawDC: the back buffer and the drawing surface at a new size.
    std::function<void(std::int32_t width, std::int32_t height)> createDrawDC;
};
GraphicHooks& GraphicManagerHooks();

constexpr std::int32_t kDeathFadeTextStep = 16;
constexpr std::int32_t kDeathFadeEndStep = 32;

class GraphicManager {
public:
    // Reads "palette.mul" and "animinfo.mul", decides palette mode, fills the grey table and
    // gives the login link its frame drawer.
    static void startup();
    // Drops the back buffer and every table back to its start value; safe to call twice.
    static void shutdown();

    // The work of startup on the files' bytes (nullopt: the file could not be opened).
    static void LoadPalette(std::optional<std::span<const std::uint8_t>> file);
    static void LoadAnimInfo(std::optional<std::span<const std::uint8_t>> file);

    static const std::array<std::uint8_t, 768>& Palette();
    static bool PaletteMode();
    static const std::array<std::uint16_t, 32768>& GreyTable();
    // The two bytes of body `body`; (4, 2) outside the table.
    static std::array<std::uint8_t, 2> AnimInfo(std::int32_t body);

    static std::int32_t GetGamePlayWidth();
    static std::int32_t GetGamePlayHeight();
    static std::int32_t GetGamePlayCenterX();
    static std::int32_t GetGamePlayCenterY();
    static void SetGamePlayWindowSize(std::int32_t width, std::int32_t height);

    static void CreateInitialGumps();
    static void DrawFrame();
    // The redraw notice of the frame gate that skips unchanged frames: whatever changes the
    // picture outside the gumps' tree (an event, a new or cleared buffer, the death fade)
    // asks for the next frame here. Starts raised, so the first frame is always drawn.
    static void RequestRedraw();
    // True once after each request.
    static bool TakeRedrawRequest();

    static BackBuffer& Buffer();
    // The size the next CreateBackBufferDIB makes (the window's client size, or the mode's).
    static void SetBufferSize(std::int32_t width, std::int32_t height);
    // The thin form of the gump manager's CreateDrawDC: the buffer at the window's size.
    static void CreateDrawDC(std::int32_t width, std::int32_t height);

    static std::int32_t DeathFadeStep();
    // Set to 1 by the death screen packet.
    static void SetDeathFadeStep(std::int32_t step);
    static bool FullScreenActive();
    static bool SurfaceIs565();
    // Frames shown and frames dropped because the present was lost.
    static std::uint32_t PresentedFrames();
    static std::uint32_t LostFrames();

    static void ClearBackBuffer();
    static void ClearGameViewArea();
};

constexpr std::uint16_t RGBToPixel16(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return static_cast<std::uint16_t>((red >> 3) << 10 | (green >> 3) << 5 | (blue >> 3));
}

void CreateBackBufferDIB();
void DeleteBackBufferDIB();
void CreateFullScreenSurfaces();
void ReleaseFullScreenSurfaces();
void PresentBackBuffer();

// The span target of the game play window in the ring (a target that draws nothing when
// there is no back buffer).
SpanTarget GamePlayTarget();

// One block copy of the windowed present: window (x, y) from ring (sourceX, sourceY).
struct BlockCopy {
    std::int32_t x, y, sourceX, sourceY, width, height;
    bool operator==(const BlockCopy&) const = default;
};
// The block copies that show a ring of pitch x height pixels whose window starts at index d;
// together they cover the window exactly once.
std::vector<BlockCopy> PresentBlockCopies(std::int32_t pitch, std::int32_t height, std::uint32_t d);

// Bitmap-font drawing: grey source pixels take the hue's colour of their level, other
// non-zero pixels are copied, zero pixels leave the destination.
void SpanPartialHue(std::span<std::uint16_t> destination, std::span<const std::uint16_t> source,
                    std::int32_t count, std::int32_t hue);
// Every channel that is not 0 loses 1.
void DarkenPixels(std::span<std::uint16_t> pixels);
