// GraphicManager: display tables, the back buffer, full screen, presenting and the drawn frame.
#include "shared/base/render/GraphicManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include "platform/Window.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/render/DisplayWindow.h"
#include "shared/base/render/SkipDrawHandler.h"
#include "shared/base/render/hue.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/DataFileTable.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/render/Palette.h"
#include "shared/base/render/ServerArt.h"
#include "shared/base/resources/SettingWatchers.h"

namespace {

// Keeps the display state in one object and uses it to make, fill and present a back buffer whose
// pixels form a ring. Startup loads the tables, CreateDrawDC records a size and builds the buffer,
// and DrawFrame draws the world or the death fade into it. PresentBackBuffer then turns the ring
// back into a straight picture, starting from the ring offset, the view offset and the screen
// format. Full-screen switches rebuild the buffer and change the flags that choose the copying
// path. Shutdown puts a fresh object in place of the state.
struct GraphicState {
    std::array<std::uint8_t, 768> palette{};
    bool paletteMode = false;
    std::array<std::uint16_t, 32768> greyTable{};
    std::array<std::array<std::uint8_t, 2>, kAnimInfoCount> animInfo{};
    std::int32_t playWidth = 640, playHeight = 480;
    // The size last asked for. The buffer's own pitch and height can be larger, because
    // CreateBackBufferDIB raises them to the play-window size.
    std::int32_t bufferWidth = 640, bufferHeight = 480;
    BackBuffer buffer;
    bool fullScreenActive = false;
    // Set from the format a full-screen display reports. It stays false in a window, even when
    // "use565" selects 5-6-5 there.
    bool surface565 = false;
    // 0 means no fade; any other value is a running fade that DrawFrame advances by one each
    // frame.
    std::int32_t deathFadeStep = 0;
    std::uint32_t presented = 0, lost = 0;
    bool redrawRequested = true;
};

GraphicState g_graphics;
GraphicHooks g_hooks;

// Prefers the window registered in DisplayWindow() and falls back to the platform's main window.
// The result is null when there is neither, so callers test it.
plat::Display* CurrentDisplay() {
    if (DisplayWindow().window) return &DisplayWindow().window->display();
    if (plat::Window* window = plat::mainWindow()) return &window->display();
    return nullptr;
}

// Maps each 15-bit 5-5-5 colour to a grey one. The weights add up to 800, so dividing by 100 and
// then 8 leaves greys as they are: 31, 31, 31 gives 24800 / 100 / 8 = 31. Pure red 31 gives 16616
// / 100 = 166, and 166 / 8 = 20, which is written to all three channels.
void FillGreyTable() {
    auto& table = g_graphics.greyTable;
    table[0] = 0;
    for (std::uint32_t p = 1; p < table.size(); ++p) {
        const std::uint32_t red = p >> 10, green = (p >> 5) & 31, blue = p & 31;
        const std::uint32_t g = ((536 * red + 104 * green + 160 * blue) / 100) / 8;
        table[p] = static_cast<std::uint16_t>(g << 10 | g << 5 | g);
    }
}

// Reads at most `size` bytes. Only a file that cannot be opened gives nullopt; a short file gives
// a shorter vector, from which the loaders can tell how much was there.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const char* name, std::size_t size) {
    FileStream file = FileManager::open(name, "rb");
    if (!file) return std::nullopt;
    std::vector<std::uint8_t> bytes(size);
    bytes.resize(FileManager::read(bytes.data(), 1, bytes.size(), file));
    FileManager::close(file);
    return bytes;
}

// The 5-5-5 picture in the 5-6-5 layout, green's low bit clear.
constexpr std::uint16_t To565(std::uint16_t p) {
    // Blue stays in bits 0-4 while red and green move up one bit, and bit 15 of the source is
    // dropped. 0x7FFF becomes 0x001F | 0xFFC0 = 0xFFDF.
    return static_cast<std::uint16_t>((p & 0x001F) | ((p & 0x7FE0) << 1));
}

