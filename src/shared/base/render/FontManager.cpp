// FontManager: loading the bitmap fonts, measuring, single-line, cut-off and wrapped drawing.
#include "shared/base/render/FontManager.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/ByteReader.h"
#include "platform/MessageBox.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/DataFileTable.h"
#include "shared/base/resources/FileManager.h"

namespace {

std::array<std::unique_ptr<CFont>, FontManager::kFontCount> g_fonts;
bool g_started = false;

void MissingFontBox() {
    plat::messageBox("Missing Font!", "Error", plat::BoxButtons::Ok, plat::BoxIcon::Error);
}

std::int32_t TextLength(const char* text) {
    return static_cast<std::int32_t>(std::strlen(text));
}

// The text that wrapping and cut-off drawing use: its first kMaxWrapChars characters.
std::string_view LimitText(const char* text, const char* caller) {
    const std::size_t length = std::strlen(text);
    if (length >= static_cast<std::size_t>(FontManager::kMaxWrapChars)) {
        QZReport::warning("%s - OVERFLOW: msg is %d bytes\n", caller, static_cast<std::int32_t>(length + 1));
        return {text, static_cast<std::size_t>(FontManager::kMaxWrapChars)};
    }
    return {text, length};
}

std::uint8_t Byte(char c) {
    return static_cast<std::uint8_t>(c);
}

// A line of wrapped text: `spaces` indent spaces, then `chars`, which start at character
// `start` of the text.
struct WrapLine {
    std::int32_t spaces = 0;
    std::string_view chars;
    std::int32_t start = 0;

