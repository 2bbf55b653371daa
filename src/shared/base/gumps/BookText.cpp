// The book's pages and the page editor.
#include "shared/base/gumps/BookText.h"

#include <algorithm>

namespace {
constexpr std::size_t kMaxLine = BookPage::kLineLength;
}

BookText::BookText(std::uint16_t pageCount, BookMetrics metrics)
    : m_pageCount(pageCount), m_metrics(std::move(metrics)) {
    // PlaceCaret divides by the line height, so a zero or negative height is raised to 1 here.
    if (m_metrics.lineHeight <= 0) m_metrics.lineHeight = 1;
}

// Map nodes never move, so a page pointer stays valid while later calls create other pages. Wrap,
// PushDown and Join hold two pages at once and depend on that.
BookPage* BookText::Page(std::uint16_t n) {
    if (!Exists(n)) return nullptr;
    return &m_pages[n];
}

// Looks without creating: a page that Page has not yet made gives null here even when its number
// lies inside the book.
const BookPage* BookText::FindPage(std::uint16_t n) const {
    const auto it = m_pages.find(n);
    return it != m_pages.end() ? &it->second : nullptr;
}

void BookText::SetPage(std::uint16_t n, const std::vector<std::string>& lines) {
    BookPage* page = Page(n);
    if (page == nullptr) return;
    page->lines.clear();
    for (std::size_t i = 0; i < lines.size() && i < BookPage::kLines; ++i)
        page->lines.push_back(lines[i].substr(0, kMaxLine));
    page->dirty = false;
    // The new text may be shorter than the old, so a caret on this page is pulled back to a line
    // and column that exist.
    if (caretPage == n) ClampCaret();
}

// The map is ordered by page number, so the list comes out ascending.
std::vector<std::uint16_t> BookText::DirtyPages() const {
    std::vector<std::uint16_t> dirty;
    for (const auto& [n, page] : m_pages)
        if (page.dirty) dirty.push_back(n);
    return dirty;
}

void BookText::ClearDirty(std::uint16_t n) {
    if (auto it = m_pages.find(n); it != m_pages.end()) it->second.dirty = false;
}

// At 14 pixels a line, 12 lines take 168 of the 178 pixels and fit, while 13 take 182 and do not.
// The product is 64-bit so that a huge line height cannot overflow it.
bool BookText::Fits(std::size_t count) const {
    return count <= BookPage::kLines &&
           static_cast<std::int64_t>(count) * m_metrics.lineHeight <= kPageHeight;
}

std::int32_t BookText::Width(const std::string& text, std::size_t count) const {
    std::int32_t sum = 0;
    for (std::size_t i = 0; i < count && i < text.size(); ++i)
        sum += m_metrics.charWidth ? m_metrics.charWidth(static_cast<std::uint8_t>(text[i])) : 0;
    return sum;
}

std::int32_t BookText::BreakOf(const std::string& line) const {
    // The width rule: break after the last word that fits, else before the character that
    // does not fit.
    std::int32_t sum = 0, candidate = -1, cut = -1;
    for (std::size_t i = 0; i < line.size(); ++i) {
        // The candidate is the character before the space, so the space stays out of the kept
        // part: in "ab cd" the space at 2 gives candidate 1. A space at index 0 or 1 is no break.
        // It is noted before its own width is added, so a space that itself overflows still
        // counts.
        if (line[i] == ' ' && i > 1) candidate = static_cast<std::int32_t>(i) - 1;
        sum += m_metrics.charWidth ? m_metrics.charWidth(static_cast<std::uint8_t>(line[i])) : 0;
        if (sum > kPageWidth) {
            // Without a candidate the word is split before glyph i. With glyphs of 10 pixels and
            // no space, the 16th brings the sum to 160, i is 15 and cut is 14, which keeps 15
            // characters.
            cut = candidate >= 0 ? candidate : static_cast<std::int32_t>(i) - 1;
            // A glyph wider than the page still moves on alone.
            cut = std::max(cut, 0);
            break;
        }
    }
    // Narrow glyphs (or bytes measured as nothing) may fit more than a line holds: the line
    // breaks at its last word within 79 characters, else at 79.
    if (cut + 1 > static_cast<std::int32_t>(kMaxLine) || (cut < 0 && line.size() > kMaxLine)) {
        cut = static_cast<std::int32_t>(kMaxLine) - 1;
        // The search starts at index 79 so that a space right after the 79th character keeps all
        // 79. The line has at least 80 bytes in this branch, which keeps that index in range.
        for (std::size_t i = kMaxLine; i > 1; --i)
            if (line[i] == ' ') {
                cut = static_cast<std::int32_t>(i) - 1;
                break;
            }
    }
    return cut;
}