// Copies `count` ring pixels into the frame from window index `windowIndex` on, each window row
// to its frame row; what lies outside the frame is not shown.
void CopyRun(const BackBuffer& buffer, std::size_t ringIndex, std::size_t count, std::size_t windowIndex,
             plat::Surface16& frame, bool convert) {
    const auto pitch = static_cast<std::size_t>(buffer.pitch);
    while (count > 0) {
        const std::size_t row = windowIndex / pitch, column = windowIndex % pitch;
        // A run may start in mid-row, so each pass stops at the row's end: with pitch 800, window
        // index 1590 is row 1, column 790, and at most 10 pixels are taken.
        const std::size_t inRow = std::min(count, pitch - column);
        if (row < static_cast<std::size_t>(frame.height) && column < static_cast<std::size_t>(frame.width)) {
            const std::size_t shown = std::min(inRow, static_cast<std::size_t>(frame.width) - column);
            std::uint16_t* out = frame.pixels.data() + row * static_cast<std::size_t>(frame.pitch) + column;
            const std::uint16_t* in = buffer.pixels.data() + ringIndex;
            if (convert)
                for (std::size_t i = 0; i < shown; ++i) out[i] = To565(in[i]);
            else
                std::memcpy(out, in, shown * sizeof(std::uint16_t));
        }
        // Advances by the whole row part, not by `shown`: pixels cut off by a narrow frame still
        // take up their places in the ring, and the next row would be shifted without them.
        count -= inRow;
        ringIndex += inRow;
        windowIndex += inRow;
    }
}

// Copies the pixels bit for bit, with no change of layout, and clips the block at the frame's
// right and bottom edges.
void CopyBlock(const BackBuffer& buffer, const BlockCopy& copy, plat::Surface16& frame) {
    const std::int32_t width = std::min(copy.width, frame.width - copy.x);
    for (std::int32_t r = 0; r < copy.height && copy.y + r < frame.height; ++r) {
        // A block that starts at or beyond the frame's right edge has a width of 0 or less. It
        // must stop here, before the cast to size_t turns a negative width into a huge byte count.
        if (width <= 0) return;
        const std::size_t from =
            static_cast<std::size_t>(copy.sourceY + r) * static_cast<std::size_t>(buffer.pitch) +
            static_cast<std::size_t>(copy.sourceX);
        std::memcpy(frame.pixels.data() + static_cast<std::size_t>(copy.y + r) * frame.pitch + copy.x,
                    buffer.pixels.data() + from, static_cast<std::size_t>(width) * sizeof(std::uint16_t));
    }
}

// The windowed format follows "use565": the frame then holds what the back buffer holds.
void SetWindowedFormat(plat::Display& display) {
    display.setFormat(Config().use565 ? plat::PixelFormat::RGB565 : plat::PixelFormat::RGB555);
}

// Darkens `width` window pixels of every play-window row in the ring.
void DarkenGameViewArea() {
    const SpanTarget target = GamePlayTarget();
    if (!target.IsValid()) return;
    // GamePlayTarget narrows the columns to the play window but passes on the buffer's full
    // height, so the rows are limited here.
    const std::int32_t height = std::min(GraphicManager::GetGamePlayHeight(), target.Height());
    // Apply pairs destination pixels with source pixels; the darkening ignores the source, so one
    // row of zeros serves for each row.
    const std::vector<std::uint16_t> dummy(static_cast<std::size_t>(target.Width()), 0);
    for (std::int32_t y = 0; y < height; ++y)
        target.Apply([](std::span<std::uint16_t> d, std::span<const std::uint16_t>) { DarkenPixels(d); }, 0,
                     y, dummy);
}

// Until the application hands the drawing surface to the gump manager, the back buffer is
// made here.
void CreateGumpDrawDC(std::int32_t width, std::int32_t height) {
    if (g_hooks.createDrawDC)
        g_hooks.createDrawDC(width, height);
    else
        GraphicManager::CreateDrawDC(width, height);
}

}  // namespace

// The live hooks, to be filled in by the application. An unset hook is skipped or replaced by a
// built-in step, and shutdown clears them, so they have to be set again after it.
GraphicHooks& GraphicManagerHooks() {
    return g_hooks;
}

// A data file that cannot be opened does not stop the start: its table keeps the default values.
// The palette-mode test looks at the desktop depth once, here, and gives false when there is no
// display yet.
void GraphicManager::startup() {
    QZReport::message("GraphicManager::startup: begin.\n");
    const auto palette = ReadWholeFile("palette.mul", 768);
    LoadPalette(palette ? std::optional(std::span<const std::uint8_t>(*palette)) : std::nullopt);
    const plat::Display* display = CurrentDisplay();
    g_graphics.paletteMode = display != nullptr && display->desktopBitsPerPixel() == 8;
    FillGreyTable();
    const auto animInfo = ReadWholeFile("animinfo.mul", 2 * kAnimInfoCount);
    LoadAnimInfo(animInfo ? std::optional(std::span<const std::uint8_t>(*animInfo)) : std::nullopt);

    // The game-play size comes from the settings file; a change in the options waits for the
    // next start.
    WatchSetting("GamePlayWindowSize", SettingSource::File, "GraphicManager", [](const SettingValue& value) {
        int width = 0, height = 0;
        // Text that does not yield two numbers leaves the current size alone. The std::string copy
        // gives sscanf the terminating zero it needs.
        if (std::sscanf(std::string(value.text).c_str(), "%dx%d", &width, &height) == 2)
            GraphicManager::SetGamePlayWindowSize(width, height);
    });
}

