// The course window: its picture, pins, the insert marker and the pin drag.
#include "shared/base/gumps/CourseGump.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/Clock.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/gumps/ItemWindows.h"
#include "shared/base/net/WindowReplyPackets.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/render/ImageBuffer.h"
#include "shared/base/render/hue.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/objects.h"

namespace {

// Shows a map with a course of numbered pins and lets the player edit that course with the mouse.
// The points belong to the CMapObj; the window keeps only the picture, the marker and the state of
// a press or drag. Redraw paints frame 0 from the current points, so each change to the list is
// followed by one. Clicks reach AddPoint, and a pin drag starts in BeginPinDrag and finishes in
// EndPinDrag or is undone by CancelPinDrag. Edits by the player need m_editable, which SetEditable
// sets, and are sent as well as applied locally.
constexpr std::int32_t kFrameArt = 5170;
constexpr std::int32_t kPinArt = 5020;
constexpr std::int32_t kClearArt = 5018;
constexpr std::int32_t kEditOffArt = 5016, kEditOnArt = 5017;
constexpr std::int32_t kMinimisedWidth = 40, kMinimisedHeight = 20;
constexpr std::uint16_t kMinimisedColour = 0x1414;
constexpr std::int32_t kNumberFont = 3;
constexpr std::int32_t kMapHueIndex = 348;  // hue 349
// The pointer must pass this distance on one axis: 4 pixels away is still a click, 5 is a drag.
constexpr std::int32_t kDragStart = 4;
// Actions of 0x56.
constexpr std::uint8_t kAppend = 1, kInsert = 2, kMove = 3, kRemove = 4, kClear = 5, kAskEdit = 6;

std::int32_t ArtWidth(std::int32_t art) {
    std::int32_t w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    return w;
}

std::int32_t ArtHeight(std::int32_t art) {
    std::int32_t w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    return h;
}

SpanTarget TargetOf(PixelBlock& block) {
    return SpanTarget(plat::Surface16{block.width, block.height, block.width, block.pixels});
}

ImageBuffer ImageOf(PixelBlock& block) {
    return ImageBuffer{block.width, block.height, block.pixels};
}

// Both values are the same white: 0x7FFF put through Widen gives 0xFFDF, with the lowest green bit
// left clear.
std::uint16_t WhiteLine() {
    return GraphicManager::SurfaceIs565() ? 0xFFDF : 0x7FFF;
}

// Moves red and green up one bit to make room for the sixth green bit, and leaves blue in place.
// Full green 0x03E0 becomes 0x07C0 on a 565 surface.
std::uint16_t Widen(std::uint16_t c) {
    return GraphicManager::SurfaceIs565() ? static_cast<std::uint16_t>(((c & 0x7FE0) << 1) | (c & 0x1F)) : c;
}

// Three quarters pin, one quarter picture, per channel; bit 0 set keeps it from reading as 0.
std::uint16_t MarkerBlend(std::uint16_t q, std::uint16_t p) {
    std::uint16_t out = 0;
    for (const std::uint16_t mask : {std::uint16_t{0x001F}, std::uint16_t{0x03E0}, std::uint16_t{0x7C00}}) {
        const std::uint32_t qc = q & mask, pc = p & mask;
        // The channel is averaged in place, so halving can push bits below it, and the mask drops
        // them. With blue 0 in the picture and 31 in the pin, 31 / 2 is 15, and (15 + 31) / 2
        // gives 23.
        out = static_cast<std::uint16_t>(out | ((((qc + pc) / 2) + pc) / 2 & mask));
    }
    return static_cast<std::uint16_t>(out | 1);
}

std::int32_t DigitCount(std::int32_t n) {
    return static_cast<std::int32_t>(std::to_string(n).size());
}

}  // namespace