// Each pass breaks one line and puts the overflow in front of the next one, then checks that line
// in turn, across pages if need be. It ends at the first line that fits. The page is marked dirty
// before any test, so callers may rely on Wrap for that even when nothing breaks.
void BookText::Wrap(std::uint16_t p, std::size_t i) {
    while (BookPage* page = Page(p)) {
        page->dirty = true;
        if (i >= page->lines.size()) return;
        std::string& line = page->lines[i];
        const std::int32_t cut = BreakOf(line);
        if (cut < 0) return;
        const std::size_t keep = static_cast<std::size_t>(cut) + 1;
        std::size_t from = keep;
        // One space at the break is swallowed, so the overflow starts with its word. Further
        // spaces stay.
        if (from < line.size() && line[from] == ' ') ++from;
        std::string rest = line.substr(std::min(from, line.size()));
        line.erase(std::min(keep, line.size()));
        // A caret exactly at the break stays at the end of the upper line; only one beyond it
        // follows the text down. With keep 10 and the space at 10, from is 11, and a caret at
        // column 12 lands in column 1 below.
        const bool caretMoves = caretPage == p && caretLine == static_cast<std::int32_t>(i) &&
                                caretColumn > static_cast<std::int32_t>(keep);
        const std::int32_t movedColumn =
            std::max<std::int32_t>(0, caretColumn - static_cast<std::int32_t>(from));
        const bool last = i + 1 == page->lines.size();
        if (last && Full(*page)) {
            // p + 1 is computed as an int, so the test cannot wrap round to page 0 at the highest
            // page number.
            if (!Exists(p + 1)) {
                // The end of the book: what does not fit is dropped.
                if (caretMoves) caretColumn = static_cast<std::int32_t>(line.size());
                return;
            }
            BookPage& next = *Page(static_cast<std::uint16_t>(p + 1));
            next.dirty = true;
            if (next.lines.empty()) next.lines.emplace_back();
            next.lines[0] = rest + next.lines[0];
            if (caretMoves) {
                caretPage = static_cast<std::uint16_t>(p + 1);
                caretLine = 0;
                caretColumn = movedColumn;
            }
            ++p;
            i = 0;
            continue;
        }
        // Growing the vector can move its strings, so the reference taken above must not be used
        // after this point; the next pass fetches it again.
        if (last) page->lines.emplace_back();
        page->lines[i + 1] = rest + page->lines[i + 1];
        if (caretMoves) {
            caretLine = static_cast<std::int32_t>(i) + 1;
            caretColumn = movedColumn;
        }
        ++i;
    }
}

// Hands the last line of an overfull page to the top of the next, and repeats there until a page
// fits. One line moves per page, which matches the one line too many that Enter leaves. On the
// last page of the book the line is dropped.
void BookText::PushDown(std::uint16_t p) {
    while (BookPage* page = Page(p)) {
        page->dirty = true;
        if (Fits(page->lines.size())) return;
        std::string last = std::move(page->lines.back());
        page->lines.pop_back();
        // Tested after the pop: a caret line equal to the new count was on the line just removed.
        const bool caretMoves = caretPage == p && caretLine >= static_cast<std::int32_t>(page->lines.size());
        BookPage* next = Page(static_cast<std::uint16_t>(p + 1));
        if (next == nullptr) {
            if (caretMoves) caretLine = static_cast<std::int32_t>(page->lines.size()) - 1;
            return;
        }
        next->lines.insert(next->lines.begin(), std::move(last));
        if (caretPage == p + 1) ++caretLine;
        if (caretMoves) {
            caretPage = static_cast<std::uint16_t>(p + 1);
            caretLine = 0;
        }
        ++p;
    }
}