// The watcher goes first, so that no later setting change writes into the fresh state. Replacing
// the state also frees the back buffer and its save buffer.
void GraphicManager::shutdown() {
    ForgetSettingWatchers("GraphicManager");
    g_graphics = GraphicState{};
    g_hooks = GraphicHooks{};
}

// Filling with 0 first gives a missing or unreadable palette a defined result. A missing file
// passes without a warning here, while a short or unreadable one is reported.
void GraphicManager::LoadPalette(std::optional<std::span<const std::uint8_t>> file) {
    g_graphics.palette.fill(0);
    if (!file) return;  // a missing palette stays black
    const auto palette = ReadPalette(*file);
    const std::size_t read = palette ? palette->bytesRead : 0;
    if (read < g_graphics.palette.size())
        QZReport::warning("GraphicManager::startup: palette.mul holds %zu of 768 bytes; the rest stays 0.\n",
                          read);
    if (palette) g_graphics.palette = palette->rgb;
}

// The defaults are written before the file is looked at, so they remain when it is missing or
// cannot be parsed.
void GraphicManager::LoadAnimInfo(std::optional<std::span<const std::uint8_t>> file) {
    for (auto& entry : g_graphics.animInfo) entry = {4, 2};
    if (!file) return;
    const auto table = ReadAnimInfo(*file);
    const std::size_t entries = table ? table->entriesRead : 0;
    if (entries < kAnimInfoCount)
        QZReport::warning(
            "GraphicManager::startup: animinfo.mul holds %zu of 1000 entries; the rest are (4, 2).\n",
            entries);
    if (table) g_graphics.animInfo = table->entries;
}

const std::array<std::uint8_t, 768>& GraphicManager::Palette() {
    return g_graphics.palette;
}
bool GraphicManager::PaletteMode() {
    return g_graphics.paletteMode;
}
const std::array<std::uint16_t, 32768>& GraphicManager::GreyTable() {
    return g_graphics.greyTable;
}
std::array<std::uint8_t, 2> GraphicManager::AnimInfo(std::int32_t body) {
    // A body number outside the table gets the same pair as an entry the file did not supply.
    if (body < 0 || body >= kAnimInfoCount) return {4, 2};
    return g_graphics.animInfo[static_cast<std::size_t>(body)];
}

std::int32_t GraphicManager::GetGamePlayWidth() {
    return g_graphics.playWidth;
}
std::int32_t GraphicManager::GetGamePlayHeight() {
    return g_graphics.playHeight;
}
std::int32_t GraphicManager::GetGamePlayCenterX() {
    return g_graphics.playWidth / 2;
}
std::int32_t GraphicManager::GetGamePlayCenterY() {
    return g_graphics.playHeight / 2;
}

// There are just two play-window sizes: exactly 800 x 600, or 640 x 480 for any other request, so
// 1024 x 768 gives 640 x 480. An existing back buffer is not resized by this.
void GraphicManager::SetGamePlayWindowSize(std::int32_t width, std::int32_t height) {
    const bool big = width == 800 && height == 600;
    g_graphics.playWidth = big ? 800 : 640;
    g_graphics.playHeight = big ? 600 : 480;
}

// The drawing surface is requested between the two hooks, at the window's client size, so the main
// menu is created after that request and the map gump before it.
void GraphicManager::CreateInitialGumps() {
    if (g_hooks.createMapGump) g_hooks.createMapGump();
    CreateGumpDrawDC(DisplayWindow().clientWidth, DisplayWindow().clientHeight);
    if (g_hooks.createMainMenu) g_hooks.createMainMenu();
}

// The reference stays good when the buffer is rebuilt, but pointers into its pixels do not,
// because the old pixels are released.
BackBuffer& GraphicManager::Buffer() {
    return g_graphics.buffer;
}

