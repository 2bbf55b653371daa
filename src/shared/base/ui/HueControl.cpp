// The swatch palette of the new-character screen.
#include "shared/base/ui/HueControl.h"

#include <algorithm>

#include "shared/base/render/hue.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/MouseManager.h"

namespace {
// Widens a 5-5-5 colour when the screen is 5-6-5: red and green move up one bit, blue stays and
// green's new low bit is 0, so 0x7FFF becomes 0xFFDF.
std::uint16_t ShownColour(std::uint16_t c) {
    return Config().use565 ? static_cast<std::uint16_t>(((c & 0xFFE0) << 1) | (c & 0x1F)) : c;
}
}  // namespace

std::minstd_rand& HueControlRandom() {
    static std::minstd_rand generator(1);
    return generator;
}

// Fills the hue table, takes the selection from it and then derives the cell geometry; the closing
// Redraw reads all three and needs the frame to exist by then.
CHueControlGump::CHueControlGump(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                 std::int32_t kind, CGump* listener, std::int32_t backgroundArt,
                                 bool randomStart)
    : CGump(x, y, nullptr, nullptr, 1, std::max(width, 1), std::max(height, 1)),
      m_listener(listener),
      m_kind(kind >= 0 && kind <= 5 ? kind : 0),
      m_backgroundArt(backgroundArt) {
    m_debugName = "hue control";
    if (m_kind == 0) {
        m_rows = 8;
        m_columns = 8;
    } else if (m_kind <= 2) {
        m_rows = 8;
        m_columns = 6;
    } else {
        m_rows = 50;
        m_columns = 20;
    }
    // For kinds 3 to 5, t doubles with each row until b + t passes 1001; then b steps up and t
    // restarts at 100. The rows therefore begin at 201, 401, 801, 102, 202, 402, 802, 103 and so
    // on.
    std::int32_t b = 1, t = 100;
    for (std::int32_t i = 0; i < m_rows; ++i) {
        std::int32_t rowStart = 0;
        if (m_kind >= 3) {
            t *= 2;
            if (b + t > 1001) {
                ++b;
                t = 100;
                rowStart = b + 100;
            } else {
                rowStart = b + t;
            }
        }
        for (std::int32_t j = 0; j < m_columns; ++j) {
            auto& cell = m_hues[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
            // Values run down a column and on into the next, 8 apart. Kind 0 would reach 1064, so
            // its whole last column is held at 1057; kinds 1 and 2 end exactly on 1148.
            if (m_kind == 0)
                cell = std::min(1001 + i + 8 * j, 1057);
            else if (m_kind <= 2)
                cell = std::min(1101 + i + 8 * j, 1148);
            else
                cell = std::min(rowStart + 5 * j, 1001);
        }
    }
    if (randomStart) {
        m_selectedRow = static_cast<std::int32_t>(HueControlRandom()() % static_cast<std::uint32_t>(m_rows));
        m_selectedColumn =
            static_cast<std::int32_t>(HueControlRandom()() % static_cast<std::uint32_t>(m_columns));
    }
    m_selectedHue = HueAt(m_selectedRow, m_selectedColumn);
    // A palette narrower than its grid keeps cells of one pixel.
    m_cellWidth = std::max(m_width / m_columns, 1);
    m_cellHeight = std::max(m_height / m_rows, 1);
    m_gridWidth = m_cellWidth * m_columns;
    m_gridHeight = m_cellHeight * m_rows;
    // Pixels left over by the whole-number division become an even margin: 100 wide with 8 columns
    // gives cells of 12, a grid of 96 and an offset of 2. A grid wider than the palette makes the
    // offset negative.
    m_offsetX = (m_width - m_gridWidth) / 2;
    m_offsetY = (m_height - m_gridHeight) / 2;
    m_pitch = m_width;
    m_frames[0] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(m_width),
                                               static_cast<std::uint16_t>(m_height));
    Redraw();
}

std::int32_t CHueControlGump::HueAt(std::int32_t row, std::int32_t column) const {
    row = std::clamp(row, 0, m_rows - 1);
    column = std::clamp(column, 0, m_columns - 1);
    return m_hues[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

void CHueControlGump::Redraw() {
    PixelBlock* frame = CurrentFrame();
    if (frame == nullptr) return;
    std::fill(frame->pixels.begin(), frame->pixels.end(), std::uint16_t{0});
    TileGumpArt(m_backgroundArt, *frame);
    // Drops pixels outside the frame, which a negative offset produces.
    const auto put = [&](std::int32_t x, std::int32_t y, std::uint16_t c) {
        if (x >= 0 && y >= 0 && x < frame->width && y < frame->height)
            frame->pixels[static_cast<std::size_t>(y * frame->width + x)] = c;
    };
    for (std::int32_t i = 0; i < m_rows; ++i)
        for (std::int32_t j = 0; j < m_columns; ++j) {
            const std::uint16_t colour = ShownColour(HueColor(HueAt(i, j), 16));
            const std::int32_t x0 = m_offsetX + j * m_cellWidth, y0 = m_offsetY + i * m_cellHeight;
            for (std::int32_t y = 0; y < m_cellHeight; ++y)
                for (std::int32_t x = 0; x < m_cellWidth; ++x) put(x0 + x, y0 + y, colour);
        }
    put(m_offsetX + m_selectedColumn * m_cellWidth + m_cellWidth / 2 - 1,
        m_offsetY + m_selectedRow * m_cellHeight + m_cellHeight / 2, Config().use565 ? 0xFFFF : 0x7FFF);
}

// Changes the selection and nothing else; the callers redraw and tell the listener. The clamp
// makes a point in the margin or beyond the palette pick the nearest edge swatch.
void CHueControlGump::PickAt(std::int32_t x, std::int32_t y) {
    m_selectedRow = std::clamp((y - m_offsetY) / m_cellHeight, 0, m_rows - 1);
    m_selectedColumn = std::clamp((x - m_offsetX) / m_cellWidth, 0, m_columns - 1);
    m_selectedHue = HueAt(m_selectedRow, m_selectedColumn);
}

void CHueControlGump::Draw(const ClipRect& clip) {
    if (!m_visible) return;
    CGump::Draw(clip);
}

bool CHueControlGump::HitTest(std::int32_t x, std::int32_t y) {
    return m_visible && x >= 0 && y >= 0 && x < m_width && y < m_height;
}

// Hides the palette but still redraws, so the frame matches the choice when it is shown again. The
// listener comes last, once the new selection is complete.
void CHueControlGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    PickAt(x, y);
    m_visible = 0;
    Redraw();
    if (m_listener != nullptr) m_listener->HandleChildChange(this);
}

void CHueControlGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    MouseManager::SetCapture(nullptr);
}

void CHueControlGump::HandleRButtonUp(std::int32_t, std::int32_t) {
    MouseManager::SetCapture(nullptr);
}

// Looks at no button state, so a bare move over the palette already changes the choice and tells
// the listener, even when the swatch stays the same.
void CHueControlGump::HandleMouseMove(std::int32_t x, std::int32_t y) {
    PickAt(x, y);
    Redraw();
    if (m_listener != nullptr) m_listener->HandleChildChange(this);
}