CCourseGump::CCourseGump(std::int32_t x, std::int32_t y, std::int32_t art, CMapObj* map,
                         const CourseArea& area)
    : CGump(x, y, nullptr, map, 2, 0, 0), m_area(area), m_art(art) {
    m_debugName = "Course gump";
    m_artId = art;
    // The framed map grows with its area: an area of 200 by 200 makes a window of 244 by 261. Any
    // other art sets the window size itself.
    if (art == kFramedMapArt) {
        m_width = area.width + 44;
        m_height = area.height + 61;
    } else {
        m_width = ArtWidth(art);
        m_height = ArtHeight(art);
    }
    // An art size of 0 would otherwise make an empty frame.
    m_width = std::max(m_width, 1);
    m_height = std::max(m_height, 1);
    m_pitch = m_width;
    m_frames[0] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(m_width),
                                               static_cast<std::uint16_t>(m_height));
    m_frames[1] = std::make_unique<PixelBlock>(kMinimisedWidth, kMinimisedHeight);
    // The colour must not be 0, because HitTest takes a 0 pixel as a miss and the minimised block
    // could then not be clicked.
    std::fill(m_frames[1]->pixels.begin(), m_frames[1]->pixels.end(), kMinimisedColour);
    m_minimizedWidth = kMinimisedWidth;
    m_minimizedHeight = kMinimisedHeight;
    // Must have the size of frame 0, since EraseDragLines copies between the two at the same
    // coordinates.
    m_backup.assign(m_frames[0]->pixels.size(), 0);
    m_pinHalfWidth = ArtWidth(kPinArt) / 2;
    m_pinHalfHeight = ArtHeight(kPinArt) / 2;
    // The reference has to be stored here and in the map before the Redraw below: Map() accepts
    // the map only when both agree, and without it Points() would be empty.
    m_ref = RegisterItemWindow(*this);
    if (map != nullptr) {
        m_serial = map->Serial();
        map->m_courseGump = m_ref;
    }
    Redraw();
    auto self = this;
    m_clearButton = CreateGump<CButtonGump>(
        this, m_width / 2 - 55, m_height - 24, 0, ButtonKind::Push, 0,
        [self](CButtonGump&) { self->ClearCourse(); }, kClearArt, kClearArt);
    // Stays hidden until SetEditable(true), as a new window may not edit yet.
    m_clearButton->m_visible = 0;
    m_editButton = CreateGump<CButtonGump>(
        this, m_width / 2 - 70, 5, 0, ButtonKind::Toggle, 0, [self](CButtonGump&) { self->ToggleEdit(); },
        kEditOffArt, kEditOnArt);
}

// The order matters. CancelPinDrag puts a lifted pin back through Map(), which works only while
// the map still links to this window, so the link is cleared after it.
CCourseGump::~CCourseGump() {
    CancelPinDrag();
    if (m_editable) Send(kAskEdit, 0, 0, 0);
    if (CMapObj* map = Map()) map->m_courseGump = 0;
    ForgetItemWindow(m_ref);
}

CMapObj* CCourseGump::Map() const {
    // The map item is looked up, not kept: the server may delete it at any time.
    auto* map = dynamic_cast<CMapObj*>(CObjectManager::FindObj(m_serial));
    // The map must also point back at this window. Once it links to another window, this one gets
    // null and can no longer read or change the course.
    return map != nullptr && map->m_courseGump == m_ref ? map : nullptr;
}

// Returns a copy, so callers may keep it while the map's own list changes, and an empty one when
// the map is gone. Coordinates become signed here: a stored 65535 is read as -1.
std::vector<CoursePos> CCourseGump::Points() const {
    std::vector<CoursePos> points;
    if (const CMapObj* map = Map())
        for (const CoursePoint& p : map->m_course)
            points.push_back({static_cast<std::int16_t>(p.x), static_cast<std::int16_t>(p.y)});
    return points;
}

bool CCourseGump::InImage(std::int32_t x, std::int32_t y) const {
    return x >= 0 && y >= 0 && x < m_width && y < m_height;
}

// Leaves the local list alone; a caller that wants the change shown at once must also edit the
// map's course.
void CCourseGump::Send(std::uint8_t action, std::uint8_t position, std::int32_t x, std::int32_t y) {
    SendItemPacket(BuildMapPlotPacket(m_serial, action, position, x, y));
}

// The last match wins. Redraw paints pins in rising order, so where two overlap this picks the one
// drawn on top.
std::optional<std::int32_t> CCourseGump::PinAt(std::int32_t x, std::int32_t y) const {
    std::optional<std::int32_t> hit;
    const std::vector<CoursePos> points = Points();
    for (std::size_t i = 0; i < points.size(); ++i)
        if (std::abs(x - points[i].x) <= m_pinHalfWidth && std::abs(y - points[i].y) <= m_pinHalfHeight)
            hit = static_cast<std::int32_t>(i);
    return hit;
}