// Records the size only; it takes effect at the next CreateBackBufferDIB.
void GraphicManager::SetBufferSize(std::int32_t width, std::int32_t height) {
    g_graphics.bufferWidth = width;
    g_graphics.bufferHeight = height;
}

void GraphicManager::CreateDrawDC(std::int32_t width, std::int32_t height) {
    SetBufferSize(width, height);
    CreateBackBufferDIB();
}

std::int32_t GraphicManager::DeathFadeStep() {
    return g_graphics.deathFadeStep;
}
// A non-zero step starts the fade with the next DrawFrame that has a connection; 0 ends it and
// lets the world be rendered again.
void GraphicManager::SetDeathFadeStep(std::int32_t step) {
    g_graphics.deathFadeStep = step;
    RequestRedraw();
}
void GraphicManager::RequestRedraw() {
    g_graphics.redrawRequested = true;
}
// Reads and clears the flag in one step, so several requests made between two calls count as one.
bool GraphicManager::TakeRedrawRequest() {
    return std::exchange(g_graphics.redrawRequested, false);
}
bool GraphicManager::FullScreenActive() {
    return g_graphics.fullScreenActive;
}
bool GraphicManager::SurfaceIs565() {
    return g_graphics.surface565;
}
std::uint32_t GraphicManager::PresentedFrames() {
    return g_graphics.presented;
}
std::uint32_t GraphicManager::LostFrames() {
    return g_graphics.lost;
}

void GraphicManager::ClearBackBuffer() {
    std::fill(g_graphics.buffer.pixels.begin(), g_graphics.buffer.pixels.end(), 0);
    RequestRedraw();
}

void GraphicManager::ClearGameViewArea() {
    RequestRedraw();
    const SpanTarget target = GamePlayTarget();
    ZeroWindowRect(target, {0, 0, target.Width(), GetGamePlayHeight()});
}

// clear() alone would keep the memory, hence shrink_to_fit. The save buffer and the ring offset
// are left as they are.
void DeleteBackBufferDIB() {
    g_graphics.buffer.pixels.clear();
    g_graphics.buffer.pixels.shrink_to_fit();
    g_graphics.buffer.pitch = g_graphics.buffer.height = 0;
}

void CreateBackBufferDIB() {
    DeleteBackBufferDIB();
    // Everything in the world view draws play-window pixels through the ring, so the buffer is
    // never smaller than the play window, whatever size was asked for.
    const std::int32_t width = std::max(g_graphics.bufferWidth, g_graphics.playWidth);
    // Each dimension takes the larger value by itself: a request for 640 x 480 with an 800 x 600
    // play window makes an 800 x 600 buffer.
    const std::int32_t height = std::max(g_graphics.bufferHeight, g_graphics.playHeight);
    BackBuffer& buffer = g_graphics.buffer;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    buffer.pixels.assign(pixels, 0);
    buffer.pitch = width;
    buffer.height = height;
    // The save buffer grows when it is too small and is never shrunk here.
    if (buffer.saveBuffer.size() < pixels) buffer.saveBuffer.resize(pixels);
    GraphicManager::RequestRedraw();
    // Called last, when the pixels, pitch and height already agree with each other.
    if (g_hooks.backBufferMade) g_hooks.backBufferMade();
}

void CreateFullScreenSurfaces() {
    plat::Display* display = CurrentDisplay();
    if (display == nullptr) return;
    // In the world the configured size is tried first; the display falls back to the smaller
    // standard modes. Outside the world the screens are made for 640 x 480.
    plat::DisplayMode wanted{640, 480, true};
    if (g_hooks.inWorld && g_hooks.inWorld()) {
        int width = 0, height = 0;
        if (std::sscanf(Config().fullScreenRes.c_str(), "%dx%d", &width, &height) == 2 && width > 0 &&
            height > 0)
            wanted = {width, height, true};
    }
    // The display may choose another mode than the wanted one, so everything below uses the mode
    // it returned. Without full screen, the play window, buffer and flags stay unchanged.
    const plat::DisplayMode mode = display->setMode(wanted);
    if (!mode.fullScreen) return;
    // A mode smaller than the play window shrinks the play window with it, so that nothing
    // draws past the buffer and the whole play window is on the screen.
    if (mode.width < g_graphics.playWidth || mode.height < g_graphics.playHeight)
        GraphicManager::SetGamePlayWindowSize(mode.width, mode.height);
    DisplayWindow().viewX = DisplayWindow().viewY = 0;
    // Must come after the play window was shrunk: the buffer takes the larger of both sizes, so an
    // 800 x 600 play window would still force an 800 x 600 buffer on a 640 x 480 screen.
    CreateGumpDrawDC(mode.width, mode.height);
    // Full-screen 16-bit surfaces are 5-6-5.
    display->setFormat(plat::PixelFormat::RGB565);
    // The format is read back because the request may not have been met; presenting converts
    // pixels only when 5-6-5 is really in use.
    g_graphics.surface565 = display->format() == plat::PixelFormat::RGB565;
    g_graphics.fullScreenActive = true;
}