// Removes a line and, if the page was full, fills the gap with the first line of the next page.
// That line is copied up, then erased by the next pass, which repeats the step for the page after.
// A page that had room ends the chain, so short pages stay short. The caret is adjusted only on
// the following pages; callers place it on the page they started from.
void BookText::RemoveLine(std::uint16_t p, std::size_t i) {
    while (BookPage* page = Page(p)) {
        page->dirty = true;
        if (i >= page->lines.size()) return;
        // Must be read before the erase, since the page has a free line afterwards.
        const bool wasFull = Full(*page);
        page->lines.erase(page->lines.begin() + static_cast<std::ptrdiff_t>(i));
        BookPage* next = Page(static_cast<std::uint16_t>(p + 1));
        if (!wasFull || next == nullptr || next->lines.empty()) return;
        page->lines.push_back(next->lines.front());
        if (caretPage == p + 1 && caretLine == 0) {
            caretPage = p;
            caretLine = static_cast<std::int32_t>(page->lines.size()) - 1;
        } else if (caretPage == p + 1 && caretLine > 0) {
            --caretLine;
        }
        ++p;
        i = 0;
    }
}

// Both pages and both lines must exist: nothing is checked here, and Backspace adds empty lines
// first where needed. The two pages may be the same one.
void BookText::Join(std::uint16_t to, std::size_t above, std::uint16_t from, std::size_t line) {
    BookPage& target = *Page(to);
    BookPage& source = *Page(from);
    const std::size_t joinPoint = target.lines[above].size();
    // The joined text is built apart and cut to a line; what does not fit stays below.
    std::string joined = target.lines[above] + source.lines[line];
    target.dirty = source.dirty = true;
    // If the joined text fits, the lower line disappears. If not, it is split again by the usual
    // rule, so a word that no longer fits goes down whole.
    const std::int32_t cut = BreakOf(joined);
    if (cut >= 0) {
        const std::size_t keep = static_cast<std::size_t>(cut) + 1;
        std::size_t rest = keep;
        if (rest < joined.size() && joined[rest] == ' ') ++rest;
        source.lines[line] = joined.substr(std::min(rest, joined.size()));
        target.lines[above] = joined.substr(0, keep);
    } else {
        target.lines[above] = std::move(joined);
        caretPage = from;
        RemoveLine(from, line);
    }
    caretPage = to;
    caretLine = static_cast<std::int32_t>(above);
    // The column is where the two texts met. When the break falls before that point, the upper
    // line is shorter than this, and the ClampCaret at the end of HandleKey brings the caret back
    // to its end.
    caretColumn = static_cast<std::int32_t>(joinPoint);
}

void BookText::InsertChar(char c) {
    BookPage* page = Page(caretPage);
    if (page == nullptr) return;
    if (caretLine >= static_cast<std::int32_t>(page->lines.size())) {
        // A caret one past the last line starts a new line, but only while the page has height for
        // it; otherwise the character is ignored.
        if (!Fits(page->lines.size() + 1)) return;
        page->lines.emplace_back();
        caretLine = static_cast<std::int32_t>(page->lines.size()) - 1;
    }
    std::string& line = page->lines[static_cast<std::size_t>(caretLine)];
    // A line keeps room for its terminator: the 80th byte never comes.
    if (line.size() >= kMaxLine) return;
    caretColumn = std::clamp<std::int32_t>(caretColumn, 0, static_cast<std::int32_t>(line.size()));
    line.insert(line.begin() + caretColumn, c);
    ++caretColumn;
    // Wrap marks the page dirty and carries the caret along when the word being typed moves down.
    Wrap(caretPage, static_cast<std::size_t>(caretLine));
}

void BookText::Enter() {
    BookPage* page = Page(caretPage);
    if (page == nullptr) return;
    if (caretLine >= static_cast<std::int32_t>(page->lines.size())) {
        page->lines.emplace_back();
        caretLine = static_cast<std::int32_t>(page->lines.size()) - 1;
    }
    std::string& line = page->lines[static_cast<std::size_t>(caretLine)];
    const std::size_t column = std::min(static_cast<std::size_t>(std::max(caretColumn, 0)), line.size());
    std::string tail = line.substr(column);
    line.erase(column);
    page->lines.insert(page->lines.begin() + caretLine + 1, std::move(tail));
    // PushDown may carry the caret off with its line, so page and line are kept here and the caret
    // is set afresh afterwards.
    const std::uint16_t from = caretPage;
    const std::int32_t newLine = caretLine + 1;
    PushDown(caretPage);
    caretPage = from;
    caretColumn = 0;
    if (Fits(static_cast<std::size_t>(newLine) + 1)) {
        caretLine = newLine;
    } else if (Exists(from + 1)) {
        caretPage = static_cast<std::uint16_t>(from + 1);
        caretLine = 0;
    } else {
        caretLine = newLine - 1;
    }
}

