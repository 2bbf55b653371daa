// The credits screen and the reader of "credits.dat".
#include "shared/base/gumps/Credits.h"

#include <algorithm>
#include <sstream>
#include <string_view>

#include "shared/base/foundation/QZReport.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/resources/ValueText.h"
#include "shared/base/resources/config.h"
#include "shared/base/ui/GumpArt.h"

namespace {
// Parses the credits text into lines with colour and font plus a song list, then scrolls the lines
// up a 640 x 480 screen at a steady pace. Run loads the file, passes it through ReadCredits and
// Load, and repeats Step until an event or Advance sets m_done. Step waits or catches up by the
// timer's balance, handles events, advances and draws. Music, time and input go through the shared
// hooks, and the default colour and font outlive a run.
constexpr std::int32_t kScreenWidth = 640, kScreenHeight = 480;
constexpr std::int32_t kLastFont = 2;

// Filled through GetCreditsHooks. A hook may stay empty, so each use tests it first; calling an
// empty std::function throws.
CreditsHooks g_hooks;

// Runs of separators count as one, so no word is empty. The words are views into the text, which
// must outlive them.
std::vector<std::string_view> Words(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < text.size()) {
        at = text.find_first_not_of(separators, at);
        if (at == std::string_view::npos) break;
        std::size_t end = text.find_first_of(separators, at);
        if (end == std::string_view::npos) end = text.size();
        words.push_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

// A font number as the directive gives it; outside the fonts there are, the default font.
std::int32_t FontValue(std::string_view word, std::int32_t fallback) {
    const LeadingNumber number = ReadLeadingNumber(word);
    if (number.value < 0 || number.value > kLastFont) {
        QZReport::warning("credits.dat: font %d is not a font; the default font is used.\n", number.value);
        return fallback;
    }
    return number.value;
}

// The directive of a line whose first token is "!"; false for a text line.
bool ApplyDirective(std::string_view line, CreditDefaults& defaults, std::int32_t& colour, std::int32_t& font,
                    SongList& songs) {
    // The "!" must stand alone: "!color" is one token and so a text line, as is a blank line. "="
    // separates only around this first token; the words after it are split at white space alone.
    constexpr std::string_view kFirstSeparators = " \t\r\n\f=";
    const std::size_t start = line.find_first_not_of(kFirstSeparators);
    if (start == std::string_view::npos) return false;
    std::size_t end = line.find_first_of(kFirstSeparators, start);
    if (end == std::string_view::npos) end = line.size();
    if (line.substr(start, end - start) != "!") return false;
    const std::vector<std::string_view> words =
        Words(end < line.size() ? line.substr(end + 1) : std::string_view{}, " \t\r\n\f");
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view keyword = words[i];
        const bool known = keyword == "color" || keyword == "defaultcolor" || keyword == "font" ||
                           keyword == "defaultfont" || keyword == "song";
        if (!known) continue;
        if (i + 1 >= words.size()) break;  // a keyword without its value ends the line
        // The next word is taken as the value whatever it is, even when it is itself a keyword.
        const std::string_view value = words[++i];
        if (keyword == "color") {
            colour = ParseColorString(value);
        } else if (keyword == "defaultcolor") {
            // A default directive also sets the pending value, so it already holds for the next
            // text line, while "color" leaves the default alone.
            colour = defaults.colour = ParseColorString(value);
        } else if (keyword == "font") {
            font = FontValue(value, defaults.font);
        } else if (keyword == "defaultfont") {
            font = defaults.font = FontValue(value, defaults.font);
        } else {
            songs.Push(ReadLeadingNumber(value).value);
        }
    }
    return true;
}

// The back buffer, where the credits draw.
SpanTarget Screen() {
    BackBuffer& buffer = GraphicManager::Buffer();
    return SpanTarget(buffer.Surface(), buffer.ringOffset);
}

// The art at the top left of the screen, every pixel copied, clipped to 640 x 480.
void DrawArtToScreen(std::int32_t art) {
    // Starts as zeros, so pixels the art does not draw reach the screen as 0. Beyond the art's own
    // width and height the screen is left as it was.
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(kScreenWidth * kScreenHeight), 0);
    std::int32_t w = 0, h = 0;
    if (!GetGumpArtSize(art, w, h)) return;
    DrawGumpArt(SpanCopy, art, 0, 0, pixels, kScreenWidth, kScreenHeight);
    const SpanTarget target = Screen();
    const std::int32_t width = std::min(w, kScreenWidth);
    for (std::int32_t y = 0; y < std::min(h, kScreenHeight); ++y)
        target.Apply(SpanCopy, 0, y,
                     std::span<const std::uint16_t>(pixels).subspan(
                         static_cast<std::size_t>(y * kScreenWidth), static_cast<std::size_t>(width)));
}