void CCourseGump::DrawMapPicture(PixelBlock& frame) {
    DrawGumpArtFrame(kFrameArt, frame, false);
    if (!m_landRead) {
        // Set before the read, so a missing or unreadable file is tried and warned about once, not
        // at every Redraw.
        m_landRead = true;
        std::vector<std::uint8_t> file;
        if (FileManager::load("multimap.rle", file) <= 0) {
            QZReport::warning("CCourseGump: \"multimap.rle\" could not be read; the map shows no land.\n");
        } else if (velmor::Result<MultimapCounts> counts = CountMultimap(file, m_area); !counts.ok()) {
            QZReport::warning("CCourseGump: \"multimap.rle\" does not read (%s); the map shows no land.\n",
                              counts.error().message.c_str());
        } else {
            if (counts->truncated)
                QZReport::warning("CCourseGump: \"multimap.rle\" ends before its last row.\n");
            m_land = std::move(*counts);
        }
    }
    if (!m_land) return;
    std::array<std::uint16_t, 256> palette{};
    // Levels index an 8-bit count, hence the limit of 255. Entry 0 is left unset because the loop
    // below skips level 0, which lets the frame art show through.
    for (std::int32_t k = 1; k <= m_land->maxLevel && k < 256; ++k)
        palette[static_cast<std::size_t>(k)] =
            Widen(HueColor(kMapHueIndex, static_cast<std::uint32_t>(MultimapShade(k, m_land->maxLevel))));
    for (std::int32_t y = 0; y < m_land->height; ++y) {
        const std::int32_t row = kAreaTop + y;
        // Rows and columns past the frame are cut off here, as the pixels are written by plain
        // index.
        if (row >= frame.height) break;
        for (std::int32_t x = 0; x < m_land->width; ++x) {
            const std::int32_t column = kAreaLeft + x;
            if (column >= frame.width) break;
            const std::uint8_t k =
                m_land->counts[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_land->width) +
                               static_cast<std::size_t>(x)];
            if (k != 0)
                frame.pixels[static_cast<std::size_t>(row) * frame.width + static_cast<std::size_t>(column)] =
                    palette[k];
        }
    }
}

void CCourseGump::DrawPin(PixelBlock& frame, std::int32_t x, std::int32_t y, std::int32_t number) {
    DrawGumpArt(SpanCopyNonZero, kPinArt, x - m_pinHalfWidth, y - m_pinHalfHeight, frame.Pixels(),
                frame.width, frame.height);
    const std::string text = std::to_string(number);
    // The label starts 16 pixels further left for each digit: pin 7 starts 16 left of the point,
    // pin 12 starts 32 left.
    FontManager::DrawString(x - 16 * DigitCount(number), y - 5, kNumberFont, 0, text.c_str(), TargetOf(frame),
                            {0, 0, frame.width, frame.height});
}

// Paints from back to front: picture, lines, pins, insert marker, then the corner art. Lines come
// before pins so that they end beneath them.
void CCourseGump::Redraw() {
    if (!m_frames[0]) return;
    PixelBlock& frame = *m_frames[0];
    // The repaint wipes any drag lines, so EraseDragLines must not try to restore them afterwards.
    m_rubberLinesDrawn = false;
    std::fill(frame.pixels.begin(), frame.pixels.end(), std::uint16_t{0});
    if (m_art == kFramedMapArt)
        DrawMapPicture(frame);
    else
        DrawGumpArt(SpanCopyNonZero, m_art, 0, 0, frame.Pixels(), frame.width, frame.height);
    const std::vector<CoursePos> points = Points();
    ImageBuffer image = ImageOf(frame);
    for (std::size_t i = 1; i < points.size(); ++i) {
        // While an inner pin is lifted, its two neighbours stand next to each other in the list.
        // With index 2 of five points lifted, m_nodeBeforePin is 1 and the line from 1 to 2, once
        // 1 to 3, is left out.
        if (m_hideSegment && m_nodeBeforePin && static_cast<std::size_t>(*m_nodeBeforePin) == i - 1) continue;
        DrawImageLine(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, WhiteLine(), image);
    }
    for (std::size_t i = 0; i < points.size(); ++i)
        DrawPin(frame, points[i].x, points[i].y, static_cast<std::int32_t>(i) + 1);
    if (m_markerShown) {
        if (const std::optional<GumpArtView> pin = FetchGumpArt(kPinArt)) {
            const std::int32_t left = m_markerX - m_pinHalfWidth, top = m_markerY - m_pinHalfHeight;
            for (std::int32_t y = 0; y < pin->height; ++y)
                for (std::int32_t x = 0; x < pin->width; ++x) {
                    const std::uint16_t p = GumpArtViewPixel(*pin, x, y);
                    // Clear pin pixels keep the picture, and the bounds test guards the index
                    // below when the marker hangs over an edge.
                    if (p == 0 || !InImage(left + x, top + y)) continue;
                    std::uint16_t& q = frame.pixels[static_cast<std::size_t>(top + y) * frame.width +
                                                    static_cast<std::size_t>(left + x)];
                    q = MarkerBlend(q, Widen(p));
                }
        }
    }
    DrawGumpArt(SpanCopyNonZero, kFramedMapArt, m_width - ArtWidth(kFramedMapArt) - 26,
                m_height - ArtHeight(kFramedMapArt) - 34, frame.Pixels(), frame.width, frame.height);
}

