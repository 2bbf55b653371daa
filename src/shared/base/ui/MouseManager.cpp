// MouseManager: the mouse point, capture, button routing, the per-frame update, the cursor
// kinds, table and pictures, drawing the cursor, and the popup-help hover.
#include "shared/base/ui/MouseManager.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>

#include "platform/Clock.h"
#include "platform/Platform.h"
#include "platform/Window.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/DisplayWindow.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/render/SkipDrawHandler.h"
#include "shared/base/render/hue.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/ui/CGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/UiSends.h"
#include "shared/base/world/CDrawItem.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/ObjectService.h"

namespace {

constexpr std::int32_t kPointer = 17, kBusy = 20, kDirection = 0;
// The limit is one above 640 squared, so 409600 itself is still near. With dy 0 the mouse is near
// up to 213 pixels to the side (9 * 213 * 213 = 408321), with dx 0 up to 160 pixels up or down (16
// * 160 * 160 = 409600).
constexpr std::int32_t kNearLimit = 409601;  // 9 dx^2 + 16 dy^2 below this is near the centre
constexpr std::uint32_t kHelpAnswerWaitMs = 2000;
constexpr std::uint32_t kDefaultDoubleClickMs = 500;

struct MouseState {
    // The picture position; the mouse point is this plus the current entry's hot spot.
    std::int32_t pictureX = 0, pictureY = 0;
    // Below zero until SelectCursor has chosen an entry; HotSpotOf then gives (0, 0), so the
    // picture position and the mouse point are the same.
    std::int32_t currentEntry = -1;
    std::int32_t currentArt = -1;
    std::int32_t cursorWidth = 0, cursorHeight = 0;
    // While this is above zero, SetCursorKind turns each request into the busy cursor. EndBusy
    // stops at zero, so a surplus call does no harm to a later BeginBusy.
    std::int32_t busyCount = 0;
    CGump* capture = nullptr;
    std::uint32_t updates = 0;
    bool enabled = false;
    // Guards the in-place recolouring of set B, which must run once per load; LoadCursors clears
    // it because it fills set B afresh.
    bool facetColoursMade = false;
};

// What the last DrawCursor drew and saved, for RestoreCursorBackground.
struct DrawnCursor {
    ClipRect rect{};
    ClipRect lastRect{};
    bool saved = false;
    std::vector<std::uint16_t> background;  // rect's pixels, row after row
};

// The popup help runs as a small state machine, stepped once per UpdateHelpHovering call: 0 notes
// the object and the start time, 1 waits for the mouse to rest, 2 sends the request, 3 waits for
// the popup or the time limit, 4 holds until a new round may begin.
struct HelpHover {
    std::int32_t state = 0;
    CDrawItem* hoverObject = nullptr;
    CDrawItem* askedObject = nullptr;  // asked for once, until the hover object changes
    std::uint32_t hoverStart = 0;
    std::int32_t lastX = -1, lastY = -1;
    std::uint32_t requestTick = 0;
};

// The system's colour cursor: whether it is in use, and which picture it shows.
struct SystemCursor {
    bool inUse = false;
    bool failed = false;  // the system could not make one: the frames carry the cursor
    // The entry and set last handed to the window. ApplySystemCursor compares them with the
    // current ones to avoid building the same image each frame; -1 forces a rebuild.
    std::int32_t shownEntry = -1;
    bool shownSetB = false;
};

std::array<CursorEntry, kCursorEntryCount> g_table;
// Both sets hold the same arts in the same order. In set A the war pictures may be tinted; set B
// is recoloured on first use by MakeFacetCursorColours. UsesSetB picks between them.
std::array<CursorPicture, kCursorArtCount> g_setA, g_setB;
MouseState g_mouse;
DrawnCursor g_drawn;
HelpHover g_help;
SystemCursor g_system;
MouseManagerHooks g_hooks;
std::atomic<std::int32_t> g_requestedKind{0};
std::atomic<bool> g_cursorDirty{true};
// True from the moment CursorTimerProc posts a refresh until TakeRefreshRequest takes it, so that
// refreshes do not pile up in the event queue.
std::atomic<bool> g_refreshAsked{false};
const CursorPicture kNoPicture;

// One lock order wherever several are held: display, position, index, size.
std::mutex g_positionLock, g_indexLock, g_sizeLock;

bool InGame() {
    return GetLoginLink().inGame;
}

bool PlayerAtWar() {
    return Objects().PlayerWarFlag().value_or(false);
}

// Without a connection record the map counts as 0, which makes UsesSetB choose set A.
std::uint8_t MapNumber() {
    const ShardConnection* record = Connections::Find(Connections::CurrentConnection().get());
    return record != nullptr ? record->mapNumber : 0;
}

plat::Window* CursorWindow() {
    return DisplayWindow().window != nullptr ? DisplayWindow().window : plat::mainWindow();
}

// The hot spot of an entry; none before the entry is chosen or loaded. Under the index lock.
void HotSpotOf(std::int32_t entry, std::int32_t& x, std::int32_t& y) {
    x = y = 0;
    if (entry < 0 || entry >= kCursorEntryCount || !g_table[static_cast<std::size_t>(entry)].loaded) return;
    x = g_table[static_cast<std::size_t>(entry)].hotX;
    y = g_table[static_cast<std::size_t>(entry)].hotY;
}

// Stores the picture's corner, not the point itself: a point of (100, 50) with a hot spot of (5,
// 3) is kept as (95, 47), and GetMousePos adds the hot spot back. Both locks are held together so
// the hot spot belongs to the entry that is current at the store.
void StorePoint(std::int32_t x, std::int32_t y) {
    std::lock_guard position(g_positionLock);
    std::lock_guard index(g_indexLock);
    std::int32_t hx = 0, hy = 0;
    HotSpotOf(g_mouse.currentEntry, hx, hy);
    g_mouse.pictureX = x - hx;
    g_mouse.pictureY = y - hy;
}

// Checks the capture before use; a bad one is logged with `where` and cleared.
bool CaptureValid(const char* where) {
    if (VELMOR_GUMP_VALID(g_mouse.capture)) return true;
    QZReport::error(
        "MouseManager::%s: either pointer 'pCapture' is not valid, or the data it points to is not valid. "
        "setting 'pCapture = 0'.\n",
        where);
    g_mouse.capture = nullptr;
    return false;
}

bool IsHelpPart(const CGump* gump) {
    return CGumpManager::helpTextGump != nullptr && gump->m_parent == CGumpManager::helpTextGump;
}

// The gump a right press picks: with a modal box only the box; otherwise the first visible
// top-level gump that is hit and is not a bark (item-property barks count).
CGump* RightClickGump(std::int32_t x, std::int32_t y) {
    if (CGump* modal = CGumpManager::modalGump) {
        // ScreenToGumpCoords changes its arguments in place, so it works on copies. A press
        // outside the modal box gives null and does not fall through to the gumps behind it.
        std::int32_t mx = x, my = y;
        modal->ScreenToGumpCoords(mx, my);
        return modal->HitTest(mx, my) ? modal->GetGumpAt(mx, my, nullptr) : nullptr;
    }
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next) {
        // The walk ends here instead of skipping the gump, because the link to the next one would
        // have to be read from the bad gump itself.
        if (!VELMOR_GUMP_VALID(g)) break;
        if (!g->m_visible) continue;
        if (g->IsBarkGump() && !g->IsItemPropGump()) continue;
        std::int32_t gx = x, gy = y;
        g->ScreenToGumpCoords(gx, gy);
        if (g->HitTest(gx, gy)) return g->GetGumpAt(gx, gy, nullptr);
    }
    return nullptr;
}

