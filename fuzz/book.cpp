// Fuzz target: the book's page editor. The input is a book (page count, glyph width) and then
// a stream of steps: a page as the book pages packet gives it (page number, lines that may be
// long, many or hostile), a key, or a press that places the caret. After every step each line
// stays under 80 bytes, each page holds at most 20 lines and the caret stays in range.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/ByteReader.h"
#include "shared/base/gumps/BookText.h"

namespace {
constexpr std::int32_t kKeys[] = {bookkeys::kEnter, bookkeys::kBackspace, bookkeys::kDelete,  bookkeys::kLeft,
                                  bookkeys::kRight, bookkeys::kUp,        bookkeys::kDown,    bookkeys::kHome,
                                  bookkeys::kEnd,   bookkeys::kPageUp,    bookkeys::kPageDown};
// The editor's work per step is bounded by the pages the input filled; steps are bounded here.
constexpr std::size_t kMaxSteps = 4096;

void Check(const BookText& book) {
    for (std::uint32_t n = 1; n <= book.PageCount(); ++n) {
        const BookPage* page = book.FindPage(static_cast<std::uint16_t>(n));
        if (page == nullptr) continue;
        if (page->lines.size() > BookPage::kLines) std::abort();
        for (const std::string& line : page->lines)
            if (line.size() > BookPage::kLineLength) std::abort();
    }
    if (book.caretPage == 0) return;
    if (book.caretPage > book.PageCount()) std::abort();
    const BookPage* page = book.FindPage(book.caretPage);
    // A page not made yet is empty.
    if (page == nullptr) {
        if (book.caretLine != 0 || book.caretColumn != 0) std::abort();
        return;
    }
    if (book.caretLine < 0 || book.caretLine > page->lineCount() || book.caretLine >= 20) std::abort();
    const std::size_t length =
        book.caretLine < page->lineCount() ? page->lines[static_cast<std::size_t>(book.caretLine)].size() : 0;
    if (book.caretColumn < 0 || static_cast<std::size_t>(book.caretColumn) > length) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    velmor::ByteReader in(std::span<const std::uint8_t>(data, size));
    const auto pages = in.readU16BE();
    const auto glyph = in.readU8();
    const auto height = in.readU8();
    if (!pages.ok() || !glyph.ok() || !height.ok()) return 0;
    BookMetrics metrics;
    const std::int32_t width = *glyph % 12;
    metrics.charWidth = [width](std::uint8_t c) { return c >= 128 ? 0 : width + (c % 3); };
    metrics.validChar = [](std::int32_t c) { return c >= 32 && c != 127; };
    metrics.lineHeight = 4 + *height % 20;
    BookText book(*pages, metrics);
    book.caretPage = *pages > 0 ? 1 : 0;
    for (std::size_t step = 0; step < kMaxSteps && !in.atEnd(); ++step) {
        const std::uint8_t op = *in.readU8();
        if (op < 0x40) {
            // A page: number, line count, then zero-terminated lines.
            const auto page = in.readU16BE();
            const auto count = in.readU8();
            if (!page.ok() || !count.ok()) break;
            std::vector<std::string> lines;
            for (std::uint8_t l = 0; l < *count && !in.atEnd(); ++l) {
                std::string line;
                while (!in.atEnd()) {
                    const std::uint8_t c = *in.readU8();
                    if (c == 0) break;
                    line.push_back(static_cast<char>(c));
                }
                lines.push_back(std::move(line));
            }
            book.SetPage(*page, lines);
        } else if (op < 0x50) {
            const auto page = in.readU16BE();
            const auto x = in.readU8();
            const auto y = in.readU8();
            if (!page.ok() || !x.ok() || !y.ok()) break;
            book.PlaceCaret(*page, *x, *y);
        } else if (op < 0x80) {
            book.HandleKey(kKeys[op % std::size(kKeys)]);
        } else {
            book.HandleKey(op - 0x60);  // characters 32..159
        }
        Check(book);
    }
    return 0;
}
