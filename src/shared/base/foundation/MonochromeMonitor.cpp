// MonochromeMonitor: an in-memory 80 by 25 character debug text screen.
#include "shared/base/foundation/MonochromeMonitor.h"

#include <algorithm>
#include <memory>

#include "shared/base/foundation/QZReport.h"

namespace {
// Emulates a text screen in a byte array: putchar stores a character and its attribute at the
// cursor, moves the cursor on and, once it passes the last row, wraps to the top or scrolls, as
// m_scroll says. init fills the screen through putchar, and each call leaves the cursor inside the
// grid for the next one.
constexpr std::uint8_t kAttribute = 7;
constexpr std::size_t kRowBytes = MonochromeMonitor::SCREEN_WIDTH * 2;
}  // namespace

MonochromeMonitor::~MonochromeMonitor() {
    reset();
}

MonochromeMonitor& MonochromeMonitor::Global() {
    // Never destroyed: the logging facility may still start at exit and initialise it.
    static MonochromeMonitor* monitor = std::make_unique<MonochromeMonitor>().release();
    return *monitor;
}

void MonochromeMonitor::reset() {
    m_initialised = false;
    m_column = m_row = 0;
    m_cells.fill(0);
    m_screenBase = 0;
    m_scroll = false;
    m_mode = 2;
}

void MonochromeMonitor::init() {
    if (m_initialised) return;
    m_screenBase = kScreenBase;
    // With m_scroll false, the 2000th blank wraps the cursor back to the top-left cell.
    for (int i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; ++i) putchar(' ');
    m_column = m_row = 0;
    m_initialised = true;
}

void MonochromeMonitor::setMode(int mode) {
    if (mode < 0 || mode > 2) return;
    m_mode = mode;
    if (mode == 1) m_scroll = false;
    if (mode == 2) m_scroll = true;
}

void MonochromeMonitor::putchar(char c) {
    if (c == '\n') {
        m_column = 0;
        ++m_row;
    } else {
        if (Offset(m_row, m_column) >= kCellBytes) {
            QZReport::error("MonochromeMonitor::putchar: offset >= SCREEN_WIDTH * SCREEN_HEIGHT * 2\n");
            m_row = m_column = 0;
        }
        const std::size_t at = Offset(m_row, m_column);
        m_cells[at] = static_cast<std::uint8_t>(c);
        m_cells[at + 1] = kAttribute;
        if (++m_column >= SCREEN_WIDTH) {
            m_column = 0;
            ++m_row;
        }
    }
    if (m_row >= SCREEN_HEIGHT) {
        if (m_scroll) {
            // Moves rows 1 to 24 up by 160 bytes; a front-to-back copy suits this overlap because
            // the target starts before the source.
            std::copy(m_cells.begin() + kRowBytes, m_cells.end(), m_cells.begin());
            // The new bottom row gets zero bytes, attributes included, not blanks.
            std::fill(m_cells.end() - kRowBytes, m_cells.end(), 0);
            m_row = SCREEN_HEIGHT - 1;
        } else {
            m_row = 0;
        }
        m_column = 0;
    }
}