// The cursor arts of each kind: war entries 0..22, peace entries 23..45.
void FillTable() {
    for (CursorEntry& entry : g_table) entry = CursorEntry{};
    for (std::int32_t kind = 0; kind < kCursorPeaceOffset; ++kind) {
        // Kinds 0..7 and 8..15 share the same eight arts, so kinds 1 and 9 both use first art + 1.
        // Kind 16 takes + 8 and kind 17 takes + 9 and + 10. Kind 18 would come to + 10 here, and
        // the next step moves it to + 11, past the pointer's second art.
        const std::int32_t war = kind < 16 ? kFirstCursorArt + (kind % 8) : kFirstCursorArt + 8 + (kind - 16);
        // Kind 17 (the pointer) spans two arts; 18..22 follow it.
        const std::int32_t warArt = kind > 17 ? war + 1 : war;
        const std::int32_t peaceArt = warArt + kCursorPeaceOffset;
        CursorEntry& w = g_table[static_cast<std::size_t>(kind)];
        CursorEntry& p = g_table[static_cast<std::size_t>(kind + kCursorPeaceOffset)];
        w.firstArt = w.lastArt = warArt;
        p.firstArt = p.lastArt = peaceArt;
        // The second art counts in LoadCursors, where it can supply the hot spot and widen the
        // maximum size; SelectCursor shows the first art of the range.
        if (kind == 17) {
            w.lastArt = warArt + 1;
            p.lastArt = peaceArt + 1;
        }
    }
}

bool Is565() {
    return Config().use565;
}

// Turns a 5-6-5 pixel into 5-5-5 by dropping the lowest green bit: the shift by 6 removes blue and
// that bit, the shift back by 5 leaves room for blue again. 0xFFFF becomes 0x7FE0 | 0x1F = 0x7FFF.
constexpr std::uint16_t Narrow565(std::uint16_t p) {
    return static_cast<std::uint16_t>((p >> 6) << 5 | (p & 0x1F));
}

// The picture of the current entry in the set in use, or none.
const CursorPicture& CurrentPicture(bool setB) {
    const std::int32_t index = g_mouse.currentArt - kFirstCursorArt;
    if (index < 0 || index >= kCursorArtCount) return kNoPicture;
    return (setB ? g_setB : g_setA)[static_cast<std::size_t>(index)];
}

// The window's ring: window pixel (x, y) lies at (ring + y * pitch + x) mod (pitch * height).
struct RingView {
    std::span<std::uint16_t> pixels;
    std::int64_t pitch = 0, height = 0, ring = 0;

    bool Valid() const {
        // Index wraps into 0 .. pitch * height - 1, so this size check is what keeps each access
        // inside the buffer. Index itself divides by that product and must not be called on a view
        // that fails here.
        return pitch > 0 && height > 0 && pixels.size() >= static_cast<std::size_t>(pitch * height);
    }
    // Needs x and y of zero or more, as a negative sum would give a negative remainder. With pitch
    // 640, height 480 and ring 307190, pixel (15, 0) gives 307205 mod 307200 = 5, wrapped to the
    // start of the buffer.
    std::size_t Index(std::int32_t x, std::int32_t y) const {
        return static_cast<std::size_t>((ring + std::int64_t{y} * pitch + x) % (pitch * height));
    }
};

