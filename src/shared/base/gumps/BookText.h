// BookText: the pages of a book and the page editor over them: word wrap at the page width,
// lines pushed down and pulled up across pages, and the caret moved by the keys. It measures
// text through BookMetrics, so the same editor runs on the book font or on a plain table.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// One page: at most 20 lines of at most 79 characters.
struct BookPage {
    static constexpr std::size_t kLines = 20;
    static constexpr std::size_t kLineLength = 79;
    std::vector<std::string> lines;
    bool dirty = false;
    std::uint16_t lineCount() const { return static_cast<std::uint16_t>(lines.size()); }
};

struct BookMetrics {
    std::function<std::int32_t(std::uint8_t c)> charWidth;
    std::function<bool(std::int32_t c)> validChar;
    std::int32_t lineHeight = 14;
};

// The keys of the editor beside the characters.
namespace bookkeys {
constexpr std::int32_t kEnter = 13, kBackspace = 8, kDelete = 0xE02E, kLeft = 0xE025, kRight = 0xE027,
                       kUp = 0xE026, kDown = 0xE028, kHome = 0xE024, kEnd = 0xE023, kPageUp = 0xE021,
                       kPageDown = 0xE022;
}

class BookText {
public:
    static constexpr std::int32_t kPageWidth = 156;
    static constexpr std::int32_t kPageHeight = 178;

    BookText(std::uint16_t pageCount, BookMetrics metrics);

    std::uint16_t PageCount() const { return m_pageCount; }
    // Page n (1..PageCount), made when first asked for; null outside the book.
    BookPage* Page(std::uint16_t n);
    const BookPage* FindPage(std::uint16_t n) const;
    // Replaces a page's text: at most 20 lines, each cut at 79 characters; not dirty.
    void SetPage(std::uint16_t n, const std::vector<std::string>& lines);
    std::vector<std::uint16_t> DirtyPages() const;
    void ClearDirty(std::uint16_t n);

    // Whether a page of `count` lines fits the page's height (and its 20 slots).
    bool Fits(std::size_t count) const;

    // The caret: its page (0 none), its line (up to one past the page's last) and column.
    std::uint16_t caretPage = 0;
    std::int32_t caretLine = 0, caretColumn = 0;
    // Places the caret on page n at the pixel point (x, y) inside the page's text area.
    void PlaceCaret(std::uint16_t n, std::int32_t x, std::int32_t y);
    void HandleKey(std::int32_t key);

private:
    std::int32_t Width(const std::string& text, std::size_t count) const;
    // Where a line too wide (or too long) breaks: the last character kept, or -1 when it fits.
    std::int32_t BreakOf(const std::string& line) const;
    bool Full(const BookPage& page) const { return !Fits(page.lines.size() + 1); }
    bool Exists(std::int32_t n) const { return n >= 1 && n <= m_pageCount; }
    void Wrap(std::uint16_t page, std::size_t line);
    void PushDown(std::uint16_t page);
    void RemoveLine(std::uint16_t page, std::size_t line);
    // Joins `line` of page `from` to the end of the line `above` of page `to`.
    void Join(std::uint16_t to, std::size_t above, std::uint16_t from, std::size_t line);
    void InsertChar(char c);
    void Enter();
    void Backspace();
    void Up();
    void Down();
    void ClampCaret();

    std::uint16_t m_pageCount = 0;
    BookMetrics m_metrics;
    std::map<std::uint16_t, BookPage> m_pages;
};
