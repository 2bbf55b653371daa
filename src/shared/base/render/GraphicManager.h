// GraphicManager: the display facts (palette, grey table, animation info, the game play window,
// the isometric transform), the back buffer and its save buffer, full screen, presenting the
// ring to the display, the drawn frame with the death fade, and art stored from the server.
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
// buffer of the same size (grown, never shrunk).
struct BackBuffer {
    std::vector<std::uint16_t> pixels;
    std::int32_t pitch = 0;
    std::int32_t height = 0;
    std::vector<std::uint16_t> saveBuffer;

    bool Exists() const { return !pixels.empty(); }
    plat::Surface16 Surface() { return {pitch, height, pitch, pixels}; }
};

// What presenting and the drawn frame ask of other subsystems; empty hooks do nothing.
struct GraphicHooks {
    std::function<void()> drawCursor;               // MouseManager::DrawCursor
    std::function<void()> restoreCursorBackground;  // MouseManager::RestoreCursorBackground
    // CGumpManager::DrawAllGumps over the rectangle, final pass (which presents the frame).
    std::function<void(const ClipRect&)> drawAllGumps;
    // The overhead-text gump with `text` centred on the play window.
    std::function<void(const char* text, std::int32_t playWidth, std::int32_t playHeight)> showDeathText;
    std::function<void()> redrawInputWindow;  // RedrawInputWindow
    std::function<void()> createMapGump;   // the world view gump, made invisible
    std::function<void()> createMainMenu;  // the main menu gump, put in front
};
GraphicHooks& GraphicManagerHooks();

constexpr std::int32_t kDeathFadeTextStep = 16;
constexpr std::int32_t kDeathFadeEndStep = 32;

class GraphicManager {
public:
    // Reads "palette.mul" and "animinfo.mul", decides palette mode, fills the grey table and
    // takes the frame drawer's and the full-screen switch's places in the service hooks.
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
    static void TileToScreen(std::int32_t x, std::int32_t y, std::int32_t& windowX, std::int32_t& windowY);

    static void CreateInitialGumps();
    static void DrawFrame();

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

// One block copy of the windowed present: window (x, y) from ring (sourceX, sourceY).
struct BlockCopy {
    std::int32_t x, y, sourceX, sourceY, width, height;
    bool operator==(const BlockCopy&) const = default;
};
// The block copies that show a ring of pitch x height pixels whose window starts at index d;
// together they cover the window exactly once.
std::vector<BlockCopy> PresentBlockCopies(std::int32_t pitch, std::int32_t height, std::uint32_t d);

// Stores art the server sent: `flag` -1 stores an empty item. Ids outside 0..65535 are refused.
void UpdateArtItem(std::span<const std::uint8_t> data, std::int32_t artId, std::int32_t flag,
                   std::int32_t version);
// Bitmap-font drawing: grey source pixels take the hue's colour of their level, other
// non-zero pixels are copied, zero pixels leave the destination.
void SpanPartialHue(std::span<std::uint16_t> destination, std::span<const std::uint16_t> source,
                    std::int32_t count, std::int32_t hue);
// Every channel that is not 0 loses 1.
void DarkenPixels(std::span<std::uint16_t> pixels);