// Restores the windowed pixel format and clears the flags, even without a display. The display
// mode and the buffer's size are not changed here.
void ReleaseFullScreenSurfaces() {
    if (plat::Display* display = CurrentDisplay()) SetWindowedFormat(*display);
    g_graphics.surface565 = false;
    g_graphics.fullScreenActive = false;
}

// Cuts the ring into at most four rectangles that together cover the window once, d being the ring
// index shown at the window's top left. With pitch 4, height 3 and d = 5, column and row are both
// 1: blocks of 3 x 2, 1 x 1, 3 x 1 and 1 x 2 pixels make up the 12.
std::vector<BlockCopy> PresentBlockCopies(std::int32_t pitch, std::int32_t height, std::uint32_t d) {
    if (pitch <= 0 || height <= 0) return {};
    d %= static_cast<std::uint32_t>(pitch) * static_cast<std::uint32_t>(height);
    if (d == 0) return {{0, 0, 0, 0, pitch, height}};
    const auto column = static_cast<std::int32_t>(d % static_cast<std::uint32_t>(pitch));
    const auto row = static_cast<std::int32_t>(d / static_cast<std::uint32_t>(pitch));
    std::vector<BlockCopy> copies{{0, 0, column, row, pitch - column, height - row}};
    // Right of the seam the picture continues one ring row lower, hence row + 1. When the offset
    // lies on the last row, this strip has no rows and is left out.
    if (column != 0 && height - row - 1 > 0)
        copies.push_back({pitch - column, 0, 0, row + 1, column, height - row - 1});
    if (row != 0) copies.push_back({0, height - row, column, 0, pitch - column, row});
    // Needed whenever the column is not 0: with the offset on row 0 it is the last row's right
    // end, which no other copy shows.
    if (column != 0) copies.push_back({pitch - column, height - row - 1, 0, 0, column, row + 1});
    return copies;
}

// Holds the display lock for the whole frame. The cursor is drawn into the buffer before the copy
// and its background put back afterwards, and both hooks run even when there is nothing to present
// to.
void PresentBackBuffer() {
    std::lock_guard lock(DisplayLock());
    if (g_hooks.drawCursor) g_hooks.drawCursor();
    BackBuffer& buffer = g_graphics.buffer;
    plat::Display* display = CurrentDisplay();
    if (buffer.Exists() && display != nullptr) {
        const std::int64_t total = std::int64_t{buffer.pitch} * buffer.height;
        // Subtracting the view offset moves the picture right and down. With an 800 x 600 buffer,
        // ring offset 0 and viewX 10, d is -10 and becomes 479990, so ring pixel 0 appears at
        // column 10.
        std::int64_t d = (std::int64_t{buffer.ringOffset} -
                          std::int64_t{buffer.pitch} * DisplayWindow().viewY - DisplayWindow().viewX) %
                         total;
        // The remainder of a negative number is negative in C++, and the copies need an index from
        // 0 to total - 1.
        if (d < 0) d += total;
        // Set again for each windowed frame, so a change of "use565" is picked up by the next
        // present.
        if (!g_graphics.fullScreenActive) SetWindowedFormat(*display);
        plat::Surface16 frame = display->beginFrame();
        if (!frame.pixels.empty()) {
            const bool blockCopies = !g_graphics.fullScreenActive || Config().gdiFullScreen;
            if (blockCopies) {
                for (const BlockCopy& copy :
                     PresentBlockCopies(buffer.pitch, buffer.height, static_cast<std::uint32_t>(d)))
                    CopyBlock(buffer, copy, frame);
            } else {
                // With "use565" the buffer already holds 5-6-5 pixels, and converting them again
                // would spoil the colours.
                const bool convert = g_graphics.surface565 && !Config().use565;
                // The ring is shown as two runs: from d to its end, then from its start up to d.
                // For d = 479990 of 480000 these are 10 and 479990 pixels.
                const auto first = static_cast<std::size_t>(total - d);
                CopyRun(buffer, static_cast<std::size_t>(d), first, 0, frame, convert);
                CopyRun(buffer, 0, static_cast<std::size_t>(d), first, frame, convert);
            }
        }
        // A lost surface comes back by itself on the next present; this frame is dropped.
        if (display->endFrame())
            ++g_graphics.presented;
        else
            ++g_graphics.lost;
    }
    if (g_hooks.restoreCursorBackground) g_hooks.restoreCursorBackground();
}