std::u16string Widen(const std::string& text) {
    std::u16string wide;
    wide.reserve(text.size());
    // Going through unsigned char keeps bytes from 0x80 up in range: 0xE9 becomes U+00E9, where a
    // signed char would extend to 0xFFE9.
    for (const char c : text) wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return wide;
}
}  // namespace

// ---- SongList, FrameRateTimer ----------------------------------------------------------------

void SongList::Clear() {
    // Old numbers stay in the array but cannot be reached, since Current and Next look at the
    // count first.
    m_count = 0;
    m_index = 0;
}

void SongList::Push(std::int32_t song) {
    if (m_count >= static_cast<std::int32_t>(kCapacity)) {
        QZReport::warning("credits.dat: more than %d songs; song %d is left out.\n",
                          static_cast<int>(kCapacity), song);
        return;
    }
    m_songs[static_cast<std::size_t>(m_count++)] = song;
}

std::int32_t SongList::Current() const {
    return m_count > 0 ? m_songs[static_cast<std::size_t>(m_index)] : 0;
}

std::int32_t SongList::Next() {
    if (m_count == 0) return 0;
    if (++m_index >= m_count) m_index = 0;
    return Current();
}

void FrameRateTimer::Settle() {
    // Adds the time left of the frame: 20 ms of work in a 33 ms frame adds 13, 50 ms takes away
    // 17. Both marks must be set before. The unsigned sum lets the tick counter wrap around
    // between them.
    m_balance += static_cast<std::int32_t>(m_start + static_cast<std::uint32_t>(m_frameTime) - m_end);
}

std::int32_t FrameRateTimer::FramesBehind() {
    // Whole frames owed are taken out and the rest is kept: a balance of -70 gives 2 frames and
    // leaves -4, and -17 gives 0 and stays -17. The division truncates towards zero, so a debt
    // never turns into spare time.
    const std::int32_t frames = -(m_balance / m_frameTime);
    m_balance %= m_frameTime;
    return frames;
}

std::int32_t FrameRateTimer::TakeBalance() {
    const std::int32_t balance = m_balance;
    // Cleared so that the same spare time is not slept twice.
    m_balance = 0;
    return balance;
}

CreditDefaults& CreditsDefaults() {
    static CreditDefaults defaults;
    return defaults;
}

CreditsHooks& GetCreditsHooks() {
    return g_hooks;
}

// ---- The reader ------------------------------------------------------------------------------

velmor::Result<CreditsFile> ReadCredits(std::span<const std::uint8_t> bytes, CreditDefaults& defaults) {
    CreditsFile file;
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::int32_t colour = defaults.colour, font = defaults.font;
    bool anyText = false;
    const auto addText = [&](std::string text) {
        // Pending colour and font last over any number of directive lines, serve one text line,
        // then fall back to the defaults as they stand by then.
        file.lines.push_back(CreditLine{std::move(text), colour, font, 0, 18});
        colour = defaults.colour;
        font = defaults.font;
        anyText = true;
    };
    while (std::optional<std::string> line = ReadLine(in)) {
        if (!ApplyDirective(*line, defaults, colour, font, file.songs)) addText(std::move(*line));
    }
    // As the text-mode read of the file gives it: a last line ended by CR LF leaves an empty one.
    if (bytes.size() >= 2 && bytes[bytes.size() - 2] == '\r' && bytes.back() == '\n') addText({});
    // Default directives already applied stay in force even when this error is returned.
    if (!anyText) return velmor::MakeError("credits.dat holds no text line");
    return file;
}

// ---- CreditsScreen ---------------------------------------------------------------------------

void CreditsScreen::Load(CreditsFile file) {
    m_lines = std::move(file.lines);
    m_songs = file.songs;
    // The current font is global to the text functions, so it is put back once the lines are
    // measured.
    const std::int32_t previous = UnicodeGetFont();
    for (CreditLine& line : m_lines) {
        UnicodeSetFont(line.font);
        const std::u16string wide = Widen(line.text);
        std::int32_t third = 0;
        UnicodeCalcInfo(wide.c_str(), line.width, line.height, third);
        // Replaces the measured height: lines are spaced 18 pixels apart in whatever font, and
        // only the width is kept from the measuring.
        line.height = 18;
    }
    UnicodeSetFont(previous);
}