void BookText::Backspace() {
    BookPage* page = Page(caretPage);
    if (page == nullptr) return;
    const auto lines = static_cast<std::int32_t>(page->lines.size());
    if (caretColumn > 0 && caretLine < lines) {
        std::string& line = page->lines[static_cast<std::size_t>(caretLine)];
        line.erase(static_cast<std::size_t>(caretColumn) - 1, 1);
        --caretColumn;
        // A page whose only line becomes empty goes back to having no lines, the same state as a
        // page never written.
        if (page->lines.size() == 1 && page->lines[0].empty()) page->lines.clear();
        page->dirty = true;
        return;
    }
    if (caretLine > 0) {
        if (caretLine >= lines) {
            // One past the last line holds nothing to join: the caret goes to the end above.
            caretLine = lines - 1;
            // HandleKey clamps the caret first, so a line above 0 means the page has at least one
            // line and back() is valid.
            caretColumn = static_cast<std::int32_t>(page->lines.back().size());
            return;
        }
        Join(caretPage, static_cast<std::size_t>(caretLine) - 1, caretPage,
             static_cast<std::size_t>(caretLine));
        return;
    }
    // Line 0: nothing before the first page.
    if (caretPage <= 1) return;
    const std::uint16_t previous = static_cast<std::uint16_t>(caretPage - 1);
    BookPage& before = *Page(previous);
    // Here the caret is at the start of a page. When the page before has no lines and this line is
    // empty too, there is nothing to join: the empty line goes and the caret moves back.
    const bool lineEmpty = page->lines.empty() || page->lines[0].empty();
    if (before.lines.empty()) {
        if (lineEmpty) {
            if (!page->lines.empty()) RemoveLine(caretPage, 0);
            caretPage = previous;
            caretLine = 0;
            caretColumn = 0;
            return;
        }
        before.lines.emplace_back();
    }
    // Join needs a real source line, so an empty page gets one; when the join fits, Join removes
    // it again.
    if (page->lines.empty()) page->lines.emplace_back();
    Join(previous, before.lines.size() - 1, caretPage, 0);
}

void BookText::Up() {
    if (caretLine > 0) {
        --caretLine;
        return;
    }
    // From line 0 of a right page to its left page; the cover's left side has none.
    if (caretPage % 2 == 1 && Exists(caretPage - 1)) {
        const BookPage& left = *Page(static_cast<std::uint16_t>(caretPage - 1));
        caretPage = static_cast<std::uint16_t>(caretPage - 1);
        caretLine = left.lineCount();
        if (!Fits(static_cast<std::size_t>(caretLine) + 1)) caretLine = std::max(0, caretLine - 1);
    }
}

void BookText::Down() {
    const BookPage& page = *Page(caretPage);
    const std::int32_t below = caretLine + 1;
    // Down may reach the free line after the text, but not beyond it or below the page's height.
    // From there a left (even) page leads to the right page, and a right page holds the caret.
    const bool canStep = caretLine < page.lineCount() && Fits(static_cast<std::size_t>(below) + 1);
    if (canStep) {
        caretLine = below;
        return;
    }
    if (caretPage % 2 == 0 && Exists(caretPage + 1)) {
        caretPage = static_cast<std::uint16_t>(caretPage + 1);
        caretLine = 0;
    }
}

// Keeps the rule the editing methods rely on: the caret is on an existing line, or one past the
// last while another line would fit. A caret outside the book becomes page 0, which takes no keys.
void BookText::ClampCaret() {
    BookPage* page = Page(caretPage);
    if (page == nullptr) {
        caretPage = 0;
        caretLine = caretColumn = 0;
        return;
    }
    std::int32_t most = page->lineCount();
    if (!Fits(static_cast<std::size_t>(most) + 1)) most = std::max(0, most - 1);
    caretLine = std::clamp(caretLine, 0, most);
    const std::int32_t length =
        caretLine < page->lineCount()
            ? static_cast<std::int32_t>(page->lines[static_cast<std::size_t>(caretLine)].size())
            : 0;
    caretColumn = std::clamp(caretColumn, 0, length);
}

