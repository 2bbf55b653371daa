// TextManager: the journal of the last 100 lines shown over the world, its log file, the
// journal windows that follow it, the bark kind shared with the bark windows, and
// ShowSystemMessage, the one way to show an 8-bit system line.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <string>

class CGump;

constexpr std::size_t kJournalLines = 100;
constexpr std::int32_t kJournalFont = 9;
constexpr std::int32_t kWideJournalLineHeight = 18;

struct JournalLine {
    std::string text;     // 8-bit lines
    std::u16string wide;  // wide lines
    bool isWide = false;
    std::int32_t hue = 0;
    std::int32_t height = 0;
    std::int32_t baseline = 0;
    std::int32_t extra = 0;
};

// A line's height as the journal windows lay it out: word-wrapped over `width` (at least 1),
// 8-bit lines in the journal font, wide lines in the Unicode font; never below 1.
std::int32_t JournalLineHeight(const JournalLine& line, std::int32_t width);

// How the next bark prefixes its text.
enum class BarkKind : std::uint8_t { System = 1, Speaker = 2, YouSee = 3 };

struct JournalScrollState {
    std::int32_t left = 0, right = 0;
    const JournalLine* topLine = nullptr;
    std::int32_t pixelOffset = 0;
};

// What the journal asks of its windows (gumps answering IsTextGump), filled by the game
// windows; an empty member does nothing.
struct JournalWindowHooks {
    std::function<const JournalLine*(CGump& window)> firstShownLine;
    std::function<void(CGump& window, const JournalLine* line)> setFirstShownLine;
    // The scroll-lock button is in its second state: the window does not follow new lines.
    std::function<bool(CGump& window)> scrollLocked;
    std::function<void(CGump& window)> scrollToNewest;
    std::function<void(CGump& window)> syncThumb;
    // The text's left and right edges, the first line shown and the pixel offset into the
    // text above it; false when the window has no such state.
    std::function<bool(CGump& window, JournalScrollState& state)> scrollState;
    std::function<void(CGump& window)> redraw;
};

class TextManager {
public:
    static void startup();
    // Frees every line and closes the log; safe to call twice.
    static void shutdown();

    static void AddJournalLine(const char* text, std::int32_t hue, std::int32_t extra);
    static void AddJournalLineUnicode(const char16_t* text, std::int32_t hue, std::int32_t extra);
    static void LogJournalLine(const char* text);
    static void LogJournalLineUnicode(const char16_t* text);
    // Unless suppressed: into the journal, into the log, and the journal windows follow.
    static void AddText(const char* text, std::int32_t hue);
    static void AddTextUnicode(const char16_t* text, std::int32_t hue);
    // The log file is closed when the main loop ends.
    static void CloseJournalLog();

    // Oldest first.
    static const std::list<JournalLine>& Lines();
    static bool& Suppress();
    static BarkKind& NextBarkKind();
    static std::string& SpeakerName();
    static JournalWindowHooks& WindowHooks();
};

// A text bark without a speaker with `text` in `hue` and `font`, which also puts it in the
// journal; null (and nothing shown) when `font` is not a bitmap font.
CGump* ShowSystemMessage(std::int32_t hue, std::int32_t font, const char* text);
