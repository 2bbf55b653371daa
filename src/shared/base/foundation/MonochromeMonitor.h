// MonochromeMonitor: an in-memory 80 by 25 character debug text screen.
#pragma once

#include <array>
#include <cstdint>

// Cells are a character byte and an attribute byte, row-major. Nothing shows the screen; it
// is cleared at start-up and otherwise left to debugging.
class MonochromeMonitor {
public:
    static constexpr int SCREEN_WIDTH = 80;
    static constexpr int SCREEN_HEIGHT = 25;
    static constexpr std::uint32_t kScreenBase = 0xB0000;  // kept for reference, never written through

    MonochromeMonitor() = default;
    // Destroying the monitor only resets it.
    virtual ~MonochromeMonitor();

    // The one monitor of the program.
    static MonochromeMonitor& Global();

    // Fills the screen with blanks and homes the cursor; acts only the first time.
    void init();
    // 0 records the mode only, 1 wraps to the top-left cell when the screen is full, 2 scrolls.
    void setMode(int mode);
    void putchar(char c);

    int column() const { return m_column; }
    int row() const { return m_row; }
    int mode() const { return m_mode; }
    bool scrolls() const { return m_scroll; }
    bool initialised() const { return m_initialised; }
    std::uint32_t screenBase() const { return m_screenBase; }
    // The character and attribute bytes of a cell (row 0..24, column 0..79).
    std::uint8_t character(int row, int column) const { return m_cells[Offset(row, column)]; }
    std::uint8_t attribute(int row, int column) const { return m_cells[Offset(row, column) + 1]; }

private:
    static constexpr std::size_t kCellBytes = SCREEN_WIDTH * SCREEN_HEIGHT * 2;
    static std::size_t Offset(int row, int column) {
        return static_cast<std::size_t>(row * SCREEN_WIDTH + column) * 2;
    }
    void reset();

    bool m_initialised = false;
    int m_column = 0;
    int m_row = 0;
    std::array<std::uint8_t, kCellBytes> m_cells{};
    std::uint32_t m_screenBase = 0;
    bool m_scroll = false;
    int m_mode = 2;
};