void CCourseGump::ClearCourse() {
    // Puts a lifted pin back and drops the drag state first, so no neighbour or index from the old
    // list outlives the clearing.
    CancelPinDrag();
    Send(kClear, 0, 0, 0);
    if (CMapObj* map = Map()) map->EditCourse(kClear, 0, 0, 0);
    Redraw();
}

void CCourseGump::ToggleEdit() {
    // The button shows the server's last answer, not the click.
    if (m_editButton != nullptr) m_editButton->m_currentFrame = m_editButton->m_currentFrame == 0 ? 1 : 0;
    // Only asks. m_editable keeps its value until SetEditable is called with the answer.
    Send(kAskEdit, 0, 0, 0);
}

void CCourseGump::SetEditable(bool granted) {
    m_editable = granted;
    if (m_editButton != nullptr) {
        m_editButton->m_currentFrame = granted ? 1 : 0;
        // The two arts may differ in width, so the button is centred again. In a window 244 wide,
        // an art 60 wide goes to 122 - 30 = 92.
        m_editButton->m_x = m_width / 2 - ArtWidth(granted ? kEditOnArt : kEditOffArt) / 2;
    }
    if (m_clearButton != nullptr) m_clearButton->m_visible = granted ? 1 : 0;
    // Losing the right to edit in the middle of a drag returns the pin to its place, since the
    // drop could no longer be a valid edit.
    if (!granted) {
        CancelPinDrag();
        m_markerShown = false;
    }
    Redraw();
}