bool CreditsScreen::Run() {
    std::vector<std::uint8_t> bytes;
    if (FileManager::load("credits.dat", bytes) <= 0) {
        QZReport::warning("CreditsScreen::Run: credits.dat could not be read.\n");
        return false;
    }
    velmor::Result<CreditsFile> file = ReadCredits(bytes, CreditsDefaults());
    if (!file) {
        QZReport::warning("CreditsScreen::Run: %s.\n", file.error().message.c_str());
        return false;
    }
    // From here on the file is good; the failures above return before the music or the screen is
    // touched.
    Load(std::move(file).value());
    if (g_hooks.stopMusic) g_hooks.stopMusic();
    if (m_songs.Count() > 0 && g_hooks.playSong) g_hooks.playSong(m_songs.Current());
    while (!m_done) Step();
    if (g_hooks.stopMusic) g_hooks.stopMusic();
    GraphicManager::ClearGameViewArea();
    DrawArtToScreen(5500);
    return true;
}

void CreditsScreen::HandleEvent(int event) {
    switch (event) {
        case 1:
            m_done = true;
            if (g_hooks.quit) g_hooks.quit();
            break;
        case 2:
            m_done = true;
            break;
        case 3:
            if (m_songs.Count() > 0 && g_hooks.playSong) g_hooks.playSong(m_songs.Next());
            break;
        default:
            break;
    }
}

void CreditsScreen::Advance() {
    const auto count = static_cast<std::int32_t>(m_lines.size());
    const std::int32_t h =
        m_currentLine < count ? m_lines[static_cast<std::size_t>(m_currentLine)].height : 0;
    ++m_position;
    if (m_position < h + kScreenHeight) return;
    ++m_currentLine;
    // The next line takes over where it already stands: with both heights 18 the position becomes
    // 480, which draws it at 0, right below the line that left. Without this the text would jump.
    if (m_currentLine < count)
        m_position = h - m_lines[static_cast<std::size_t>(m_currentLine)].height + kScreenHeight;
    else
        m_done = true;
}

void CreditsScreen::Step() {
    std::int32_t steps = 1;
    std::int32_t sleep = 0;
    if (m_timer.IsBehind())
        steps = 1 + m_timer.FramesBehind();
    else
        sleep = m_timer.TakeBalance();
    const auto pump = [this] {
        if (g_hooks.nextEvent) HandleEvent(g_hooks.nextEvent());
    };
    // Waits in slices of at most 20 ms with an event handled after each, so a key is answered
    // during the wait: 33 ms is slept as 20 and 13.
    while (sleep > 0 && !m_done) {
        const std::int32_t now = std::min(sleep, 20);
        if (g_hooks.sleep) g_hooks.sleep(static_cast<std::uint32_t>(now));
        sleep -= now;
        pump();
    }
    // Runs even when nothing was slept, so a screen that is behind can still be ended.
    if (!m_done) pump();
    if (m_done) return;
    const auto tick = [] { return g_hooks.tick ? g_hooks.tick() : 0u; };
    // The clock starts after the wait, so the balance measures only advancing, drawing and
    // presenting; counting the sleep as work would make the timer seem behind.
    m_timer.MarkStart(tick());
    for (std::int32_t i = 0; i < steps && !m_done; ++i) Advance();
    Draw();
    if (g_hooks.present) g_hooks.present();
    m_timer.MarkEnd(tick());
    m_timer.Settle();
}

void CreditsScreen::Draw() {
    // The picture goes first because it covers the text of the previous frame.
    DrawArtToScreen(1280);
    const SpanTarget target = Screen();
    const ClipRect clip{0, 0, kScreenWidth, kScreenHeight};
    const std::int32_t previous = UnicodeGetFont();
    // Top of the current line; earlier lines have left the screen and are skipped. Lines partly
    // above or below the screen are cut by the clip.
    std::int32_t y = kScreenHeight - m_position;
    for (std::size_t i = static_cast<std::size_t>(std::max(m_currentLine, 0)); i < m_lines.size(); ++i) {
        const CreditLine& line = m_lines[i];
        if (UnicodeGetFont() != line.font) UnicodeSetFont(line.font);
        const std::u16string wide = Widen(line.text);
        UnicodeDrawString(target, wide.c_str(), (kScreenWidth - line.width) / 2, y,
                          static_cast<std::uint16_t>(line.colour), clip);
        y += line.height;
        if (y >= kScreenHeight) break;
    }
    UnicodeSetFont(previous);
}

// A fresh screen for each call starts the scroll position and m_done anew. A failed Run has
// already logged its reason, so its result is not used.
void ShowCredits() {
    CreditsScreen screen;
    screen.Run();
}