SpanTarget GamePlayTarget() {
    BackBuffer& buffer = g_graphics.buffer;
    // The ring covers the whole buffer; drawers are kept to the play window's columns.
    const std::int32_t width = std::min(g_graphics.playWidth, buffer.pitch);
    return SpanTarget(plat::Surface16{width, buffer.height, buffer.pitch, buffer.pixels}, buffer.ringOffset);
}

// Draws nothing without a connection. During a death fade the world is not rendered; the picture
// already in the ring is darkened a little more each frame.
void GraphicManager::DrawFrame() {
    if (!g_hooks.connectionExists || !g_hooks.connectionExists()) return;
    if (g_graphics.deathFadeStep != 0) {
        DarkenGameViewArea();
        ++g_graphics.deathFadeStep;
        // Tested for equality after the increment, so a fade that passes this step shows the text
        // once.
        if (g_graphics.deathFadeStep == kDeathFadeTextStep && g_hooks.showDeathText)
            g_hooks.showDeathText("You are dead.", g_graphics.playWidth, g_graphics.playHeight);
        if (g_graphics.deathFadeStep >= kDeathFadeEndStep) {
            // Reset before the hook runs, so the hook finds no fade active and a step it sets
            // itself is kept.
            g_graphics.deathFadeStep = 0;
            if (g_hooks.deathFadeEnded) g_hooks.deathFadeEnded();
        }
    } else if (g_hooks.renderWorld) {
        g_hooks.renderWorld();
    }
    const ClipRect whole{0, 0, g_graphics.buffer.pitch, g_graphics.buffer.height};
    // This function presents the frame itself only when no gump hook is set. The clip is the whole
    // buffer, so gumps are not confined to the play window.
    if (g_hooks.drawAllGumps)
        g_hooks.drawAllGumps(whole);
    else
        PresentBackBuffer();  // no gumps yet: the world alone is the frame
    if (g_hooks.redrawInputWindow) g_hooks.redrawInputWindow();
}

void SpanPartialHue(std::span<std::uint16_t> destination, std::span<const std::uint16_t> source,
                    std::int32_t count, std::int32_t hue) {
    // The shortest of the three lengths wins, and a negative count is taken as 0, so neither span
    // is overrun.
    const std::size_t n =
        std::min({static_cast<std::size_t>(std::max(count, 0)), source.size(), destination.size()});
    const bool layout565 = Config().use565;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint16_t p = source[i];
        // 0 is transparent: the destination pixel keeps its value.
        if (p == 0) continue;
        const bool grey =
            layout565 ? (((p >> 10) & 31) == ((p >> 5) & 31) && ((p >> 5) & 31) == (p & 31)) : IsGreyPixel(p);
        // HueColor bounds the hue and keeps only the level's five bits.
        destination[i] = grey ? HueColor(hue, p >> 10) : p;
    }
}

// Lowers each colour channel by one level per call and stops at 0, so 31 calls take a full
// five-bit level down to nothing.
void DarkenPixels(std::span<std::uint16_t> pixels) {
    // Green is bits 5..9, or the top five bits of 5..10 in the 5-6-5 layout.
    const bool layout565 = Config().use565;
    const std::uint32_t greenShift = layout565 ? 6 : 5, redShift = layout565 ? 11 : 10;
    for (std::uint16_t& p : pixels) {
        std::uint32_t v = p;
        // Each channel is tested before it is lowered, or the subtraction would borrow from its
        // neighbour: taking 1 from 0x0400, red 1 with blue 0, would give 0x03FF, full green and
        // blue.
        if (v & 0x1F) v -= 1;
        if ((v >> greenShift) & 31) v -= 1u << greenShift;
        if ((v >> redShift) & 31) v -= 1u << redShift;
        p = static_cast<std::uint16_t>(v);
    }
}