void CCourseGump::ApplyServerEdit(std::uint8_t action, std::uint8_t position, std::int32_t x,
                                  std::int32_t y) {
    // A lifted pin is missing from the local list, so it goes back first; otherwise the given
    // position would count against a list one shorter. The edit is applied without a Send, as it
    // came from the server.
    CancelPinDrag();
    if (CMapObj* map = Map())
        map->EditCourse(action, position, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
    Redraw();
}

void CCourseGump::AddPoint(std::int32_t x, std::int32_t y) {
    CMapObj* map = Map();
    if (!m_editable || map == nullptr) return;
    // PointToAdd chooses the action and position, or nothing when the point is not to be added.
    // The same edit is sent and applied, which keeps both lists in step.
    const std::optional<CourseEdit> edit = PointToAdd(Points(), x, y);
    if (!edit) return;
    Send(edit->action, edit->position, edit->x, edit->y);
    map->EditCourse(edit->action, edit->position, static_cast<std::uint16_t>(edit->x),
                    static_cast<std::uint16_t>(edit->y));
    Redraw();
}

void CCourseGump::DrawDragLines(std::int32_t x, std::int32_t y) {
    PixelBlock& frame = *m_frames[0];
    ImageBuffer image = ImageOf(frame);
    for (std::int32_t i = 0; i < m_neighbourCount; ++i) {
        const CoursePos n = m_neighbours[static_cast<std::size_t>(i)];
        DrawImageLineBlend(x, y, n.x, n.y, image);
        // The line ends on the neighbour's centre, so its pin and number are painted again on top.
        DrawPin(frame, n.x, n.y, m_neighbourNumbers[static_cast<std::size_t>(i)]);
    }
    m_rubberLinesDrawn = true;
    // EraseDragLines has to retrace exactly these lines, so their moving end is kept.
    m_lastPointerX = x;
    m_lastPointerY = y;
}

// Restores just the pixels under the drag lines from m_backup instead of painting the window
// again. This holds only while m_backup matches the last Redraw.
void CCourseGump::EraseDragLines() {
    if (!m_rubberLinesDrawn) return;
    PixelBlock& frame = *m_frames[0];
    ImageBuffer image = ImageOf(frame);
    ImageBuffer backup{frame.width, frame.height, m_backup};
    for (std::int32_t i = 0; i < m_neighbourCount; ++i) {
        const CoursePos n = m_neighbours[static_cast<std::size_t>(i)];
        CopyImageLine(m_lastPointerX, m_lastPointerY, n.x, n.y, image, backup);
    }
    m_rubberLinesDrawn = false;
}

void CCourseGump::BeginPinDrag(std::int32_t x, std::int32_t y) {
    CMapObj* map = Map();
    // The m_draggedPin test stops a second start: both the pointer distance and the click timer
    // can call this for one press, and a second run would take out another point.
    if (!m_editable || !m_pressedPin || map == nullptr || m_draggedPin) return;
    const std::int32_t pin = *m_pressedPin;
    const auto count = static_cast<std::int32_t>(map->m_course.size());
    // The index dates from the press, and the list may have become shorter since.
    if (pin < 0 || pin >= count) {
        m_pressedPin.reset();
        return;
    }
    const CoursePoint taken = map->m_course[static_cast<std::size_t>(pin)];
    m_neighbourCount = 0;
    if (pin > 0) {
        const CoursePoint before = map->m_course[static_cast<std::size_t>(pin - 1)];
        m_neighbours[0] = {static_cast<std::int16_t>(before.x), static_cast<std::int16_t>(before.y)};
        // Pin numbers count from 1, so index pin - 1 carries the number pin.
        m_neighbourNumbers[0] = pin;
        ++m_neighbourCount;
    }
    if (pin + 1 < count) {
        const CoursePoint after = map->m_course[static_cast<std::size_t>(pin + 1)];
        m_neighbours[static_cast<std::size_t>(m_neighbourCount)] = {static_cast<std::int16_t>(after.x),
                                                                    static_cast<std::int16_t>(after.y)};
        // The erase below moves this point down to index pin, so it is shown as pin + 1. Lifting
        // index 1 of three points leaves neighbours numbered 1 and 2.
        m_neighbourNumbers[static_cast<std::size_t>(m_neighbourCount)] = pin + 1;
        ++m_neighbourCount;
    }
    // Nothing is sent yet: the drop decides between a move and a removal.
    m_draggedPin = CoursePos{static_cast<std::int16_t>(taken.x), static_cast<std::int16_t>(taken.y)};
    // After the erase the old index names the node that followed the pin; inserting there restores
    // the old order.
    m_nodeAfterPin = pin;
    map->m_course.erase(map->m_course.begin() + pin);
    map->m_pointCount = static_cast<std::int32_t>(map->m_course.size());
    // A first or last pin has one neighbour, so no line needs hiding.
    if (m_neighbourCount == 2) {
        m_hideSegment = true;
        m_nodeBeforePin = pin - 1;
    }
    m_markerShown = false;
    Redraw();
    // Taken after the Redraw without the pin and before any drag line, so that it holds the
    // picture to restore.
    m_backup = m_frames[0]->pixels;
    if (InImage(x, y)) DrawDragLines(x, y);
}

// Finishes the drag by where the pointer is: inside the image the pin moves there, outside it is
// removed.
void CCourseGump::EndPinDrag(std::int32_t x, std::int32_t y) {
    CMapObj* map = Map();
    if (!m_draggedPin || !m_nodeAfterPin) return;
    const std::int32_t n = *m_nodeAfterPin;
    m_draggedPin.reset();
    if (InImage(x, y)) {
        Send(kMove, static_cast<std::uint8_t>(n), x, y);
        // The pin already left the local list in BeginPinDrag, so the move sent to the server is
        // an insert here. A removal needs no local change for the same reason.
        if (map != nullptr)
            map->EditCourse(kInsert, n, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
    } else {
        Send(kRemove, static_cast<std::uint8_t>(n), 0, 0);
    }
    // Must come before the Redraw, or the line between the neighbours would stay missing after a
    // removal.
    m_hideSegment = false;
    m_nodeBeforePin.reset();
    Redraw();
    m_neighbourCount = 0;
    m_pressedPin.reset();
    m_nodeAfterPin.reset();
}

// Undoes a drag with nothing sent, as the server is told only at the drop. It does not paint, so a
// caller that keeps the window open must call Redraw.
void CCourseGump::CancelPinDrag() {
    if (m_draggedPin && m_nodeAfterPin) {
        const CoursePos pin = *m_draggedPin;
        m_draggedPin.reset();
        if (CMapObj* map = Map()) {
            const auto at =
                std::min<std::size_t>(static_cast<std::size_t>(*m_nodeAfterPin), map->m_course.size());
            map->m_course.insert(
                map->m_course.begin() + static_cast<std::ptrdiff_t>(at),
                CoursePoint{static_cast<std::uint16_t>(pin.x), static_cast<std::uint16_t>(pin.y)});
            map->m_pointCount = static_cast<std::int32_t>(map->m_course.size());
        }
        m_rubberLinesDrawn = false;
    }
    m_draggedPin.reset();
    m_hideSegment = false;
    m_neighbourCount = 0;
    m_pressedPin.reset();
    m_nodeAfterPin.reset();
    m_nodeBeforePin.reset();
}

void CCourseGump::Draw(const ClipRect& clip) {
    if (!m_visible) return;
    if (m_minimized) {
        m_currentFrame = 1;
        // The small size is lent to the members only for the blit. InImage, Redraw and the button
        // placement need the full size, so it is put back at once.
        const std::int32_t width = m_width, height = m_height, pitch = m_pitch;
        m_width = m_minimizedWidth;
        m_height = m_minimizedHeight;
        m_pitch = m_minimizedWidth;
        BlitFrame(clip, SpanCopyNonZero);
        m_width = width;
        m_height = height;
        m_pitch = pitch;
        for (CGump* child = m_lastChild; child != nullptr; child = child->m_prev) child->Draw(clip);
        return;
    }
    m_currentFrame = 0;
    CGump::Draw(clip);
}

// Tests the pixel of the frame on show, so clear parts of the picture do not catch the pointer. It
// takes the block's own size, since m_width stays at full size while minimised.
bool CCourseGump::HitTest(std::int32_t x, std::int32_t y) {
    const PixelBlock* frame = m_frames[m_minimized ? 1 : 0].get();
    return frame != nullptr && x >= 0 && y >= 0 && x < frame->width && y < frame->height &&
           frame->pixels[static_cast<std::size_t>(y) * frame->width + static_cast<std::size_t>(x)] != 0;
}

void CCourseGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    m_dragAnchorX = x;
    m_dragAnchorY = y;
    m_buttonDown = true;
    BringToFront(false);
    // State 1 is a first press still waiting, state 2 a second press within that time. The release
    // of a second press resets the state and adds no point.
    if (m_clickState == 1) {
        m_clickState = 2;
    } else {
        m_clickState = 1;
        m_pressTick = plat::tickMs();
    }
    // Stays empty without edit rights, and then HandleMouseDrag moves the window instead of a pin.
    m_pressedPin = m_editable ? PinAt(x, y) : std::nullopt;
}

void CCourseGump::HandleLButtonUp(std::int32_t x, std::int32_t y) {
    m_buttonDown = false;
    // Kept because m_dragging is cleared before the drop is handled. A release in state 1 does
    // nothing yet: HandleMouseTick adds the point once no second press can follow.
    const bool wasDragging = m_dragging;
    if (m_dragging) {
        m_dragging = false;
        m_clickState = 0;
    } else if (m_clickState == 2) {
        m_clickState = 0;
    } else if (m_clickState == 0) {
        AddPoint(x, y);
    }
    if (m_pressedPin && wasDragging) EndPinDrag(x, y);
    MouseManager::SetCapture(nullptr);
}

void CCourseGump::HandleRButtonUp(std::int32_t, std::int32_t) {
    DeleteGumpOnRightClick(*this);
}

void CCourseGump::HandleMouseMove(std::int32_t x, std::int32_t y) {
    const std::vector<CoursePos> points = Points();
    const auto hide = [this] {
        if (!m_markerShown) return;
        m_markerShown = false;
        Redraw();
    };
    if (!m_editable || points.size() >= kMaxCoursePoints) {
        // No point can be added: a marker left from before would promise one.
        MouseManager::SetCursorForTarget(0);
        hide();
        return;
    }
    if (PinAt(x, y)) {
        MouseManager::SetCursorForTarget(0);
        hide();
        return;
    }
    const std::optional<std::int32_t> s = FindCourseSegment(points, x, y, true);
    if (!s) {
        hide();
        return;
    }
    MouseManager::SetCursorForTarget(0);
    // The segment index names its end point, so the start is the one before it.
    const CoursePos a = points[static_cast<std::size_t>(*s - 1)], b = points[static_cast<std::size_t>(*s)];
    // The marker sits halfway, rounded by integer division: (10, 20) and (31, 40) give (20, 30).
    const std::int32_t mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
    // Avoids a full repaint for every pointer step along the same segment.
    if (m_markerShown && m_markerX == mx && m_markerY == my) return;
    m_markerX = mx;
    m_markerY = my;
    m_markerShown = true;
    Redraw();
}

void CCourseGump::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    if (!m_pressedPin) {
        MouseManager::SetCursorForTarget(0);
        // No pin was pressed, so the window follows the pointer by its distance from the anchor.
        if (m_buttonDown) Move(x - m_dragAnchorX, y - m_dragAnchorY, true);
        return;
    }
    if (m_draggedPin) {
        // The old lines go first, while m_backup still fits the frame and the last pointer
        // position is known.
        EraseDragLines();
        if (InImage(x, y)) {
            // Back inside the image, the direct line between the neighbours is hidden again.
            // Outside, it is shown, which previews the course without the pin. Each Redraw here
            // needs a fresh backup.
            if (m_nodeBeforePin && !m_hideSegment) {
                m_hideSegment = true;
                Redraw();
                m_backup = m_frames[0]->pixels;
            }
            DrawDragLines(x, y);
        } else if (m_hideSegment) {
            m_hideSegment = false;
            Redraw();
            m_backup = m_frames[0]->pixels;
        }
    }
    if (m_buttonDown && m_clickState != 0 &&
        (std::abs(x - m_dragAnchorX) > kDragStart || std::abs(y - m_dragAnchorY) > kDragStart)) {
        m_dragging = true;
        m_clickState = 0;
        BeginPinDrag(x, y);
    }
}