RingView BackRing() {
    BackBuffer& buffer = GraphicManager::Buffer();
    RingView view{buffer.pixels, buffer.pitch, buffer.height, 0};
    if (!view.Valid()) return view;
    const std::int64_t total = view.pitch * view.height;
    // The buffer's ring offset belongs to the play area's corner, so stepping back viewY rows and
    // viewX pixels gives the place of window pixel (0, 0). Index then maps (viewX, viewY) exactly
    // onto the buffer's ring offset.
    std::int64_t ring =
        (std::int64_t{buffer.ringOffset} - view.pitch * DisplayWindow().viewY - DisplayWindow().viewX) %
        total;
    // The remainder keeps the sign of a negative value in C++. With pitch 640, height 480, offset
    // 0 and the view at (10, 2), it is -1290, and adding the total of 307200 gives 305910.
    if (ring < 0) ring += total;
    view.ring = ring;
    return view;
}

// Brings the system's colour cursor to the current entry and set; false when the frames
// must carry the cursor.
bool ApplySystemCursor() {
    if (g_system.failed) return false;
    plat::Window* window = CursorWindow();
    if (window == nullptr) return false;
    const bool setB = MouseManager::UsesSetB();
    if (setB) MouseManager::MakeFacetCursorColours();
    // Nothing to do while entry and set are unchanged, which is the usual frame. The test for zero
    // or more keeps the -1 left by LoadCursors from matching a current entry of -1.
    if (g_system.shownEntry == g_mouse.currentEntry && g_system.shownSetB == setB && g_system.shownEntry >= 0)
        return g_system.inUse;
    const CursorPicture& picture = CurrentPicture(setB);
    // With no picture to show, the window keeps the cursor it has, and the shown entry is left
    // alone so the next call tries again.
    if (picture.Empty()) return g_system.inUse;
    // A copy is narrowed, because the stored picture must stay in 5-6-5 form for DrawCursor, which
    // writes it straight into the frame.
    std::vector<std::uint16_t> pixels = picture.pixels;
    if (Is565())
        for (std::uint16_t& p : pixels) p = Narrow565(p);
    std::int32_t hx = 0, hy = 0;
    HotSpotOf(g_mouse.currentEntry, hx, hy);
    g_system.shownEntry = g_mouse.currentEntry;
    g_system.shownSetB = setB;
    const bool shown = window->setCursorImage(pixels, {picture.width, picture.height}, {hx, hy});
    if (shown) {
        // Visibility is set just when the system cursor is first taken into use; later image
        // changes leave it alone, and SetCursorEnabled handles on and off from then.
        if (!g_system.inUse) window->showSystemCursor(g_mouse.enabled);
        g_system.inUse = true;
        return true;
    }
    if (plat::backend() != plat::Backend::Headless) {
        // Headless has no system pointer at all; a window that cannot take a colour cursor
        // is told once and the frames carry the cursor from then on.
        QZReport::warning(
            "MouseManager: the system cannot show a colour cursor; it is drawn into each frame.\n");
        g_system.failed = true;
    }
    g_system.inUse = false;
    return false;
}

}  // namespace

MouseManagerHooks& MouseManager::Hooks() {
    return g_hooks;
}

// Puts all state back and fills the art ranges, but loads no art: until LoadCursors runs, the
// pictures are empty and the entries count as not loaded. The hooks survive a start-up and are
// cleared in shutdown, so they may be set before this call.
void MouseManager::startup() {
    QZReport::message("MouseManager::startup: begin.\n");
    // Busy count, enabled flag, capture, the drawn snapshot and a kind requested before
    // start-up all go back to their first values.
    g_mouse = MouseState{};
    g_drawn = DrawnCursor{};
    g_help = HelpHover{};
    g_system = SystemCursor{};
    g_requestedKind = 0;
    g_cursorDirty = true;
    g_refreshAsked = false;
    for (CursorPicture& p : g_setA) p = CursorPicture{};
    for (CursorPicture& p : g_setB) p = CursorPicture{};
    FillTable();
}

void MouseManager::shutdown() {
    g_mouse = MouseState{};
    g_drawn = DrawnCursor{};
    g_help = HelpHover{};
    g_system = SystemCursor{};
    g_requestedKind = 0;
    g_cursorDirty = true;
    g_refreshAsked = false;
    for (CursorPicture& p : g_setA) p = CursorPicture{};
    for (CursorPicture& p : g_setB) p = CursorPicture{};
    for (CursorEntry& entry : g_table) entry = CursorEntry{};
    g_hooks = MouseManagerHooks{};
}