void BookText::PlaceCaret(std::uint16_t n, std::int32_t x, std::int32_t y) {
    BookPage* page = Page(n);
    if (page == nullptr) return;
    caretPage = n;
    std::int32_t line = std::max(0, y) / m_metrics.lineHeight;
    std::int32_t most = page->lineCount();
    if (most == 1 && page->lines[0].empty()) most = 0;
    line = std::min(line, most);
    if ((line + 1) * m_metrics.lineHeight > kPageHeight) line = std::max(0, line - 1);
    caretLine = line;
    caretColumn = 0;
    if (line < page->lineCount()) {
        const std::string& text = page->lines[static_cast<std::size_t>(line)];
        std::int32_t left = x;
        for (const char c : text) {
            const std::int32_t w =
                m_metrics.charWidth ? m_metrics.charWidth(static_cast<std::uint8_t>(c)) : 0;
            // Stops before the glyph that was hit: with 8-pixel glyphs, x 20 passes two and leaves
            // 4, so the column is 2. A point right of the text passes them all and gives the
            // line's end.
            if (w >= left) break;
            left -= w;
            ++caretColumn;
        }
    }
    ClampCaret();
}

void BookText::HandleKey(std::int32_t key) {
    BookPage* page = Page(caretPage);
    if (page == nullptr) {
        ClampCaret();
        return;
    }
    // Clamped before the key as well as after it, because the caret fields are public and the
    // handlers index lines with them.
    ClampCaret();
    // Looks the page up again at each call, since the caret may have changed line by then.
    auto length = [this]() -> std::int32_t {
        const BookPage& p = *Page(caretPage);
        return caretLine < p.lineCount()
                   ? static_cast<std::int32_t>(p.lines[static_cast<std::size_t>(caretLine)].size())
                   : 0;
    };
    using namespace bookkeys;
    switch (key) {
        case kEnter:
            Enter();
            break;
        case kBackspace:
            Backspace();
            break;
        case kDelete:
            // Delete is a step right and a Backspace: in "abc" with the caret at 1, Right goes to
            // 2 and Backspace takes the b. At the end of a line with another below, Right goes to
            // its start and Backspace joins the two.
            HandleKey(kRight);
            HandleKey(kBackspace);
            break;
        case kLeft:
            if (caretColumn > 0) {
                --caretColumn;
            } else if (caretLine > 0) {
                --caretLine;
                caretColumn = length();
            }
            break;
        case kRight:
            if (caretColumn < length()) {
                ++caretColumn;
            } else if (caretLine + 1 < page->lineCount() && Fits(static_cast<std::size_t>(caretLine) + 2)) {
                ++caretLine;
                caretColumn = 0;
            }
            break;
        case kUp:
            Up();
            break;
        case kDown:
            Down();
            break;
        case kHome:
            caretColumn = 0;
            break;
        case kEnd:
            caretColumn = length();
            break;
        case kPageUp:
            if (caretLine != 0) {
                caretLine = 0;
            } else if (caretPage > 1) {
                // Not on the cover spread: back one page (a left page reaches the previous spread).
                caretPage = static_cast<std::uint16_t>(caretPage - 1);
            }
            break;
        case kPageDown: {
            // An empty page gives 0 here, so a caret on it goes straight on to the next page.
            const std::int32_t last = std::max(0, page->lineCount() - 1);
            if (caretLine != last) {
                caretLine = last;
            } else if (Exists(caretPage + 1)) {
                caretPage = static_cast<std::uint16_t>(caretPage + 1);
                caretLine = std::min(caretLine, std::max(0, Page(caretPage)->lineCount() - 1));
            }
            break;
        }
        default:
            // The special keys lie above 255 and so never reach the text as characters. Without a
            // validChar function every remaining code is accepted.
            if (key > 0 && key < 256 && key != '\r' && key != '\n' &&
                (!m_metrics.validChar || m_metrics.validChar(key)))
                InsertChar(static_cast<char>(key));
            break;
    }
    // Moves such as Up, Down and the page keys leave the column alone; it is cut here to the
    // length of the line reached.
    ClampCaret();
}