void CCourseGump::HandleMouseTick() {
    // A single click counts only after the double-click time has run out without a second press.
    if (m_clickState != 1 || plat::tickMs() - m_pressTick <= MouseManager::GetDoubleClickTime()) return;
    m_clickState = 0;
    if (!m_buttonDown) {
        AddPoint(m_dragAnchorX, m_dragAnchorY);
    } else {
        m_dragging = true;
        // Holding the button still this long also starts a drag. BeginPinDrag returns at once when
        // no pin was pressed.
        BeginPinDrag(m_dragAnchorX, m_dragAnchorY);
    }
}

CCourseGump* CourseGumpOf(const CMapObj& map) {
    auto* window = dynamic_cast<CCourseGump*>(ItemWindowOf(map.m_courseGump));
    // The link is checked from both sides: the map names a course window, and that window's Map()
    // is this very object.
    return window != nullptr && window->Map() == &map ? window : nullptr;
}

CCourseGump* OpenCourseGump(CMapObj& map, std::int32_t art, const CourseArea& area) {
    // Checked before anything is built, because the constructor sizes its pixel blocks from this
    // area.
    if (!CourseAreaAllowed(area.width, area.height)) {
        QZReport::warning("CCourseGump: a map area of %d x %d; no map window opens.\n", area.width,
                          area.height);
        return nullptr;
    }
    // A map item links one window: a new map replaces the older window.
    if (CCourseGump* older = CourseGumpOf(map)) DeleteGump(older);
    // The constructor writes its own reference into the map, and from then on CourseGumpOf finds
    // this window.
    return CreateGump<CCourseGump>(nullptr, 0, 0, art, &map, area);
}