// Needs the art ranges that FillTable wrote in startup. It can run again later, for example after
// a change of the tint or pixel form, since it rebuilds hot spots, sizes and both picture sets
// from the arts.
void MouseManager::LoadCursors() {
    // 1. Hot spots and sizes over each entry's art range.
    for (CursorEntry& entry : g_table) {
        if (entry.firstArt < 0) continue;
        entry.hotX = entry.hotY = 0;
        entry.maxWidth = entry.maxHeight = 0;
        bool marked = false;
        for (std::int32_t art = entry.firstArt; art <= entry.lastArt; ++art) {
            const ArtItem item = GetArtItem(static_cast<std::uint32_t>(art));
            // The first art in the range with a hot spot other than (0, 0) decides for the whole
            // entry. A result of (0, 0) counts as unmarked, so the next art is tried, and the
            // entry keeps (0, 0) if none has one.
            if (!marked && !item.IsNull()) {
                const CursorHotSpot hot = FindCursorHotSpot(item);
                if (hot.x != 0 || hot.y != 0) {
                    entry.hotX = hot.x;
                    entry.hotY = hot.y;
                    marked = true;
                }
            }
            // The largest width and height over the range, so the size stored by SelectCursor
            // covers whichever of the entry's arts is larger.
            entry.maxWidth = std::max(entry.maxWidth, item.Width());
            entry.maxHeight = std::max(entry.maxHeight, item.Height());
        }
        entry.loaded = 1;
    }
    // 2.-4. The two sets, the tint of set A's war pictures, the 5-6-5 form.
    const auto tint = static_cast<std::uint16_t>(Config().combatHueColor & 0x7FFF);
    for (std::int32_t i = 0; i < kCursorArtCount; ++i) {
        const ArtItem item = GetArtItem(static_cast<std::uint32_t>(kFirstCursorArt + i));
        CursorPicture& a = g_setA[static_cast<std::size_t>(i)];
        a = MakeCursorPicture(item);
        // Set B takes its copy before the tint, so its war pictures keep the art's own colours. A
        // tint of 0 after the mask to 15 bits means set A is left untinted as well.
        g_setB[static_cast<std::size_t>(i)] = a;
        if (i < kCursorPeaceOffset && tint != 0) TintCursorPicture(a, tint);
    }
    if (Is565()) {
        // Widening comes after the tint, which works on the 5-5-5 form. Pixels of 0 are skipped
        // because DrawCursor treats 0 as transparent.
        for (auto* set : {&g_setA, &g_setB})
            for (CursorPicture& p : *set)
                for (std::uint16_t& px : p.pixels)
                    if (px != 0) px = Widen565(px);
    }
    g_mouse.facetColoursMade = false;
    // The pictures are new even when the entry stays the same, so ApplySystemCursor must not take
    // the window's image as up to date.
    g_system.shownEntry = -1;
    g_cursorDirty = true;
}

const CursorEntry& MouseManager::Entry(std::int32_t index) {
    static const CursorEntry none;
    if (index < 0 || index >= kCursorEntryCount) return none;
    return g_table[static_cast<std::size_t>(index)];
}

const CursorPicture& MouseManager::Picture(bool setB, std::int32_t index) {
    if (index < 0 || index >= kCursorArtCount) return kNoPicture;
    return (setB ? g_setB : g_setA)[static_cast<std::size_t>(index)];
}

// Recolours set B in place, and repeated calls return at once; a second pass would recolour
// colours that were already changed. In 5-6-5 mode the pixels are narrowed, recoloured and widened
// again, because the recolouring works on the 5-5-5 form.
void MouseManager::MakeFacetCursorColours() {
    if (g_mouse.facetColoursMade) return;
    g_mouse.facetColoursMade = true;
    const bool wide = Is565();
    for (CursorPicture& picture : g_setB) {
        if (wide)
            for (std::uint16_t& p : picture.pixels)
                if (p != 0) p = Narrow565(p);
        // A hue colour of 0 would turn a drawn pixel transparent, so it becomes 1, the darkest
        // blue, which looks almost black.
        RecolourCursorPicture(picture, [](std::uint32_t level) {
            std::uint16_t c = HueColor(kFacetCursorHue - 1, level);
            return c != 0 ? c : std::uint16_t{1};
        });
        if (wide)
            for (std::uint16_t& p : picture.pixels)
                if (p != 0) p = Widen565(p);
    }
}

bool MouseManager::FacetColoursMade() {
    return g_mouse.facetColoursMade;
}

// Null releases the capture. A gump that fails the check is logged and leaves no capture, rather
// than the earlier one, so the next left or right press picks its gump anew.
void MouseManager::SetCapture(CGump* gump) {
    g_mouse.capture = gump;
    if (gump != nullptr && !VELMOR_GUMP_VALID(gump)) {
        QZReport::error(
            "MouseManager::SetCapture: either pointer 'pCapture' is not valid, or the data it points to is "
            "not valid. setting 'pCapture = 0'.\n");
        g_mouse.capture = nullptr;
    }
}

// Clears the capture if this gump holds it; a capture held by another gump stays. A gump that goes
// away must not remain here, since Update calls into the capture each frame.
void MouseManager::ReleaseCaptureOf(CGump* gump) {
    if (g_mouse.capture == gump) g_mouse.capture = nullptr;
}

CGump* MouseManager::Capture() {
    return g_mouse.capture;
}

std::int32_t MouseManager::GetCursorKind() {
    return g_requestedKind;
}

bool MouseManager::IsCursorDirty() {
    return g_cursorDirty;
}

void MouseManager::ClearCursorDirty() {
    g_cursorDirty = false;
}

// Out of the game each request becomes the pointer, even a busy one, before the count is looked
// at. A busy request raises the count from 0 to 1 but no further, so repeats need a single
// EndBusy. While the count is above zero the result is busy, and the dirty flag is set just when
// the kind really changes.
void MouseManager::SetCursorKind(std::int32_t kind) {
    if (!InGame()) kind = kPointer;
    if (kind == kBusy && g_mouse.busyCount <= 0) ++g_mouse.busyCount;
    if (g_mouse.busyCount > 0) kind = kBusy;
    if (g_requestedKind.exchange(kind) != kind) g_cursorDirty = true;
}

// Counts but does not change the cursor: the busy shape appears with the next SetCursorKind call.
// Likewise after EndBusy the old shape stays until a kind is requested again.
void MouseManager::BeginBusy() {
    ++g_mouse.busyCount;
}

void MouseManager::EndBusy() {
    if (g_mouse.busyCount > 0) --g_mouse.busyCount;
}

std::int32_t MouseManager::BusyCount() {
    return g_mouse.busyCount;
}

void MouseManager::SetCursorForTarget(std::int32_t targetKind) {
    // Target kinds 1..8 and 31..38 get the direction cursor, the others the pointer: 33 gives
    // kDirection, 9 gives kPointer.
    const bool direction = (targetKind >= 1 && targetKind <= 8) || (targetKind >= 31 && targetKind <= 38);
    SetCursorKind(direction ? kDirection : kPointer);
}

