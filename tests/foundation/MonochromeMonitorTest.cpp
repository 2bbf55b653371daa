// Tests of MonochromeMonitor: clearing, wrapping of columns, and the scroll and wrap modes.
#include "shared/base/foundation/MonochromeMonitor.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// Cells are read from column 0 onwards, and each is narrowed to a char so that it compares with
// plain text.
std::string Row(const MonochromeMonitor& monitor, int row, int count) {
    std::string text;
    for (int c = 0; c < count; ++c) text += static_cast<char>(monitor.character(row, c));
    return text;
}
void Write(MonochromeMonitor& monitor, const std::string& text) {
    for (char c : text) monitor.putchar(c);
}
}  // namespace

TEST(MonochromeMonitor, InitClearsToBlanksOnce) {
    MonochromeMonitor monitor;
    monitor.init();
    EXPECT_TRUE(monitor.initialised());
    EXPECT_EQ(monitor.screenBase(), 0xB0000u);
    // Row 24, column 79 is the last cell of the 25 by 80 screen, so a blank there shows that the
    // clearing reaches the end.
    EXPECT_EQ(monitor.character(24, 79), ' ');
    EXPECT_EQ(monitor.attribute(24, 79), 7);
    EXPECT_EQ(monitor.row(), 0);
    Write(monitor, "hi");
    monitor.init();  // does nothing the second time
    EXPECT_EQ(Row(monitor, 0, 2), "hi");
    EXPECT_EQ(monitor.column(), 2);
}

TEST(MonochromeMonitor, LinesWrapAfterColumn79AndAtLineFeeds) {
    MonochromeMonitor monitor;
    // The 80 letters fill row 0 exactly, so 'b' lands at row 1, column 0. The line feed then moves
    // to row 2, where 'c' leaves the column at 1.
    Write(monitor, std::string(80, 'a') + "b\nc");
    EXPECT_EQ(monitor.character(1, 0), 'b');
    EXPECT_EQ(monitor.character(2, 0), 'c');
    EXPECT_EQ(monitor.row(), 2);
    EXPECT_EQ(monitor.column(), 1);
}

TEST(MonochromeMonitor, FullScreenScrollsOrWrapsByMode) {
    MonochromeMonitor scrolling;
    scrolling.setMode(2);
    // This writes 'A' to 'Y' on rows 0 to 24. The 25th line feed has no row left below it and
    // scrolls by one, which puts 'B' on row 0 and 'Y' on row 23.
    for (int r = 0; r < 25; ++r) Write(scrolling, std::string(1, static_cast<char>('A' + r)) + "\n");
    EXPECT_TRUE(scrolling.scrolls());
    EXPECT_EQ(scrolling.character(0, 0), 'B');  // row 1 moved up
    EXPECT_EQ(scrolling.character(23, 0), 'Y');
    // Scrolling clears with 0, whereas init fills the screen with spaces.
    EXPECT_EQ(scrolling.character(24, 0), 0);  // the new last row is cleared
    EXPECT_EQ(scrolling.row(), 24);

    MonochromeMonitor wrapping;
    wrapping.setMode(1);
    for (int r = 0; r < 25; ++r) Write(wrapping, std::string(1, static_cast<char>('A' + r)) + "\n");
    // Here the 25th line feed goes back to row 0 instead, so 'z' overwrites 'A' while 'Y' stays on
    // row 24.
    Write(wrapping, "z");
    EXPECT_EQ(wrapping.character(0, 0), 'z');
    EXPECT_EQ(wrapping.character(24, 0), 'Y');

    wrapping.setMode(7);  // unknown modes change nothing
    EXPECT_EQ(wrapping.mode(), 1);
    wrapping.setMode(0);
    EXPECT_EQ(wrapping.mode(), 0);
    EXPECT_FALSE(wrapping.scrolls());
}
