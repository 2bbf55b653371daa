// HTMLDocument: the header and tag passes, the line layout shared by drawing and the lookups,
// and the visited-link ring.
#include "shared/base/ui/HTMLDocument.h"

#include <algorithm>
#include <array>
#include <limits>

#include "shared/base/foundation/UnicodeFunctions.h"
#include "shared/base/render/HtmlColor.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/resources/ConfigSettings.h"

namespace {

constexpr std::size_t kNpos = std::u16string::npos;
// Margins beyond any buffer; drawing clamps them to the text area as well.
constexpr std::int32_t kMaxMargin = 0x7FFF;
// The upper bound given to ScanColour for the margin words, so that no number is refused there;
// ReadHeader cuts the result to kMaxMargin afterwards.
constexpr std::int32_t kAnyValue = std::numeric_limits<std::int32_t>::max();

// Folds a to z only. Other characters come back unchanged, so accented letters match only
// themselves in the case-blind comparisons.
char16_t FoldAscii(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

bool IsAlnum(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// True when `text` holds `word` at `at`, letters compared without case.
bool StartsNoCase(std::u16string_view text, std::size_t at, std::u16string_view word) {
    // The first test must come first: the sizes are unsigned, and with `at` past the end the
    // subtraction would wrap to a huge number and let the loop read outside the text.
    if (at > text.size() || text.size() - at < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (FoldAscii(text[at + i]) != FoldAscii(word[i])) return false;
    return true;
}

// Two empty texts count as equal, which is why IsVisitedLink turns an empty target away before it
// compares.
bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && StartsNoCase(a, 0, b);
}

std::size_t FindNoCase(std::u16string_view text, std::u16string_view word, std::size_t from = 0) {
    // The bound is written as a sum, so a text shorter than the word, or a `from` past the end,
    // gives kNpos without a subtraction that could wrap.
    for (std::size_t at = from; at + word.size() <= text.size(); ++at)
        if (StartsNoCase(text, at, word)) return at;
    return kNpos;
}

// The colour of an attribute's value in a terminated copy of the attributes, its scan starting
// at `from`: past '=', quotes and blanks, then character by character through the value until a
// colour name or a colour value within 0..maxValue is read there. A number out of range is
// skipped whole (its tail is no smaller colour), and the scan ends with the value, so it never
// takes the next attribute's. -1 when there is none.
std::int32_t ScanColour(const std::u16string& attrs, std::size_t from, bool valuesOnly,
                        std::int32_t maxValue) {
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    std::size_t q = from;
    // Quotes are skipped only in front of the value. Once the value has begun, a blank ends the
    // scan, inside quotes too.
    while (q < attrs.size() && (blank(attrs[q]) || attrs[q] == u'=' || attrs[q] == u'"' || attrs[q] == u'\''))
        ++q;
    for (; q < attrs.size() && !blank(attrs[q]); ++q) {
        if (!valuesOnly) {
            const std::int32_t named = ColorFromHtmlName(attrs.c_str() + q);
            if (named >= 0 && named <= maxValue) return named;
        }
        // Tried at each character of the value in turn, so leading characters that neither reader
        // accepts are stepped over until a readable colour begins.
        const std::int32_t value = ColorFromHtmlValue(attrs.c_str() + q);
        if (value >= 0 && value <= maxValue) return value;
        // Stops on the last digit and leaves the final step to the loop. With a maxValue of 32767
        // and a value read as 40000, going on one character at a time would offer 0000 next and
        // take it as a colour.
        if (value >= 0)
            while (q + 1 < attrs.size() && attrs[q + 1] >= u'0' && attrs[q + 1] <= u'9') ++q;
    }
    return -1;
}

// The text between the next pair of double quotes from `from`, a backslash taking the next
// character as it is, at most kHtmlMaxName characters; `end` moves past the closing quote.
std::u16string QuotedValue(std::u16string_view attrs, std::size_t from, std::size_t& end) {
    std::u16string value;
    std::size_t q = attrs.find(u'"', from);
    if (q == kNpos) {
        // Without an opening quote nothing is left to scan, so `end` goes to the end of the
        // attributes and the caller's loop finishes.
        end = attrs.size();
        return value;
    }
    for (++q; q < attrs.size() && attrs[q] != u'"'; ++q) {
        // The character after the backslash is taken even when it is a quote, so a\"b between
        // quotes gives a"b. A backslash as the last character ends the value.
        if (attrs[q] == u'\\') {
            if (++q >= attrs.size()) break;
        }
        // Characters over the limit are dropped but still scanned, so that `end` lands behind the
        // real closing quote and not in the middle of the value.
        if (value.size() < kHtmlMaxName) value.push_back(attrs[q]);
    }
    end = std::min(q + 1, attrs.size());
    return value;
}

// H1 to H5 must stay consecutive and in this order: ReadTags turns their distance from H1 into a
// bit shift.
enum class Tag {
    Unknown,
    BaseFont,
    Strong,
    Center,
    Small,
    Big,
    Div,
    Bq,
    Br,
    Em,
    H1,
    H2,
    H3,
    H4,
    H5,
    H6,
    B,
    I,
    U,
    P,
    A
};

// A row of the table below. A word that begins with another one has to stand before it: BASEFONT,
// BIG, BQ and BR come ahead of B, or B would take them all.
struct TagWord {
    std::u16string_view word;
    Tag tag;
};
// Matched as prefixes in this order, so that any other word beginning with B, I, U, P or A is
// read as that tag (IMG as I, BLINK as B).
constexpr std::array<TagWord, 20> kTags{{{u"BASEFONT", Tag::BaseFont},
                                         {u"STRONG", Tag::Strong},
                                         {u"CENTER", Tag::Center},
                                         {u"SMALL", Tag::Small},
                                         {u"BIG", Tag::Big},
                                         {u"DIV", Tag::Div},
                                         {u"BQ", Tag::Bq},
                                         {u"BR", Tag::Br},
                                         {u"EM", Tag::Em},
                                         {u"H1", Tag::H1},
                                         {u"H2", Tag::H2},
                                         {u"H3", Tag::H3},
                                         {u"H4", Tag::H4},
                                         {u"H5", Tag::H5},
                                         {u"H6", Tag::H6},
                                         {u"B", Tag::B},
                                         {u"I", Tag::I},
                                         {u"U", Tag::U},
                                         {u"P", Tag::P},
                                         {u"A", Tag::A}}};

// The first matching row wins. The answer points into the static table, so it and its word stay
// valid for as long as the tag pass needs them; null means that no word fits, also when `at` is
// the end of the text.
const TagWord* MatchTag(std::u16string_view text, std::size_t at) {
    for (const TagWord& entry : kTags)
        if (StartsNoCase(text, at, entry.word)) return &entry;
    return nullptr;
}

// One open element of the tag pass: what its text looks like and the word that closes it.
struct Level {
    // Style bits, inherited from the enclosing element and then changed by the element's own tag.
    std::uint32_t style = 0;
    // -1 means no colour of its own: Render then uses the document's text colour.
    std::int32_t colour = -1;
    // Index into m_links, -1 outside a link. Elements inside an anchor inherit it, so their text
    // belongs to the same link.
    std::int32_t link = -1;
    std::int32_t indent = 0;
    // The table word that opened the element. It is empty for the bottom level, which is never
    // closed.
    std::u16string_view closer;
};

// Replaces the alignment and leaves the other bits alone: 0x8000 centres, 0x4000 aligns right and
// 0 goes back to the left. Both bits are cleared first, so an inner alignment overrides the outer
// one instead of mixing with it.
std::uint32_t Align(std::uint32_t style, std::uint32_t bits) {
    return (style & ~std::uint32_t{0xC000}) | bits;
}

// Remembered targets, with `next` as the slot to be written. Slots not used yet hold empty
// strings.
struct VisitedRing {
    std::array<std::u16string, kHtmlVisitedRing> targets;
    std::size_t next = 0;
};
// One ring for the whole program, so a link followed in one document is drawn as visited in the
// others too.
VisitedRing g_visited;

bool UsesFullMask() {
    return Config().use565;
}

std::uint16_t Inverted(std::uint16_t p) {
    // Black becomes 1 and not all ones. Other pixels get their bits flipped, in 16 or 15 bits
    // depending on the configuration: with 15 bits 0x001F becomes 0x7FE0.
    if (p == 0) return 1;
    return static_cast<std::uint16_t>(UsesFullMask() ? ~p : (~p & 0x7FFF));
}

}  // namespace

bool IsVisitedLink(std::u16string_view target) {
    // Unused slots of the ring are empty and would compare equal to an empty target.
    if (target.empty()) return false;
    for (const std::u16string& seen : g_visited.targets)
        if (EqualNoCase(seen, target)) return true;
    return false;
}

// Writes without looking for the target first, so a repeated one takes another slot. Once the ring
// is full, each new target replaces the oldest.
void AddVisitedLink(std::u16string_view target) {
    g_visited.targets[g_visited.next] = std::u16string(target);
    g_visited.next = (g_visited.next + 1) % kHtmlVisitedRing;
}

// Clears the ring and its position. The `visited` flag that LinkAt sets on a link of a living
// document is separate and stays, so such a link keeps its visited colour.
void ForgetVisitedLinks() {
    g_visited = VisitedRing{};
}

// The header pass goes first because it cuts the text down to the body and may replace the text
// colour given here; the tag pass then sees only what is left. Plain text goes into one run with
// its tags unread, and kHtmlNoLinks leaves the header unread while the tags still count.
HTMLDocument::HTMLDocument(std::u16string_view source, std::uint32_t flags, std::uint16_t textColour)
    : m_textColour(textColour), m_flags(flags) {
    std::u16string text(source);
    if ((flags & (kHtmlPlain | kHtmlNoLinks)) == 0) ReadHeader(text);
    if ((flags & kHtmlPlain) != 0)
        AddRun(text, 0, -1, -1, 0, true);
    else
        ReadTags(text);
    // The editor works on the first run, so even an empty text has one.
    if (m_runs.empty()) AddRun(u"", 0, -1, -1, 0, true);
}

void HTMLDocument::AddRun(std::u16string_view text, std::uint32_t style, std::int32_t colour,
                          std::int32_t link, std::int32_t indent, bool keepEmpty) {
    // Text beyond the run limit is dropped silently. This also holds for runs asked for with
    // keepEmpty.
    if (m_runs.size() >= kHtmlMaxRuns) return;
    if (text.empty() && !keepEmpty) return;
    if ((m_flags & kHtmlAllBold) != 0) style |= 0x10;
    if ((m_flags & kHtmlAllItalic) != 0) style |= 0x8;
    m_runs.push_back(HtmlRun{std::u16string(text), colour, style, link, indent});
}

// TITLE and BODY. The BODY tag's attributes set the colours and margins, the text after its
// '>' becomes the whole text, and "</BODY" ends it.
void HTMLDocument::ReadHeader(std::u16string& text) {
    // While this is set, a '<' is ordinary text. It flips at every double quote that no backslash
    // precedes.
    bool quoted = false;
    std::size_t titleStart = kNpos;
    std::size_t i = 0;
    while (i < text.size()) {
        const char16_t c = text[i];
        if (c == u'\\') {
            // Steps over the escaped character, so an escaped '<' opens no tag and an escaped
            // quote does not flip `quoted`. The step may pass the end of the text, which the loop
            // condition handles.
            i += 2;
            continue;
        }
        if (c == u'"') quoted = !quoted;
        if (quoted || c != u'<') {
            ++i;
            continue;
        }
        if (StartsNoCase(text, i, u"<TITLE")) {
            const std::size_t gt = text.find(u'>', i);
            if (gt == kNpos) return;
            titleStart = gt + 1;
            i = gt + 1;
        } else if (StartsNoCase(text, i, u"</TITLE")) {
            // A title is kept only when its opening tag was seen, and is cut to kHtmlMaxName
            // characters. Resetting titleStart afterwards keeps a stray second closing tag from
            // replacing it.
            if (titleStart != kNpos && i >= titleStart)
                m_title = text.substr(titleStart, std::min(i - titleStart, kHtmlMaxName));
            titleStart = kNpos;
            ++i;
        } else if (StartsNoCase(text, i, u"<BODY")) {
            const std::size_t gt = text.find(u'>', i);
            // A BODY tag without '>' takes the whole rest as attributes. They are still read, and
            // the text is then emptied below.
            const std::size_t end = gt == kNpos ? text.size() : gt;
            // A terminated copy: the colour readers then stop at the tag's end.
            const std::u16string attrs = text.substr(i + 5, end - (i + 5));
            struct Attribute {
                std::u16string_view word;
                bool valuesOnly;
                std::int32_t maxValue;
            };
            // The four colours must fit 15 bits. The margins read numbers only, so that a colour
            // name is never taken as a width.
            static constexpr std::array<Attribute, 8> kWords{{{u"VLINK", false, 0x7FFF},
                                                              {u"LINK", false, 0x7FFF},
                                                              {u"TEXT", false, 0x7FFF},
                                                              {u"BGCOLOR", false, 0x7FFF},
                                                              {u"TOPMARGIN", true, kAnyValue},
                                                              {u"BOTTOMMARGIN", true, kAnyValue},
                                                              {u"LEFTMARGIN", true, kAnyValue},
                                                              {u"RIGHTMARGIN", true, kAnyValue}}};
            for (std::size_t p = 0; p < attrs.size(); ++p) {
                // A word counts only where no letter or digit stands before it; otherwise the TEXT
                // in CONTEXT=5 would set the text colour.
                if (p > 0 && IsAlnum(attrs[p - 1])) continue;
                for (const Attribute& a : kWords) {
                    if (!StartsNoCase(attrs, p, a.word)) continue;
                    const std::int32_t value = ScanColour(attrs, p + a.word.size(), a.valuesOnly, a.maxValue);
                    // Without a readable value the earlier setting stays, such as the text colour
                    // passed to the constructor.
                    if (value >= 0) {
                        // Both forms are made for each word and one is stored. The narrowing loses
                        // nothing for a colour, whose value is at most 0x7FFF; for a large margin
                        // it may, but there the result is not used.
                        const auto colour = static_cast<std::uint16_t>(value);
                        const std::int32_t margin = std::min(value, kMaxMargin);
                        if (a.word == u"VLINK") m_visitedColour = colour;
                        if (a.word == u"LINK") m_linkColour = colour;
                        if (a.word == u"TEXT") m_textColour = colour;
                        if (a.word == u"BGCOLOR") m_backgroundColour = colour;
                        if (a.word == u"TOPMARGIN") m_topMargin = margin;
                        if (a.word == u"BOTTOMMARGIN") m_bottomMargin = margin;
                        if (a.word == u"LEFTMARGIN") m_leftMargin = margin;
                        if (a.word == u"RIGHTMARGIN") m_rightMargin = margin;
                    }
                    // Leaves p on the last character of the word, and the loop's own step then
                    // moves past it.
                    p += a.word.size() - 1;
                    break;
                }
            }
            if (gt == kNpos) {
                text.clear();
                return;
            }
            // Everything up to the tag goes, a title already read stays in m_title, and the scan
            // starts over on the shorter text. The offset in titleStart belonged to the old text,
            // so it is reset together with the quote state.
            text.erase(0, gt + 1);
            i = 0;
            quoted = false;
            titleStart = kNpos;
        } else if (StartsNoCase(text, i, u"</BODY")) {
            text.resize(i);
            return;
        } else {
            ++i;
        }
    }
}

// The tags, with an explicit stack of open elements: hostile nesting costs memory in
// proportion to the text, never the call stack.
void HTMLDocument::ReadTags(std::u16string& text) {
    // The bottom level stands for text outside any element. It is never popped, so stack.back() is
    // valid throughout the pass.
    std::vector<Level> stack{Level{}};
    const std::size_t n = text.size();
    // Start of the text not yet put into a run. Each tag closes the run before it and moves this
    // behind its '>', or onto it when the tag feeds a line.
    std::size_t runStart = 0;
    bool quoted = false;
    std::size_t i = 0;
    while (i < n) {
        const char16_t c = text[i];
        if (c == u'\\') {
            i = std::min(i + 2, n);
            continue;
        }
        if (c == u'"') quoted = !quoted;
        if (quoted || c != u'<') {
            ++i;
            continue;
        }
        // A copy, because the stack is changed below while these values are still needed.
        Level level = stack.back();
        std::size_t runEnd = i;
        // The '<' of a closing block tag becomes a line feed and joins the run before it, whether
        // or not such an element is open. So a<CENTER>b</CENTER>c gives the runs "a", "\nb\n" and
        // "c".
        for (std::u16string_view closesBlock : {u"</CENTER", u"</DIV", u"</P", u"</BQ"})
            if (StartsNoCase(text, i, closesBlock)) {
                text[i] = u'\n';
                runEnd = i + 1;
                break;
            }
        // Has to come before the tag is acted on: the text in front of it still belongs to the old
        // style, colour and link.
        AddRun(std::u16string_view(text).substr(runStart, runEnd - runStart), level.style, level.colour,
               level.link, level.indent, false);

        // The first '>' ends the tag, even between quotes. Without one the tag reaches to the end
        // of the text and the loop stops after it.
        const std::size_t gt = text.find(u'>', i + 1);
        const std::size_t tagEnd = gt == kNpos ? n : gt;
        const std::size_t after = gt == kNpos ? n : gt + 1;
        const std::size_t word = i + 1;
        i = after;
        runStart = after;
        if (word < n && text[word] == u'/') {
            // Only the innermost element can be closed. A closing tag that does not fit it is
            // skipped and changes nothing on the stack, so in <B><I>x</B> both stay open.
            if (stack.size() > 1 && StartsNoCase(text, word + 1, level.closer)) {
                // An anchor without text keeps an empty run, so that its place is known after drawing.
                if (level.link >= 0 && level.link != stack[stack.size() - 2].link &&
                    std::none_of(m_runs.begin(), m_runs.end(),
                                 [&](const HtmlRun& r) { return r.link == level.link; }))
                    AddRun(u"", level.style, level.colour, level.link, level.indent, true);
                stack.pop_back();
            }
            continue;
        }
        const TagWord* match = MatchTag(text, word);
        if (match == nullptr) continue;  // unknown: skipped up to its '>'
        // The matched word holds no '>', so the tag's end is never before this point and the
        // length below cannot wrap.
        const std::size_t attrsAt = word + match->word.size();
        const std::u16string_view attrs = std::u16string_view(text).substr(attrsAt, tagEnd - attrsAt);
        // CENTER, DIV, P, BR and BQ start a new line: their '>' becomes a line feed of the text.
        const auto feedLine = [&] {
            // A tag without '>' has no character to turn into a line feed.
            if (gt == kNpos) return;
            text[gt] = u'\n';
            // The feed becomes the first character of the next run, so for CENTER, DIV, P and BQ
            // it carries the new element's style, and the line that it starts is aligned by that
            // style.
            runStart = gt;
        };
        Level inner = level;
        inner.closer = match->word;
        std::uint32_t& s = inner.style;
        // How a case ends decides the nesting: `continue` returns to the scan without opening an
        // element, while `break` goes on to push `inner`, which then waits for its closing tag.
        switch (match->tag) {
            case Tag::Unknown:
                continue;
            case Tag::BaseFont: {
                // Changes the current level in place, so the new size or colour holds until the
                // enclosing element closes. BASEFONT itself opens nothing and needs no closing
                // tag.
                Level& current = stack.back();
                if (const std::size_t size = FindNoCase(attrs, u"SIZE"); size != kNpos) {
                    // Skips '=', quotes and signs up to the first letter or digit, of which one
                    // digit is read. SIZE="+2" reads as 2 and sets small, 4 clears both size bits,
                    // and 0 or an unknown word leaves the size as it was.
                    std::size_t v = size + 4;
                    while (v < attrs.size() && !IsAlnum(attrs[v])) ++v;
                    const std::u16string_view rest = attrs.substr(v);
                    std::int32_t number = -1;
                    if (!rest.empty() && rest[0] >= u'0' && rest[0] <= u'9') number = rest[0] - u'0';
                    if (StartsNoCase(rest, 0, u"BIG") || number >= 5)
                        current.style = (current.style & ~std::uint32_t{0x2}) | 0x4;
                    else if (StartsNoCase(rest, 0, u"SMALL") || (number >= 1 && number <= 3))
                        current.style = (current.style & ~std::uint32_t{0x4}) | 0x2;
                    else if (number == 4)
                        current.style &= ~std::uint32_t{0x6};
                }
                if (const std::size_t colour = FindNoCase(attrs, u"COLOR"); colour != kNpos) {
                    // The colour readers get a pointer without a length, and `attrs` is only a
                    // view into the text; without the copy they could read on past the tag.
                    const std::u16string terminated(attrs);
                    if (const std::int32_t value = ScanColour(terminated, colour + 5, false, 0x7FFF);
                        value >= 0)
                        current.colour = value;
                }
                continue;
            }
            case Tag::Br:
                feedLine();
                continue;
            case Tag::Center:
                s = Align(s, 0x8000);
                feedLine();
                break;
            case Tag::Div:
            case Tag::P:
                // Without ALIGN the element keeps the alignment it inherited. With it, CENTER is
                // looked for first, then RIGHT, and anything else aligns left.
                if (const std::size_t align = FindNoCase(attrs, u"ALIGN"); align != kNpos) {
                    if (FindNoCase(attrs, u"CENTER", align + 5) != kNpos)
                        s = Align(s, 0x8000);
                    else if (FindNoCase(attrs, u"RIGHT", align + 5) != kNpos)
                        s = Align(s, 0x4000);
                    else
                        s = Align(s, 0);
                }
                feedLine();
                break;
            case Tag::Bq:
                inner.colour = kHtmlQuoteColour;
                // Quotes inside quotes add up their indents, with kMaxMargin as the limit.
                inner.indent = std::min(level.indent + kHtmlQuoteIndent, kMaxMargin);
                feedLine();
                break;
            case Tag::Small:
                s = (s & ~std::uint32_t{0x4}) | 0x2;
                break;
            case Tag::Big:
                s = (s & ~std::uint32_t{0x2}) | 0x4;
                break;
            case Tag::Strong:
                s = (s & ~std::uint32_t{0xC0}) | 0x80;
                break;
            case Tag::Em:
                s = (s & ~std::uint32_t{0x80}) | 0x40;
                break;
            case Tag::B:
                s |= 0x10;
                break;
            case Tag::I:
                s |= 0x8;
                break;
            case Tag::U:
                s |= 0x20;
                break;
            case Tag::H1:
            case Tag::H2:
            case Tag::H3:
            case Tag::H4:
            case Tag::H5:
                // One bit per heading level: H1 gives 0x100, H3 gives 0x400 and H5 gives 0x1000,
                // with H6 at 0x2000 in its own case. The other heading bits are cleared first, so
                // a run has one heading level at most.
                s = (s & ~std::uint32_t{0x3F00}) |
                    (std::uint32_t{0x100} << (static_cast<int>(match->tag) - static_cast<int>(Tag::H1)));
                break;
            case Tag::H6:
                s = (s & ~std::uint32_t{0x1F00}) | 0x2000;
                break;
            case Tag::A:
                // An anchor inside another one, or one past the link limit, makes no new link, but
                // it is still pushed so that its closing tag finds its partner. Inside an open
                // link it inherits that link, and text after the inner closing tag remains part of
                // the outer one.
                if ((m_flags & kHtmlNoLinks) == 0 && level.link < 0 && m_links.size() < kHtmlMaxLinks) {
                    HtmlLink link;
                    for (std::size_t p = 0; p < attrs.size();) {
                        // Skipped as a whole, so that a word such as HREF inside some other
                        // attribute's value is not read as an attribute.
                        if (attrs[p] == u'"') {  // a value no word was waiting for
                            std::size_t end = p;
                            QuotedValue(attrs, p, end);
                            p = std::max(end, p + 1);
                            continue;
                        }
                        if (p > 0 && IsAlnum(attrs[p - 1])) {
                            ++p;
                            continue;
                        }
                        // One character forward unless QuotedValue moves `end` behind a value.
                        // After INT or an unknown word, the check above passes over the letters
                        // that remain.
                        std::size_t end = p + 1;
                        if (StartsNoCase(attrs, p, u"HREF"))
                            link.target = QuotedValue(attrs, p + 4, end);
                        else if (StartsNoCase(attrs, p, u"NAME"))
                            link.name = QuotedValue(attrs, p + 4, end);
                        else if (StartsNoCase(attrs, p, u"INT"))
                            link.internal = true;
                        p = std::max(end, p + 1);
                    }
                    // Only an anchor with a target gets the link look; one that merely names a
                    // place keeps the style of the text around it.
                    if (!link.target.empty()) s |= kHtmlStyleLink;
                    // The index is the size before the push, which makes it the position of the
                    // new link.
                    inner.link = static_cast<std::int32_t>(m_links.size());
                    m_links.push_back(std::move(link));
                }
                break;
        }
        stack.push_back(inner);
    }
    // Elements still open at the end need no closing: the remaining text takes the innermost
    // style.
    const Level& level = stack.back();
    if (runStart < n)
        AddRun(std::u16string_view(text).substr(runStart), level.style, level.colour, level.link,
               level.indent, false);
}

// The line layout of the runs inside a text area: 18-pixel lines, line feeds, word wrap at
// spaces and break points, a word longer than the line cut at the limit, alignment with indent
// and the three dots. Drawing and the character lookups walk the same layout, so the caret is
// always where the character is drawn. Positions are 64-bit: margins, scroll and long lines
// never overflow.
class HtmlLayout {
public:
    // What Walk reports for one character. `index` counts through the runs from 0 and is what the
    // caret and the selection use; x and y are the top left corner of the cell.
    struct Event {
        std::size_t run = 0;
        std::int64_t index = 0;  // in the whole document
        char16_t draw = 0;       // the character drawn, '.' for the dots, 0 for none
        bool lineFeed = false;
        std::int64_t x = 0, y = 0;
        std::int32_t advance = 0;
    };

    HtmlLayout(HTMLDocument& doc, const ClipRect& area, std::int32_t scrollY, std::size_t runCount)
        : m_doc(doc), m_runCount(std::min(runCount, doc.m_runs.size())) {
        // Never negative, even for an area turned inside out, because std::clamp needs a lower
        // bound no greater than the upper one.
        const std::int64_t width = std::max(0, area.right - area.left);
        const std::int64_t height = std::max(0, area.bottom - area.top);
        // Each margin is limited alone, so together they can put the left edge to the right of
        // m_right. Walk copes with that, since it wraps only after a line has taken some width.
        m_left = area.left + std::clamp<std::int64_t>(doc.m_leftMargin, 0, width);
        m_right = area.right - std::clamp<std::int64_t>(doc.m_rightMargin, 0, width);
        // Scrolling moves the first line upward, and a negative scroll counts as 0. Since y starts
        // from here, the positions reported by Walk already include it.
        m_top = area.top + std::clamp<std::int64_t>(doc.m_topMargin, 0, height) - std::max(0, scrollY);
        m_bottomMargin = std::clamp<std::int64_t>(doc.m_bottomMargin, 0, height);
        m_topMargin = std::clamp<std::int64_t>(doc.m_topMargin, 0, height);
        // Any one of the three flags turns wrapping off; lines then end only at line feeds, where
        // those still count.
        m_wrap = (doc.m_flags & (kHtmlNoLineFeeds | kHtmlNoWrap | kHtmlDots)) == 0;
        m_styles.reserve(m_runCount);
        // Has to come last: with kHtmlShrink the style depends on m_left and m_right. Working it
        // out may also switch the global text style.
        for (std::size_t r = 0; r < m_runCount; ++r) m_styles.push_back(EffectiveStyle(r));
    }

    std::int64_t Top() const { return m_top; }
    std::int64_t Right() const { return m_right; }

    // Calls onEvent(event) for every character, and onRun(run, x, y) / onRunEnd(run, x, y) around
    // each run's piece on a line. Answers the height of the laid-out document.
    template <typename OnEvent, typename OnRun, typename OnRunEnd>
    std::int64_t Walk(OnEvent&& onEvent, OnRun&& onRun, OnRunEnd&& onRunEnd) {
        const std::uint32_t flags = m_doc.m_flags;
        std::int64_t index = 0;
        std::int64_t y = m_top;
        std::int64_t x = 0, lineStart = 0;
        char16_t previous = 0;
        bool lineDotted = false;
        // Without a run there is no style or start of a line to look up. The walk then reports
        // nothing and answers the height of one line plus the margins.
        if (m_runCount > 0) {
            UseStyle(0);
            lineStart = x = LineStart(0, 0);
        }
        const auto newLine = [&](std::size_t r, std::size_t k) {
            // The piece on the old line is closed before x and y move, so the callback gets that
            // line's coordinates; onRun then opens the next piece at the new start.
            onRunEnd(r, x, y);
            y += kHtmlLineHeight;
            UseStyle(r);
            lineStart = x = LineStart(r, k);
            onRun(r, x, y);
        };
        for (std::size_t r = 0; r < m_runCount; ++r) {
            UseStyle(r);
            onRun(r, x, y);
            const std::u16string& text = m_doc.m_runs[r].text;
            for (std::size_t k = 0; k < text.size(); ++k) {
                const char16_t c = text[k];
                const std::int64_t at = index++;
                if (c == u'\n' && (flags & kHtmlNoLineFeeds) == 0) {
                    // A line feed draws nothing but has a width of 8, so that a selected one can
                    // be seen.
                    onEvent(Event{r, at, 0, true, x, y, 8});
                    onRunEnd(r, x, y);
                    // A line feed as the very first character does not move down, so a document
                    // that opens with a block tag starts on its first line and not below an empty
                    // one.
                    if (at != 0) y += kHtmlLineHeight;
                    lineStart = x = LineStart(r, k + 1);
                    lineDotted = false;
                    previous = c;
                    onRun(r, x, y);
                    continue;
                }
                // Behind the dots, the characters of later runs are counted but not reported until
                // a line feed starts a new line.
                if (lineDotted) continue;
                if ((flags & kHtmlDots) != 0 &&
                    x + WidthOf(std::u16string_view(text).substr(k, 3)) > m_right) {
                    const std::int32_t dot = Advance(u'.');
                    // Characters from this one to the end of the run. The dots replace them all,
                    // including any line feed among them.
                    const std::int64_t remaining = static_cast<std::int64_t>(text.size() - k);
                    for (std::int64_t d = 0; d < 3; ++d) {
                        // The dots take the indexes of the characters they cover, but never one
                        // past the run: with two characters left at index 10, they get 10, 11 and
                        // 11.
                        onEvent(Event{r, at + std::min(d, remaining - 1), u'.', false, x, y, dot});
                        x += dot;
                    }
                    // One less than the remaining count, because the head of the loop has already
                    // counted this character.
                    index += remaining - 1;
                    lineDotted = true;
                    break;
                }
                const std::int32_t advance = Advance(c);
                // A line must have taken some width before it can wrap. Without this, a character
                // wider than the line would start new lines without end.
                if (m_wrap && x > lineStart) {
                    if (c == u' ') {
                        // A space goes with the word after it. If that word would reach the right
                        // edge, the space is used up by the break: it is reported without width,
                        // so the caret can still be placed on it, and the next line starts with
                        // the word.
                        if (x + advance + WordWidth(r, k + 1) >= m_right) {
                            onEvent(Event{r, at, 0, false, x, y, 0});
                            newLine(r, k + 1);
                            previous = c;
                            continue;
                        }
                    } else if (advance > 0) {
                        // At a break point the whole next word has to fit, elsewhere just this
                        // character. With the edge at 100 and x at 70, a word 32 wide moves down;
                        // a word too long for any line is cut where a character would pass 100.
                        const bool breakPoint = previous != 0 && UnicodeCanBreakBetween(previous, c) != 0;
                        if ((breakPoint && x + WordWidth(r, k) >= m_right) || x + advance > m_right)
                            newLine(r, k);
                    }
                }
                onEvent(Event{r, at, c, false, x, y, advance});
                x += advance;
                previous = c;
            }
            onRunEnd(r, x, y);
        }
        m_endX = x;
        m_endY = y;
        m_endIndex = index;
        // The scroll cancels out, as both y and m_top contain it. Three lines with margins of 4
        // above and below give 4 + 4 + 36 + 18 = 62.
        return m_bottomMargin + m_topMargin + (y - m_top) + kHtmlLineHeight;
    }

    // The three End values are set when Walk finishes and are 0 before that. They give the place
    // and index just behind the last character, which no event reports.
    std::int64_t EndX() const { return m_endX; }
    std::int64_t EndY() const { return m_endY; }
    std::int64_t EndIndex() const { return m_endIndex; }
    std::uint32_t StyleOf(std::size_t run) const { return m_styles[run]; }

private:
    void UseStyle(std::size_t run) {
        // The text style is global, and the measuring and drawing calls depend on it. It is set
        // only when it differs from the run's own.
        if (run < m_styles.size() && UnicodeGetStyle() != m_styles[run]) UnicodeSetStyle(m_styles[run]);
    }
    // Wrapping, the dots and drawing ask for the same advances many times over a walk: the ASCII
    // ones are kept for the font and style they were measured in.
    std::int32_t Advance(char16_t c) {
        if (c >= m_advances.size()) return MeasuredAdvance(c);
        const std::uint32_t style = UnicodeGetStyle();
        const std::int32_t font = UnicodeGetFont();
        // A width holds for one font and style, so a change of either empties the table. -1 marks
        // a width not measured yet, while 0 is a valid stored width.
        if (style != m_advanceStyle || font != m_advanceFont) {
            m_advances.fill(-1);
            m_advanceStyle = style;
            m_advanceFont = font;
        }
        std::int32_t& advance = m_advances[c];
        if (advance < 0) advance = MeasuredAdvance(c);
        return advance;
    }
    static std::int32_t MeasuredAdvance(char16_t c) {
        // A character without a glyph takes no room and is treated as having no width throughout
        // the layout. The space is measured without asking for a glyph.
        return c == u' ' || UnicodeHasGlyph(c) ? UnicodeCharWidth(c) : 0;
    }
    std::int64_t WidthOf(std::u16string_view text) {
        std::int64_t width = 0;
        for (char16_t c : text) width += Advance(c);
        return width;
    }

    // The width from (run, k) to the next space, line feed or break point, across runs.
    std::int64_t WordWidth(std::size_t run, std::size_t k) {
        // A word split by tags is measured as one, each part in the style of its own run. Every
        // way out sets the style of the starting run again, because Walk goes on measuring and
        // drawing in it.
        std::int64_t width = 0;
        char16_t previous = 0;
        bool first = true;
        for (std::size_t r = run; r < m_runCount; ++r, k = 0) {
            UseStyle(r);
            const std::u16string& text = m_doc.m_runs[r].text;
            for (; k < text.size(); ++k) {
                const char16_t c = text[k];
                if (c == u' ' || c == u'\n') {
                    UseStyle(run);
                    return width;
                }
                // No break test before the first character: the word is already known to start
                // there, and a break in front of it would give a width of 0.
                if (!first && UnicodeCanBreakBetween(previous, c) != 0) {
                    UseStyle(run);
                    return width;
                }
                width += Advance(c);
                previous = c;
                first = false;
            }
        }
        UseStyle(run);
        return width;
    }

    // The widest word of a run in a style.
    std::int64_t WidestWord(const std::u16string& text, std::uint32_t style) {
        // Leaves this style set; Walk selects each run's style again before it measures. Words end
        // at spaces and line feeds here, not at break points.
        UnicodeSetStyle(style);
        std::int64_t widest = 0, word = 0;
        for (char16_t c : text) {
            if (c == u' ' || c == u'\n') {
                word = 0;
                continue;
            }
            word += Advance(c);
            widest = std::max(widest, word);
        }
        return widest;
    }

    std::uint32_t EffectiveStyle(std::size_t run) {
        const HtmlRun& r = m_doc.m_runs[run];
        std::uint32_t style = r.style;
        if ((m_doc.m_flags & kHtmlShrink) == 0) return style;
        // Three steps when shrinking: the run's own style, then the same without
        // kUnicodeStyleFont0, then with kUnicodeStyleFont2, which is taken without measuring. A
        // word 120 wide in a room of 100 rules out the first step.
        const std::int64_t room = m_right - m_left - r.indent;
        if (WidestWord(r.text, style) <= room) return style;
        style &= ~kUnicodeStyleFont0;
        if (WidestWord(r.text, style) <= room) return style;
        return style | kUnicodeStyleFont2;
    }

    // Where a line starting at (run, k) begins: the left edge plus the run's indent, moved right
    // for a centred or right-aligned run by what the line leaves free.
    std::int64_t LineStart(std::size_t run, std::size_t k) {
        const HtmlRun& r = m_doc.m_runs[run];
        const std::int64_t indent = r.indent;
        const std::uint32_t style = m_styles[run];
        const bool centred = (style & kUnicodeStyleCentre) != 0;
        if (!centred && (style & kUnicodeStyleRight) == 0) return m_left + indent;
        // The last pixel stays free because the walk breaks a word that reaches m_right. Without
        // the -1, a right-aligned line would end exactly there and lose its last word. With 200
        // pixels and a line of 99, 100 are free: a centred line moves by 50, a right-aligned one
        // by 100.
        const std::int64_t free = (m_right - m_left) - indent - LineWidth(run, k, m_left + indent) - 1;
        const std::int64_t offset = centred ? free / 2 : free;
        return m_left + indent + std::max<std::int64_t>(offset, 0);
    }

    // The width of the line from (run, k) when it starts at x: to a line feed, or to the word
    // that no longer fits, by the walk's own wrapping rules.
    std::int64_t LineWidth(std::size_t run, std::size_t k, std::int64_t start) {
        // These stop rules repeat the ones in Walk and have to change together with them;
        // otherwise a centred or right-aligned line is placed for a different text than the one
        // drawn on it.
        std::int64_t x = start;
        char16_t previous = 0;
        for (std::size_t r = run; r < m_runCount; ++r, k = 0) {
            UseStyle(r);
            const std::u16string& text = m_doc.m_runs[r].text;
            for (; k < text.size(); ++k) {
                const char16_t c = text[k];
                if (c == u'\n' && (m_doc.m_flags & kHtmlNoLineFeeds) == 0) {
                    UseStyle(run);
                    return x - start;
                }
                const std::int32_t advance = Advance(c);
                if (m_wrap && x > start) {
                    const bool breakPoint =
                        previous != 0 && advance > 0 && c != u' ' && UnicodeCanBreakBetween(previous, c) != 0;
                    const bool stop = c == u' ' ? x + advance + WordWidth(r, k + 1) >= m_right
                                                : (breakPoint && x + WordWidth(r, k) >= m_right) ||
                                                      (advance > 0 && x + advance > m_right);
                    if (stop) {
                        UseStyle(run);
                        return x - start;
                    }
                }
                x += advance;
                previous = c;
            }
        }
        UseStyle(run);
        return x - start;
    }

    HTMLDocument& m_doc;
    std::size_t m_runCount = 0;
    // The style of each run, worked out once in the constructor, so that measuring and drawing
    // agree on it after shrinking.
    std::vector<std::uint32_t> m_styles;
    std::array<std::int32_t, 128> m_advances{};
    std::uint32_t m_advanceStyle = 0;
    std::int32_t m_advanceFont = -1;  // no font yet: the first look-up fills the table
    std::int64_t m_left = 0, m_right = 0, m_top = 0, m_topMargin = 0, m_bottomMargin = 0;
    bool m_wrap = true;
    std::int64_t m_endX = 0, m_endY = 0, m_endIndex = 0;
};

namespace {

// Keeps the caller's font and style across a walk that switches them per run.
class StyleKeeper {
public:
    // Must exist before the HtmlLayout, whose constructor may already switch the style. The
    // destructor then restores both values on every way out of the function.
    StyleKeeper() : m_style(UnicodeGetStyle()), m_font(UnicodeGetFont()) {}
    ~StyleKeeper() {
        UnicodeSetStyle(m_style);
        UnicodeSetFont(m_font);
    }
    StyleKeeper(const StyleKeeper&) = delete;
    StyleKeeper& operator=(const StyleKeeper&) = delete;

private:
    std::uint32_t m_style;
    std::int32_t m_font;
};

// Values outside the 32-bit range stop at its limits instead of wrapping to the other sign.
std::int32_t ToInt32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

std::int32_t HTMLDocument::Render(std::span<std::uint16_t> buffer, std::int32_t pitch, std::int32_t height,
                                  const ClipRect* clipIn, std::int32_t scrollY, std::int32_t caret,
                                  std::int32_t selectionEnd, bool fill) {
    // Done even when the buffer is refused below, so that LinkAt finds no places left from an
    // earlier drawing. A firstY of -1 means the link has not been laid out.
    for (HtmlLink& link : m_links) {
        link.rects.clear();
        link.firstY = -1;
    }
    // The pitch counts pixels and serves as the width too. The product is taken in std::size_t,
    // and the buffer must hold all the rows before anything is written.
    if (pitch <= 0 || height <= 0 ||
        buffer.size() < static_cast<std::size_t>(pitch) * static_cast<std::size_t>(height))
        return 0;
    const ClipRect bounds{0, 0, pitch, height};
    const ClipRect clip = clipIn != nullptr ? IntersectRect(*clipIn, bounds) : bounds;
    const SpanTarget target(plat::Surface16{pitch, height, pitch, buffer});
    const auto pixel = [&](std::int64_t x, std::int64_t y) -> std::uint16_t& {
        return buffer[static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch) +
                      static_cast<std::size_t>(x)];
    };
    // Limits itself to the clip, so callers may pass cells partly or wholly outside it; an empty
    // result simply changes nothing.
    const auto invert = [&](std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom) {
        left = std::max<std::int64_t>(left, clip.left);
        top = std::max<std::int64_t>(top, clip.top);
        right = std::min<std::int64_t>(right, clip.right);
        bottom = std::min<std::int64_t>(bottom, clip.bottom);
        for (std::int64_t y = top; y < bottom; ++y)
            for (std::int64_t x = left; x < right; ++x) pixel(x, y) = Inverted(pixel(x, y));
    };
    if (fill && clip.right > clip.left)
        for (std::int64_t y = clip.top; y < clip.bottom; ++y)
            std::fill_n(&pixel(clip.left, y), clip.right - clip.left, m_backgroundColour);

    StyleKeeper keep;
    const bool editable = (m_flags & kHtmlReadOnly) == 0;
    // The caret may stand at either end of the selection. The range leaves out its upper end:
    // caret 7 with selection end 3 marks the characters 3 to 6.
    const std::int64_t selFirst = std::min(caret, selectionEnd), selLast = std::max(caret, selectionEnd);
    const bool selecting = editable && caret >= 0 && selectionEnd >= 0 && selFirst != selLast;
    const bool showCaret = editable && caret >= 0;
    const std::size_t runCount = (m_flags & kHtmlFirstRunOnly) != 0 ? 1 : m_runs.size();
    // The clip is also the text area, so a narrower clip wraps the lines differently. CharIndexAt
    // and CaretPos match the picture only when given the same area and scroll.
    HtmlLayout layout(*this, clip, scrollY, runCount);
    const std::int64_t right = layout.Right();
    const std::int64_t linesTop = layout.Top();

    // These two carry state between the callbacks: onRun sets them, onEvent draws in the colour,
    // and onRunEnd uses the start for the link's rectangle.
    std::uint16_t colour = m_textColour;
    std::int64_t segmentStart = 0;
    // Lines partly inside the clip count as visible; the drawing calls cut them.
    const auto visible = [&](std::int64_t y) { return y + kHtmlLineHeight > clip.top && y < clip.bottom; };
    const auto onRun = [&](std::size_t r, std::int64_t x, std::int64_t y) {
        const HtmlRun& run = m_runs[r];
        segmentStart = x;
        colour = run.colour >= 0 ? static_cast<std::uint16_t>(run.colour) : m_textColour;
        if (run.link < 0) return;
        HtmlLink& link = m_links[static_cast<std::size_t>(run.link)];
        // Only the first piece of the link counts. Taking it from the top of the lines removes the
        // scroll, so a link on the second line gets 18 however far the document is scrolled.
        if (link.firstY < 0) link.firstY = ToInt32(y - linesTop);
        if (!link.target.empty())
            colour = link.visited || IsVisitedLink(link.target) ? m_visitedColour : m_linkColour;
    };
    const auto onRunEnd = [&](std::size_t r, std::int64_t x, std::int64_t y) {
        const HtmlRun& run = m_runs[r];
        if (run.link < 0) return;
        HtmlLink& link = m_links[static_cast<std::size_t>(run.link)];
        // One rectangle for each line the link touches, cut at the right edge. Pieces without
        // width, such as an anchor without text, add none and cannot be hit.
        const std::int64_t end = std::min(x, right);
        if (end <= segmentStart || link.rects.size() >= kHtmlMaxLinkRects) return;
        link.rects.push_back(
            ClipRect{ToInt32(segmentStart), ToInt32(y), ToInt32(end), ToInt32(y + kHtmlLineHeight)});
    };
    const auto onEvent = [&](const HtmlLayout::Event& e) {
        if (!visible(e.y)) return;
        // A space only shows when underlined.
        if (e.draw != 0 && (e.draw != u' ' || (UnicodeGetStyle() & kUnicodeStyleUnderline) != 0)) {
            const char16_t one[2] = {e.draw, 0};
            UnicodeDrawString(target, one, ToInt32(e.x), ToInt32(e.y), colour, clip);
        }
        // Comes after the character is drawn, so that glyph and background are inverted together.
        // A space used up by a line break has no width and is left out.
        if (selecting && e.index >= selFirst && e.index < selLast && (e.draw != 0 || e.lineFeed))
            invert(e.x, e.y, e.x + e.advance, e.y + kHtmlLineHeight);
        if (showCaret && e.index == caret) invert(e.x, e.y, e.x + 1, e.y + kHtmlLineHeight);
    };
    const std::int64_t total = layout.Walk(onEvent, onRun, onRunEnd);
    // A caret at or behind the end has no character to report it, so it is drawn at the place
    // where the walk stopped.
    if (showCaret && caret >= layout.EndIndex() && visible(layout.EndY()))
        invert(layout.EndX(), layout.EndY(), layout.EndX() + 1, layout.EndY() + kHtmlLineHeight);
    return ToInt32(total);
}

// Works on the rectangles of the last Render. An outside target is returned in `target` with 0 or
// 1 for `internal`; a target starting with '#' leaves `target` empty and answers the anchor's
// height in the text, and -1 means nothing to follow.
std::int32_t HTMLDocument::LinkAt(std::int32_t x, std::int32_t y, std::u16string& target) {
    target.clear();
    for (HtmlLink& link : m_links) {
        const bool hit = std::any_of(link.rects.begin(), link.rects.end(), [&](const ClipRect& r) {
            return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
        });
        if (!hit) continue;
        // The first link under the point decides. If it only names a place, the search ends here.
        if (link.target.empty()) return -1;
        // Set for '#' targets too. Those do not enter the shared ring, so they show as visited in
        // this document only.
        link.visited = true;
        if (link.target[0] != u'#') {
            target = link.target;
            AddVisitedLink(link.target);
            return link.internal ? 1 : 0;
        }
        const std::u16string_view name = std::u16string_view(link.target).substr(1);
        for (const HtmlLink& anchor : m_links)
            if (EqualNoCase(anchor.name, name)) return anchor.firstY;
        return -1;
    }
    return -1;
}

std::int32_t HTMLDocument::CharIndexAt(std::int32_t x, std::int32_t y, const ClipRect* textRect,
                                       std::int32_t scrollY) {
    if (m_runs.empty() || (m_flags & kHtmlReadOnly) != 0 || textRect == nullptr) return -1;
    StyleKeeper keep;
    // Lays out the first run alone, the one the editor works on, so indexes count within that run.
    HtmlLayout layout(*this, *textRect, scrollY, 1);
    if (y < layout.Top()) return -1;
    std::int64_t found = -1;
    layout.Walk(
        [&](const HtmlLayout::Event& e) {
            // The walk cannot be stopped early, so once an index is found the remaining events are
            // ignored. With cells 8 wide from x 0, a point at 10 gives index 1 and one at 16 gives
            // index 2.
            if (found >= 0 || e.y + kHtmlLineHeight <= y) return;
            // The first character on the point's line whose cell reaches past x, or the first
            // character of a later line: the point lies at that line's end.
            if (e.y > y || e.draw == 0 || x < e.x + e.advance) found = e.index;
        },
        [](std::size_t, std::int64_t, std::int64_t) {}, [](std::size_t, std::int64_t, std::int64_t) {});
    // A point below the last line, or right of its last character, gives the index behind the
    // text.
    return ToInt32(found >= 0 ? found : layout.EndIndex());
}

bool HTMLDocument::CaretPos(std::int32_t index, std::int32_t& x, std::int32_t& y, const ClipRect* textRect,
                            std::int32_t scrollY) {
    // On false, x and y keep the values the caller had in them.
    if (m_runs.empty() || (m_flags & kHtmlReadOnly) != 0 || textRect == nullptr || index < 0) return false;
    StyleKeeper keep;
    HtmlLayout layout(*this, *textRect, scrollY, 1);
    bool found = false;
    layout.Walk(
        [&](const HtmlLayout::Event& e) {
            // The first event with the index wins, which matters where two of the dots share one.
            if (found || e.index != index) return;
            found = true;
            x = ToInt32(e.x);
            y = ToInt32(e.y);
        },
        [](std::size_t, std::int64_t, std::int64_t) {}, [](std::size_t, std::int64_t, std::int64_t) {});
    // An index past the end, or one hidden behind the dots, has no event and gets the position
    // where the walk ended.
    if (!found) {
        x = ToInt32(layout.EndX());
        y = ToInt32(layout.EndY());
    }
    return true;
}