void MouseManager::GetMousePos(std::int32_t& x, std::int32_t& y) {
    std::lock_guard position(g_positionLock);
    std::lock_guard index(g_indexLock);
    std::int32_t hx = 0, hy = 0;
    HotSpotOf(g_mouse.currentEntry, hx, hy);
    x = g_mouse.pictureX + hx;
    y = g_mouse.pictureY + hy;
}

// The point is stored first, because SelectCursor reads it back to work out the direction and the
// distance from the centre.
void MouseManager::SetMousePosition(std::int32_t x, std::int32_t y) {
    StorePoint(x, y);
    SelectCursor();
}

void MouseManager::GetCursorSize(std::int32_t& width, std::int32_t& height) {
    std::lock_guard size(g_sizeLock);
    width = g_mouse.cursorWidth;
    height = g_mouse.cursorHeight;
}

void MouseManager::SetCursorSize(std::int32_t width, std::int32_t height) {
    std::lock_guard size(g_sizeLock);
    g_mouse.cursorWidth = width;
    g_mouse.cursorHeight = height;
}

void MouseManager::TrackSystemCursor() {
    plat::Window* window = CursorWindow();
    if (window == nullptr) return;
    const plat::Point where = window->cursorInClient();
    std::int32_t x = 0, y = 0;
    GetMousePos(x, y);
    // An unmoved mouse skips the store and the selection; DrawCursor therefore calls SelectCursor
    // itself, so a new kind or war state shows without a movement.
    if (where.x != x || where.y != y) SetMousePosition(where.x, where.y);
}

// Gives 0 for up and goes clockwise in eighths: 2 is right, 4 down, 6 left. Unless `anywhere` is
// set, a point outside the play area gives -1; its right and bottom edges already count as
// outside.
std::int32_t MouseManager::GetMouseDirection(bool anywhere) {
    std::int32_t x = 0, y = 0;
    GetMousePos(x, y);
    const DisplayWindowState& view = DisplayWindow();
    const std::int32_t w = GraphicManager::GetGamePlayWidth(), h = GraphicManager::GetGamePlayHeight();
    if (!anywhere && (x < view.viewX || x >= view.viewX + w || y < view.viewY || y >= view.viewY + h))
        return -1;
    // Screen y grows downwards, so a positive dy is below the centre. The sectors are split at
    // slopes of 2 and 1/2, in whole numbers. For (-10, 10), 20 < 10 fails and 10 < 20 holds,
    // giving 5, down-left; for (10, 0) the first two tests fail and 0 < 10 gives 2. The centre
    // itself gives 0.
    const std::int32_t dx = x - (view.viewX + w / 2), dy = y - (view.viewY + h / 2);
    if (dx <= 0) {
        if (-2 * dx < dy) return 4;
        if (-dx < 2 * dy) return 5;
        if (dx < 2 * dy) return 6;
        if (2 * dx < dy) return 7;
        return 0;
    }
    if (dy < -2 * dx) return 0;
    if (2 * dy < -dx) return 1;
    if (2 * dy < dx) return 2;
    if (dy < 2 * dx) return 3;
    return 4;
}

namespace {
// A weighted square of the distance, so no root is needed. The weights 9 and 16 make the near area
// an ellipse, 4 wide to 3 high, and 64-bit products keep large offsets from overflowing.
std::int64_t CentreDistance(std::int32_t x, std::int32_t y) {
    const DisplayWindowState& view = DisplayWindow();
    const std::int64_t dx = x - (view.viewX + GraphicManager::GetGamePlayWidth() / 2);
    const std::int64_t dy = y - (view.viewY + GraphicManager::GetGamePlayHeight() / 2);
    return 9 * dx * dx + 16 * dy * dy;
}
}  // namespace

bool MouseManager::IsNearCenter() {
    std::int32_t x = 0, y = 0;
    GetMousePos(x, y);
    return CentreDistance(x, y) < kNearLimit;
}

// Turns the requested kind into a table entry. In peace, far to the right of the centre (dx 300,
// dy 0), the direction is 2 and the distance 810000, so the entry is 2 + 23 = 25; at dx 100 it is
// 90000, which is near, so 2 + 8 + 23 = 33.
void MouseManager::SelectCursor() {
    // The mouse point is read before the index lock is taken: reading it takes the position
    // lock, which comes first in the lock order.
    std::int32_t x = 0, y = 0;
    GetMousePos(x, y);
    std::int32_t kind = g_requestedKind;
    if (kind == kDirection) {
        const std::int32_t d = GetMouseDirection(false);
        kind = d == -1 ? kPointer : (CentreDistance(x, y) > kNearLimit - 1 ? d : d + 8);
    }
    if (!PlayerAtWar()) kind += kCursorPeaceOffset;
    std::lock_guard index(g_indexLock);
    // The same entry returns early, so the dirty flag is not raised each frame. The range check
    // protects the table lookups below from a requested kind outside the table.
    if (kind < 0 || kind >= kCursorEntryCount || kind == g_mouse.currentEntry) return;
    g_cursorDirty = true;
    {
        std::lock_guard size(g_sizeLock);
        g_mouse.cursorWidth = g_table[static_cast<std::size_t>(kind)].maxWidth;
        g_mouse.cursorHeight = g_table[static_cast<std::size_t>(kind)].maxHeight;
    }
    g_mouse.currentEntry = kind;
    g_mouse.currentArt = g_table[static_cast<std::size_t>(kind)].firstArt;
}

std::int32_t MouseManager::CurrentEntry() {
    std::lock_guard index(g_indexLock);
    return g_mouse.currentEntry;
}