    std::int32_t Length() const { return spaces + static_cast<std::int32_t>(chars.size()); }
    std::uint8_t At(std::int32_t p) const {
        return p < spaces ? std::uint8_t{' '} : Byte(chars[static_cast<std::size_t>(p - spaces)]);
    }
};

struct LineMeasure {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t baseline = -1;
};

// The measures of one line; characters below 32 are skipped.
LineMeasure Measure(const CFont& font, const WrapLine& line) {
    std::int32_t width = 0, ascent = 0, descent = 0;
    auto add = [&](std::uint8_t c, std::int32_t times) {
        if (c < CFont::kFirstChar || times == 0) return;
        width += font.Width(c) * times;
        ascent = std::max(ascent, font.Height(c) - font.Descent(c));
        descent = std::max(descent, font.Descent(c));
    };
    add(' ', line.spaces);
    for (char c : line.chars) add(Byte(c), 1);
    return {width, ascent + descent, ascent - 1};
}

// Draws a line's glyphs from x with their baselines on row `baseline`, up to the first one
// that is not drawn.
void DrawLine(const CFont& font, const WrapLine& line, std::int32_t x, std::int32_t baseline,
              std::uint16_t hue, const SpanTarget& target, const ClipRect& clip) {
    std::int64_t pen = x;
    for (std::int32_t p = 0; p < line.Length(); ++p) {
        // A drawn glyph ends left of the clip's right edge, so the pen stays a 32-bit position.
        const std::int32_t w =
            font.DrawChar(static_cast<std::int32_t>(pen), baseline, hue, line.At(p), target, clip);
        if (w == 0) return;
        pen += w;
    }
}

// Word wrap: calls onLine(line) for every line of the text, the last one included.
//   A line holds the characters that fit in maxWidth and ends after the last word that fits
//   (a space at position i > 1 makes i - 1 a break candidate); a word wider than maxWidth is
//   cut after its last fitting character, and a first character wider than maxWidth takes the
//   whole rest. One space after a line is dropped. With indent, every later line begins with
//   indent spaces; such a line always takes at least one character of the text, so a wide
//   indent can neither loop for ever nor grow the text.
template <typename OnLine>
void WrapText(const CFont& font, std::string_view text, std::int32_t maxWidth, std::int32_t indent,
              OnLine&& onLine) {
    indent = std::clamp(indent, 0, FontManager::kMaxWrapChars);
    std::size_t at = 0;
    std::int32_t spaces = 0;
    for (;;) {
        const WrapLine rest{spaces, text.substr(at), static_cast<std::int32_t>(at)};
        const std::int32_t length = rest.Length();
        std::int64_t sum = 0;
        std::int32_t candidate = -1, i = 0;
        bool overflow = false;
        for (; i < length; ++i) {
            const std::uint8_t c = rest.At(i);
            if (c == ' ' && i > 1) candidate = i - 1;
            sum += font.Width(c);
            if (sum > maxWidth) {
                overflow = true;
                break;
            }
        }
        if (!overflow || i == 0) {
            onLine(rest);
            return;
        }
        std::int32_t end = candidate >= 0 ? candidate : i - 1;
        if (end < spaces) {
            // Only indent would go on this line: it takes one character of the text instead,
            // and indent alone, with no text left, is the last line.
            if (rest.chars.empty()) {
                onLine(rest);
                return;
            }
            end = spaces;
        }
        const std::size_t taken = static_cast<std::size_t>(end + 1 - spaces);
        onLine(WrapLine{spaces, rest.chars.substr(0, taken), rest.start});
        at += taken;
        if (at < text.size() && text[at] == ' ') ++at;
        spaces = indent;
    }
}

struct WrapEnd {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// Where character `index` lies in the wrapped text (no indent): in the last line that starts
// at or before it (the first line for an index before the text), x the widths of the line's
// characters before it, y the line's top.
WrapEnd FindWrapEnd(const CFont& font, std::int32_t index, std::string_view text, std::int32_t maxWidth) {
    WrapEnd end;
    std::int32_t top = 0;
    bool first = true;
    WrapText(font, text, maxWidth, 0, [&](const WrapLine& line) {
        if (first || line.start <= index) {
            const auto before = static_cast<std::size_t>(std::clamp<std::int32_t>(
                index - line.start, 0, static_cast<std::int32_t>(line.chars.size())));
            std::int32_t x = 0;
            for (char c : line.chars.substr(0, before)) x += font.Width(Byte(c));
            end = {x, top};
        }
        first = false;
        top += Measure(font, line).height;
    });
    return end;
}

std::int32_t Saturate(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// Draws one line from x; where it would pass the clip's right edge, it is cut so that "..."
// still fits after it. code(c) is the character a unit of the text measures and draws as.
template <typename Char, typename Code>
void DrawCutOff(const CFont& font, std::int32_t x, std::int32_t y, std::uint16_t hue,
                std::basic_string_view<Char> line, Code code, const SpanTarget& target,
                const ClipRect& clip) {
    std::int64_t width = 0;
    for (Char c : line) width += font.Width(code(c));
    const std::int64_t dots = 3 * std::int64_t{font.Width('.')};
    const bool cut = x + width > clip.right;
    if (cut) {
        while (clip.right < x + dots + width && !line.empty()) {
            width -= font.Width(code(line.back()));
            line.remove_suffix(1);
        }
    }
    std::int64_t pen = x;
    auto draw = [&](std::int32_t c) {
        const std::int32_t w = font.DrawChar(static_cast<std::int32_t>(pen), y, hue, c, target, clip);
        pen += w;
        return w != 0;
    };
    for (Char c : line)
        if (!draw(code(c))) break;
    if (!cut) return;
    for (int dot = 0; dot < 3; ++dot)
        if (!draw('.')) break;
}

}  // namespace

namespace FontManager {

bool SlotHasPartialHue(std::int32_t font) {
    return font == 0 || font == 1 || font == 2 || font == 3 || font == 7;
}

void startup() {
    QZReport::message("FontManager::startup: starting...\n");
    g_started = true;
    LoadFonts();
    // A patch of "verdata.mul" (file id 33, item = font number) replaces a whole font.
    CDHDCache::SetVersionPatchTarget(
        kVerdataFonts,
        {kFontCount, static_cast<std::size_t>(3 * CFont::kGlyphCount),
         [](std::int32_t item, std::span<const std::uint8_t> payload) { ReplaceFont(item, payload); }});
    QZReport::message("FontManager::startup: started.\n");
}

void shutdown() {
    const bool any = std::any_of(g_fonts.begin(), g_fonts.end(), [](const auto& f) { return f != nullptr; });
    if (!g_started && !any) return;
    QZReport::message("FontManager::shutdown: stopping...\n");
    for (auto& font : g_fonts) {
        if (!font) continue;
        QZReport::message("CFont::~CFont()\n");
        font.reset();
    }
    if (g_started) CDHDCache::SetVersionPatchTarget(kVerdataFonts, {});
    g_started = false;
    QZReport::message("FontManager::shutdown: stopped.\n");
}

void LoadFonts() {
    const char* name = "fonts.mul";
    FileStream file = FileManager::open(name, "rb");
    if (!file) QZReport::fatal("FontManager::LoadFonts: cannot open '%s'.\n", name);
    const std::int64_t size = std::max<std::int64_t>(FileManager::getOpenFileSize(file), 0);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    bytes.resize(FileManager::read(bytes.data(), 1, bytes.size(), file));
    FileManager::close(file);
    LoadFontsFrom(bytes, name);
}

void LoadFontsFrom(std::span<const std::uint8_t> bytes, std::string_view fileName) {
    for (auto& font : g_fonts) font.reset();
    const std::string name(fileName);
    velmor::ByteReader reader(bytes);
    for (std::int32_t slot = 0; slot < kFontCount; ++slot) {
        auto present = reader.readU8();
        if (!present) {
            QZReport::error(
                "FontManager::LoadFonts: '%s' ends before font slot %d; fonts %d..%d are absent.\n",
                name.c_str(), slot, slot, kFontCount - 1);
            return;
        }
        if (*present == 0) continue;
        QZReport::message("CFont::CFont(): begin.\n");
        auto font = CFont::Read(reader);
        if (!font) {
            QZReport::error(
                "FontManager::LoadFonts: font %d of '%s' is cut short (%s); fonts %d..%d are absent.\n", slot,
                name.c_str(), font.error().message.c_str(), slot, kFontCount - 1);
            return;
        }
        (*font)->SetPartialHue(SlotHasPartialHue(slot));
        g_fonts[static_cast<std::size_t>(slot)] = std::move(*font);
    }
}

bool ReplaceFont(std::int32_t slot, std::span<const std::uint8_t> payload) {
    if (slot < 0 || slot >= kFontCount) return false;
    velmor::ByteReader reader(payload);
    auto font = CFont::Read(reader);
    if (!font) {
        QZReport::warning("FontManager: the patch of font %d is not a whole font (%s); the font is kept.\n",
                          slot, font.error().message.c_str());
        return false;
    }
    (*font)->SetPartialHue(SlotHasPartialHue(slot));
    g_fonts[static_cast<std::size_t>(slot)] = std::move(*font);
    return true;
}

const CFont* GetFont(std::int32_t font) {
    if (font < 0 || font >= kFontCount) return nullptr;
    return g_fonts[static_cast<std::size_t>(font)].get();
}

bool IsValidFont(std::int32_t font) {
    return GetFont(font) != nullptr;
}

bool IsValidChar(std::int32_t font, std::int32_t c) {
    const CFont* f = GetFont(font);
    return f != nullptr && f->Width(c) != 0;
}

std::int32_t GetCharWidth(std::int32_t font, std::int32_t c) {
    const CFont* f = GetFont(font);
    return f != nullptr ? f->Width(c) : 0;
}

std::int32_t GetStringWidthN(std::int32_t font, std::int32_t count, const char* text) {
    const CFont* f = GetFont(font);
    if (f == nullptr || text == nullptr) return 0;
    std::int32_t width = 0;
    for (std::int32_t i = 0; i < count && text[i] != 0; ++i) width += f->Width(Byte(text[i]));
    return width;
}

bool CalcInfo(std::int32_t font, const char* text, std::int32_t& width, std::int32_t& height,
              std::int32_t& baseline) {
    const CFont* f = GetFont(font);
    if (f == nullptr || text == nullptr) return false;
    const LineMeasure m = Measure(*f, WrapLine{0, std::string_view(text), 0});
    width = m.width;
    height = m.height;
    baseline = m.baseline;
    return true;
}

LineBreak FindLineBreak(std::int32_t font, const char* text, std::int32_t maxWidth) {
    const CFont* f = GetFont(font);
    if (f == nullptr || text == nullptr) return {};
    std::int32_t sum = 0, candidate = -1;
    for (std::int32_t i = 0; text[i] != 0; ++i) {
        if (text[i] == ' ' && i > 1) candidate = i - 1;
        sum += f->Width(Byte(text[i]));
        if (sum > maxWidth) return {candidate >= 0 ? candidate : i - 1, sum};
    }
    return {-1, sum};
}

std::int32_t GetFitLength(std::int32_t font, const char* text, std::int32_t maxWidth) {
    const CFont* f = GetFont(font);
    if (f == nullptr || text == nullptr) return 0;
    std::int32_t left = maxWidth, count = 0;
    for (; text[count] != 0; ++count) {
        const std::int32_t w = f->Width(Byte(text[count]));
        if (w >= left) break;
        left -= w;
    }
    return count;
}

bool DrawString(std::int32_t x, std::int32_t y, std::int32_t font, std::uint16_t hue, const char* text,
                const SpanTarget& target, const ClipRect& clip) {
    const CFont* f = GetFont(font);
    if (f == nullptr) {
        MissingFontBox();
        return false;
    }
    if (text == nullptr) return true;
    DrawLine(*f, WrapLine{0, std::string_view(text), 0}, x, y, hue, target, clip);
    return true;
}

std::int32_t DrawstringBuf(std::int32_t x, std::int32_t y, std::int32_t font, std::uint16_t hue,
                           const char* text, std::int32_t maxWidth, const SpanTarget& target,
                           const ClipRect& clip, std::int32_t indent, std::int32_t lineHeight, bool centre) {
    const CFont* f = GetFont(font);
    if (f == nullptr || text == nullptr) return 0;
    const std::string_view limited = LimitText(text, "FontManager::DrawstringBuf");
    std::int64_t drawn = 0;
    WrapText(*f, limited, maxWidth, indent, [&](const WrapLine& line) {
        const LineMeasure m = Measure(*f, line);
        const std::int64_t top = y + drawn;
        const std::int64_t left = centre ? x + (std::int64_t{maxWidth} - m.width) / 2 : x;
        DrawLine(*f, line, Saturate(left), Saturate(top + m.baseline), hue, target, clip);
        drawn += lineHeight != 0 ? lineHeight : m.height;
    });
    return Saturate(drawn);
}

bool CalcInfoWrap(std::int32_t font, const char* text, std::int32_t maxWidth, std::int32_t& widest,
                  std::int32_t& totalHeight, std::int32_t& firstBaseline, std::int32_t indent) {
    const CFont* f = GetFont(font);
    if (f == nullptr || text == nullptr) return false;
    const std::string_view limited = LimitText(text, "FontManager::CalcInfoWrap");
    widest = 0;
    totalHeight = 0;
    firstBaseline = 0;
    WrapText(*f, limited, maxWidth, indent, [&](const WrapLine& line) {
        const LineMeasure m = Measure(*f, line);
        widest = std::max(widest, m.width);
        totalHeight += m.height;
        if (firstBaseline == 0) firstBaseline = m.baseline;
    });
    return true;
}

void GetStringWrapEndXY(std::int32_t font, std::int32_t index, const char* text, std::int32_t maxWidth,
                        std::int32_t& x, std::int32_t& y) {
    x = 0;
    y = 0;
    const CFont* f = GetFont(font);
    if (f == nullptr || text == nullptr) return;
    QZReport::message("FontManager::GetStringWrapEndXY - msg is %d bytes\n", TextLength(text) + 1);
    const WrapEnd end = FindWrapEnd(*f, index, LimitText(text, "FontManager::GetStringWrapEndXY"), maxWidth);
    x = end.x;
    y = end.y;
}

std::int32_t GetWrapFitLength(std::int32_t font, const char* text, std::int32_t maxWidth, std::int32_t maxX,
                              std::int32_t maxY) {
    const CFont* f = GetFont(font);
    if (f == nullptr || text == nullptr) return 0;
    const std::string_view limited = LimitText(text, "FontManager::GetWrapFitLength");
    for (auto length = static_cast<std::int32_t>(limited.size()); length > 0; --length) {
        const WrapEnd end =
            FindWrapEnd(*f, length, limited.substr(0, static_cast<std::size_t>(length)), maxWidth);
        if (end.x <= maxX && end.y <= maxY) return length;
    }
    return 0;
}

bool DrawStringBufEllips(std::int32_t x, std::int32_t y, std::int32_t font, std::uint16_t hue,
                         const char* text, const SpanTarget& target, const ClipRect& clip) {
    const CFont* f = GetFont(font);
    if (f == nullptr) {
        MissingFontBox();
        return false;
    }
    if (text == nullptr) return true;
    // Bytes are read as signed, as the cut-off drawer always measured them: 128..255 count 0.
    DrawCutOff(
        *f, x, y, hue, LimitText(text, "FontManager::DrawStringBufEllips"),
        [](char c) { return std::int32_t{static_cast<signed char>(c)}; }, target, clip);
    return true;
}

bool DrawStringBufEllipsW(std::int32_t x, std::int32_t y, std::int32_t font, std::uint16_t hue,
                          const char16_t* text, const SpanTarget& target, const ClipRect& clip) {
    const CFont* f = GetFont(font);
    if (f == nullptr) {
        MissingFontBox();
        return false;
    }
    if (text == nullptr) return true;
    constexpr std::size_t kMaxWide = 256;
    std::size_t length = 0;
    while (length < kMaxWide && text[length] != 0) ++length;
    DrawCutOff(
        *f, x, y, hue, std::u16string_view(text, length), [](char16_t c) { return std::int32_t{c}; }, target,
        clip);
    return true;
}

}  // namespace FontManager
