// HTMLDocument: wide text in the small HTML subset of server windows, chat and help texts,
// parsed into styled runs and links, laid out in 18-pixel lines with word wrap, alignment and
// indentation, drawn with selection and caret, and asked which link or character lies at a point.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shared/base/render/SpanTarget.h"

// Document flags (the HTML box passes its own flags through).
constexpr std::uint32_t kHtmlNoLineFeeds = 0x1;  // also no word wrap
constexpr std::uint32_t kHtmlReadOnly = 0x2;     // no caret, no character lookup
constexpr std::uint32_t kHtmlNoWrap = 0x8;
constexpr std::uint32_t kHtmlDots = 0x10;     // a line that does not fit ends in "..."; no wrap
constexpr std::uint32_t kHtmlPlain = 0x20;    // no tags, no header
constexpr std::uint32_t kHtmlNoLinks = 0x40;  // no links, no header
constexpr std::uint32_t kHtmlShrink = 0x100;  // each run's font shrinks until its words fit
constexpr std::uint32_t kHtmlFirstRunOnly = 0x400;
constexpr std::uint32_t kHtmlAllBold = 0x800;
constexpr std::uint32_t kHtmlAllItalic = 0x1000;

constexpr std::size_t kHtmlMaxRuns = 2000;
constexpr std::size_t kHtmlMaxLinks = 500;
constexpr std::size_t kHtmlMaxLinkRects = 50;
constexpr std::size_t kHtmlVisitedRing = 500;
constexpr std::size_t kHtmlMaxName = 256;  // title, NAME and HREF
constexpr std::int32_t kHtmlLineHeight = 18;
constexpr std::uint32_t kHtmlStyleLink = 0x10000;
constexpr std::uint16_t kHtmlQuoteColour = 0x01E0;
constexpr std::int32_t kHtmlQuoteIndent = 20;

struct HtmlRun {
    std::u16string text;
    std::int32_t colour = -1;  // -1: the document's text colour
    std::uint32_t style = 0;
    std::int32_t link = -1;
    std::int32_t indent = 0;
};

struct HtmlLink {
    std::u16string name;
    std::u16string target;
    bool internal = false;
    bool visited = false;
    std::int32_t firstY = -1;  // document y of its first drawn run, -1 before drawing
    std::vector<ClipRect> rects;
};

class HTMLDocument {
public:
    HTMLDocument(std::u16string_view text, std::uint32_t flags, std::uint16_t textColour);

    // Draws into a buffer of `height` rows `pitch` pixels apart (and wide), inside `clip` (null:
    // the whole buffer), scrolled up by `scrollY`; answers the document's height in pixels.
    std::int32_t Render(std::span<std::uint16_t> buffer, std::int32_t pitch, std::int32_t height,
                        const ClipRect* clip, std::int32_t scrollY, std::int32_t caret,
                        std::int32_t selectionEnd, bool fill);
    // The link drawn at (x, y): -1 for none, an empty target or an unknown anchor; the internal
    // flag (0 or 1) with its target in `target`; the anchor's first y for a "#name" target.
    std::int32_t LinkAt(std::int32_t x, std::int32_t y, std::u16string& target);
    // Index in the first run's text of the character at a point, or -1.
    std::int32_t CharIndexAt(std::int32_t x, std::int32_t y, const ClipRect* textRect, std::int32_t scrollY);
    // Where the character `index` of the first run's text is drawn.
    bool CaretPos(std::int32_t index, std::int32_t& x, std::int32_t& y, const ClipRect* textRect,
                  std::int32_t scrollY);

    std::uint32_t Flags() const { return m_flags; }
    // The compose window hides and shows its quoted blocks (kHtmlFirstRunOnly) in place.
    void SetFlags(std::uint32_t flags) { m_flags = flags; }
    const std::u16string& Title() const { return m_title; }
    const std::vector<HtmlRun>& Runs() const { return m_runs; }
    std::vector<HtmlRun>& Runs() { return m_runs; }
    const std::vector<HtmlLink>& Links() const { return m_links; }

    std::int32_t m_topMargin = 0, m_rightMargin = 0, m_bottomMargin = 0, m_leftMargin = 0;
    std::uint16_t m_textColour = 0;
    std::uint16_t m_backgroundColour = 0;
    std::uint16_t m_linkColour = 0x001F;
    std::uint16_t m_visitedColour = 0x7C00;

private:
    friend class HtmlLayout;
    void ReadHeader(std::u16string& text);
    void ReadTags(std::u16string& text);
    void AddRun(std::u16string_view text, std::uint32_t style, std::int32_t colour, std::int32_t link,
                std::int32_t indent, bool keepEmpty);

    std::uint32_t m_flags = 0;
    std::u16string m_title = u"VELMOR ONLINE";
    std::vector<HtmlRun> m_runs;
    std::vector<HtmlLink> m_links;
};

// The targets of the last 500 links followed, shared by every document.
bool IsVisitedLink(std::u16string_view target);
void AddVisitedLink(std::u16string_view target);
void ForgetVisitedLinks();