bool MouseManager::UsesSetB() {
    // The facet colours belong to peace on a map other than 0; at war, set A with its tint is used
    // on each map.
    return !PlayerAtWar() && MapNumber() != 0;
}

void MouseManager::GetWorldPosAt(std::int32_t x, std::int32_t y, std::int32_t& worldX, std::int32_t& worldY) {
    // Stays (-1, -1) when no land tile lies under the point, so callers must test for it before
    // using the result as a place in the world.
    worldX = worldY = -1;
    const CDrawItem* item = GetLandTileAtScreenLoc(x - DisplayWindow().viewX, y - DisplayWindow().viewY);
    if (item == nullptr) return;
    worldX = item->m_x;
    worldY = item->m_y;
}

void MouseManager::SetCursorEnabled(bool on) {
    g_mouse.enabled = on;
    g_cursorDirty = true;
    // The saved background is dropped with the cursor; otherwise a later RestoreCursorBackground
    // would write old pixels into a newer frame.
    if (!on) g_drawn.saved = false;
    plat::Window* window = CursorWindow();
    if (window == nullptr) return;
    // The colour cursor is chosen on first use; while it is shown, on and off are the
    // system's show and hide.
    if (on) {
        SelectCursor();
        ApplySystemCursor();
    }
    // Needed even after ApplySystemCursor, which shows the cursor just on first use: switching on
    // again after an off would otherwise leave it hidden.
    if (g_system.inUse) window->showSystemCursor(on);
}

bool MouseManager::CursorEnabled() {
    return g_mouse.enabled;
}

bool MouseManager::UsesSystemCursor() {
    return g_system.inUse;
}

std::uint32_t MouseManager::GetDoubleClickTime() {
    plat::Window* window = CursorWindow();
    return window != nullptr ? window->doubleClickTimeMs() : kDefaultDoubleClickMs;
}

std::int32_t MouseManager::HelpState() {
    return g_help.state;
}

void MouseManager::OnLButtonDown(std::int32_t x, std::int32_t y) {
    StorePoint(x, y);
    GetMousePos(x, y);
    // A gump that already holds the capture gets the press wherever the mouse is. Otherwise the
    // gump under the mouse becomes the capture, and a press on no gump ends here.
    if (g_mouse.capture == nullptr) {
        g_mouse.capture = CGumpManager::GetGumpAt(x, y, nullptr, true);
        if (g_mouse.capture == nullptr) return;
    }
    if (!CaptureValid("OnLButtonDown")) return;
    g_mouse.capture->ScreenToGumpCoords(x, y);
    g_mouse.capture->HandleLButtonDown(x, y);
}

void MouseManager::OnLButtonUp(std::int32_t x, std::int32_t y) {
    StorePoint(x, y);
    GetMousePos(x, y);
    if (g_mouse.capture == nullptr || !CaptureValid("OnLButtonUp")) return;
    CGump* capture = g_mouse.capture;
    // Parts of the popup help get the release in screen coordinates, unconverted, and lose the
    // capture here. For other gumps the capture stays after the release until SetCapture or
    // ReleaseCaptureOf ends it.
    if (IsHelpPart(capture)) {
        capture->HandleLButtonUp(x, y);
        g_mouse.capture = nullptr;
        return;
    }
    capture->ScreenToGumpCoords(x, y);
    capture->HandleLButtonUp(x, y);
}

void MouseManager::OnRButtonDown(std::int32_t x, std::int32_t y) {
    StorePoint(x, y);
    GetMousePos(x, y);
    if (g_mouse.capture == nullptr) {
        g_mouse.capture = RightClickGump(x, y);
        if (g_mouse.capture == nullptr) return;
    }
    if (!CaptureValid("OnRButtonDown")) return;
    g_mouse.capture->ScreenToGumpCoords(x, y);
    g_mouse.capture->HandleRButtonDown(x, y);
}

void MouseManager::OnRButtonUp(std::int32_t x, std::int32_t y) {
    StorePoint(x, y);
    GetMousePos(x, y);
    if (g_mouse.capture != nullptr) {
        // A help part loses the capture without getting the release; the test below then closes
        // the popup if the mouse is inside it.
        if (IsHelpPart(g_mouse.capture)) {
            g_mouse.capture = nullptr;
        } else if (CaptureValid("OnRButtonUp")) {
            // Converted on copies, because x and y are needed again below in screen coordinates
            // for the popup's rectangle.
            std::int32_t gx = x, gy = y;
            g_mouse.capture->ScreenToGumpCoords(gx, gy);
            g_mouse.capture->HandleRButtonUp(gx, gy);
        }
    }
    if (CGump* help = CGumpManager::helpTextGump) {
        const ClipRect r = help->ScreenRect();
        if (x > r.left && x < r.right && y > r.top && y < r.bottom) {
            // The shared pointer is cleared before the deletion, so code that runs while the gump
            // is destroyed does not find it there.
            CGumpManager::helpTextGump = nullptr;
            DeleteGump(help);
        }
    }
}

std::uint32_t MouseManager::UpdateCount() {
    return g_mouse.updates;
}

// The order matters: the capture's drag comes before the search for the gump under the mouse, so a
// gump that was just moved is found at its new place. The gump that was left hears of it before
// the new one gets its move and tick.
void MouseManager::Update() {
    ++g_mouse.updates;
    // 1. The popup help.
    UpdateHelpHovering();
    std::int32_t x = 0, y = 0;
    GetMousePos(x, y);
    // 2. The capture follows the mouse every frame (drag to move, thumbs).
    if (g_mouse.capture != nullptr && CaptureValid("Update")) {
        // Each gump has its own coordinates, so the screen point stays in x and y and each
        // receiver gets a converted copy.
        std::int32_t cx = x, cy = y;
        g_mouse.capture->ScreenToGumpCoords(cx, cy);
        g_mouse.capture->HandleMouseDrag(cx, cy);
    }
    // 3-5. The gump under the mouse; the highlighted object of another gump loses its mark.
    CGump* under = CGumpManager::GetGumpAt(x, y, nullptr, false);
    if (CGumpManager::Hooks().clearHighlightedObject) CGumpManager::Hooks().clearHighlightedObject(under);
    if (under != nullptr && !VELMOR_GUMP_VALID(under)) {
        QZReport::error(
            "MouseManager::Update: either pointer 'pGump' is not valid, or the data it points to is not "
            "valid. "
            "setting 'pGump = 0'.\n");
        under = nullptr;
    }
    // 6. The gump the mouse left.
    if (CGump* old = CGumpManager::mouseonGump; old != nullptr && old != under) {
        if (VELMOR_GUMP_VALID(old)) {
            old->HandleMouseMoveAway();
        } else {
            QZReport::error(
                "MouseManager::Update: either pointer 'CGumpManager::mouseonGump' is not valid, or the data "
                "it "
                "points to is not valid. setting 'CGumpManager::mouseonGump = 0'.\n");
            CGumpManager::mouseonGump = nullptr;
        }
    }
    // 7. The gump under the mouse gets the move and a tick every frame, moved or not. A gump
    // that goes away in its handler clears the mouse-over pointer, so the tick is not sent.
    CGumpManager::mouseonGump = under;
    if (under != nullptr) {
        std::int32_t gx = x, gy = y;
        under->ScreenToGumpCoords(gx, gy);
        under->HandleMouseMove(gx, gy);
        // The handler may have deleted the gump, so `under` is compared as an address and not read
        // until it matches.
        if (CGumpManager::mouseonGump == under) under->HandleMouseTick();
    }
    // 8. And the capture gets its tick, even when it is the gump under the mouse.
    if (g_mouse.capture != nullptr && CaptureValid("Update")) g_mouse.capture->HandleMouseTick();
}

void MouseManager::UpdateHelpHovering() {
    const std::uint32_t now = plat::tickMs();
    std::int32_t x = 0, y = 0;
    GetMousePos(x, y);
    // 1. The draw item under the point, in the world view's coordinates.
    CDrawItem* item = g_hooks.drawItemAt ? g_hooks.drawItemAt(x, y)
                                         : GetDrawItemAtScreenLoc(x - DisplayWindow().viewX,
                                                                  y - DisplayWindow().viewY, false);
    if (item != nullptr && !IsValidDrawItem(item, __FILE__, __LINE__)) {
        QZReport::error(
            "MouseManager::UpdateHelpHovering: either pointer 'pItem' is not valid, or the data it points to "
            "is not valid. setting 'pItem = 0'.\n");
        item = nullptr;
    }
    // 2. Only dynamic world objects are asked about; anything else forgets the hover object.
    CDrawItem* object = item != nullptr && item->IsObject() && item->IsDynamic() ? item : nullptr;
    if (object == nullptr) g_help.hoverObject = nullptr;
    // One request per hover: a new hover object, or none, lets the next one be asked for.
    if (g_help.hoverObject != g_help.askedObject) g_help.askedObject = nullptr;
    // 3. The states.
    switch (g_help.state) {
        case 0:
            // The wait is timed from here. State 1 is entered in the same call even without an
            // object, so the machine keeps cycling and state 2 then sends nothing.
            g_help.hoverStart = now;
            if (object != nullptr && object != g_help.hoverObject) {
                g_help.hoverObject = object;
                g_help.askedObject = nullptr;
            }
            g_help.state = 1;
            break;
        case 1:
            // The point must equal that of the frame before, and the delay counts from state 0,
            // not from the last movement. With a delay of 500 and a start at 1000, the first frame
            // at 1500 or later with an unmoved mouse goes on. A negative delay counts as 0.
            if (x == g_help.lastX && y == g_help.lastY &&
                now - g_help.hoverStart >=
                    static_cast<std::uint32_t>(std::max(Config().popupHelpPreDelay, 0))) {
                g_help.state = 2;
            } else {
                g_help.lastX = x;
                g_help.lastY = y;
            }
            break;
        case 2:
            // Marking the object as asked keeps later rounds from repeating the request while the
            // mouse stays on it. The object is checked again because it was stored in an earlier
            // frame and may have gone since.
            if (g_help.hoverObject != nullptr && Config().popupHelpEnabled &&
                g_help.hoverObject != g_help.askedObject) {
                if (IsValidDrawItem(g_help.hoverObject, __FILE__, __LINE__)) {
                    const std::uint32_t serial = g_hooks.serialOf ? g_hooks.serialOf(*g_help.hoverObject) : 0;
                    UiSends().ObjectHelpRequest(serial);
                    g_help.askedObject = g_help.hoverObject;
                } else {
                    QZReport::error(
                        "MouseManager::UpdateHelpHovering: pointer 'hover_object' is not valid,setting to "
                        "0.\n");
                    g_help.hoverObject = nullptr;
                }
            }
            g_help.requestTick = now;
            g_help.state = 3;
            break;
        case 3:
            // The unsigned difference stays right when the tick counter wraps: from 4294967000 to
            // 1704 it is 296 + 1704 = 2000, which ends the wait.
            if (CGumpManager::helpTextGump != nullptr || now - g_help.requestTick >= kHelpAnswerWaitMs)
                g_help.state = 4;
            break;
        default:
            // A persistent popup holds the machine here while it is up, so no new request is sent;
            // when it is gone, or without that setting, the next round starts.
            if (!Config().popupHelpPersistant || CGumpManager::helpTextGump == nullptr) g_help.state = 0;
            break;
    }
    // 4. The popup stays while the mouse is inside it, while it is sticky, or while one of its
    // parts holds the capture.
    if (CGump* help = CGumpManager::helpTextGump) {
        if (!VELMOR_GUMP_VALID(help)) {
            QZReport::error(
                "MouseManager::UpdateHelpHovering: either pointer 'CGumpManager::helpTextGump' is not valid, "
                "or "
                "the data it points to is not valid. the program may crash!\n");
            return;
        }
        const ClipRect r = help->ScreenRect();
        const bool inside = x > r.left && x < r.right && y > r.top && y < r.bottom;
        const bool captured = g_mouse.capture != nullptr && IsHelpPart(g_mouse.capture);
        if (!inside && !Config().popupHelpSticky && !captured) {
            CGumpManager::helpTextGump = nullptr;
            DeleteGump(help);
        }
    }
}

void MouseManager::DrawCursor() {
    if (!g_mouse.enabled) return;
    // 1. The system cursor's place becomes the mouse point; the entry follows the kind.
    TrackSystemCursor();
    SelectCursor();
    if (ApplySystemCursor()) {
        // With the system cursor in use nothing is drawn into the frame, so there is no background
        // to save and the dirty flag can go at once.
        g_cursorDirty = false;
        return;
    }
    // 2. The snapshot.
    std::int32_t px = 0, py = 0, width = 0, height = 0;
    {
        std::lock_guard position(g_positionLock);
        px = g_mouse.pictureX;
        py = g_mouse.pictureY;
    }
    const bool setB = UsesSetB();
    if (setB) MakeFacetCursorColours();
    const CursorPicture& picture = CurrentPicture(setB);
    width = picture.width;
    height = picture.height;
    // 3. The pixels under the cursor saved, then the picture drawn over them, through the ring.
    RingView ring = BackRing();
    // Cleared before the early returns below, so that a frame without a drawn cursor gives
    // RestoreCursorBackground nothing to put back.
    g_drawn.saved = false;
    if (!ring.Valid() || picture.Empty()) return;
    const ClipRect window{0, 0, static_cast<std::int32_t>(ring.pitch),
                          static_cast<std::int32_t>(ring.height)};
    // The cursor may hang over an edge, so just the part inside the buffer is saved and drawn. A
    // cursor wholly outside gives an empty rectangle and returns.
    const ClipRect rect = IntersectRect({px, py, px + width, py + height}, window);
    if (rect.left >= rect.right || rect.top >= rect.bottom) return;
    g_drawn.rect = rect;
    g_drawn.background.resize(static_cast<std::size_t>(rect.right - rect.left) *
                              static_cast<std::size_t>(rect.bottom - rect.top));
    std::size_t at = 0;
    for (std::int32_t y = rect.top; y < rect.bottom; ++y) {
        for (std::int32_t x = rect.left; x < rect.right; ++x) {
            const std::size_t index = ring.Index(x, y);
            // Pixels under transparent parts are saved too, which lets the restore copy the whole
            // rectangle without the picture. The picture is indexed from its unclipped corner:
            // with px -4, window column 0 reads picture column 4.
            g_drawn.background[at++] = ring.pixels[index];
            const std::uint16_t p =
                picture.pixels[static_cast<std::size_t>(y - py) * static_cast<std::size_t>(width) + (x - px)];
            if (p != 0) ring.pixels[index] = p;
        }
    }
    g_drawn.saved = true;
}

// Must run while the ring offset and view position are still those of DrawCursor, since the saved
// rectangle is in window pixels and is mapped through the ring again.
void MouseManager::RestoreCursorBackground() {
    if (g_drawn.saved) {
        RingView ring = BackRing();
        const ClipRect rect = g_drawn.rect;
        const std::size_t needed = static_cast<std::size_t>(rect.right - rect.left) *
                                   static_cast<std::size_t>(rect.bottom - rect.top);
        // The buffer may have changed size since the drawing; a rectangle that no longer fits is
        // dropped, not written.
        if (ring.Valid() && rect.right <= ring.pitch && rect.bottom <= ring.height &&
            g_drawn.background.size() >= needed) {
            std::size_t at = 0;
            for (std::int32_t y = rect.top; y < rect.bottom; ++y)
                for (std::int32_t x = rect.left; x < rect.right; ++x)
                    ring.pixels[ring.Index(x, y)] = g_drawn.background[at++];
        }
        g_drawn.lastRect = rect;
        g_drawn.saved = false;
    }
    g_cursorDirty = false;
}

void MouseManager::CursorTimerProc() {
    // Headless there is no pointer of the system, and the colour cursor moves by itself.
    if (plat::backend() == plat::Backend::Headless || g_system.inUse || !g_mouse.enabled) return;
    plat::Window* window = CursorWindow();
    if (window == nullptr) return;
    const plat::Point where = window->cursorInClient();
    std::int32_t x = 0, y = 0;
    GetMousePos(x, y);
    if (where.x == x && where.y == y) return;
    // The exchange lets one caller through until TakeRefreshRequest clears the flag, so a
    // fast-moving mouse leads to one posted Expose event at a time.
    if (g_refreshAsked.exchange(true)) return;
    plat::Event refresh;
    refresh.type = plat::EventType::Expose;
    plat::postToMainWindow(refresh);
}

bool MouseManager::TakeRefreshRequest() {
    return g_refreshAsked.exchange(false);
}
