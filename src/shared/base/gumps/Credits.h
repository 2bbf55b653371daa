// The credits screen: the lines of "credits.dat" rising over a fixed picture while the songs the
// file names play in turn, until the last line has left the top or a key or button ends it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/Result.h"

struct CreditLine {
    std::string text;
    std::int32_t colour = 0;  // 15-bit, or a negative hue passed through
    std::int32_t font = 0;
    std::int32_t width = 0;
    std::int32_t height = 18;
};

class SongList {
public:
    static constexpr std::size_t kCapacity = 32;
    void Clear();
    // Past the capacity a song is left out, with a log line.
    void Push(std::int32_t song);
    std::int32_t Current() const;
    // The index moves on, back to the first at the end; answers that song.
    std::int32_t Next();
    std::int32_t Count() const { return m_count; }

private:
    std::int32_t m_count = 0;
    std::int32_t m_index = 0;
    std::array<std::int32_t, kCapacity> m_songs{};
};

class FrameRateTimer {
public:
    void MarkStart(std::uint32_t tick) { m_start = tick; }
    void MarkEnd(std::uint32_t tick) { m_end = tick; }
    void Settle();
    bool IsBehind() const { return m_balance < 0; }
    std::int32_t FramesBehind();
    std::int32_t TakeBalance();
    std::int32_t Balance() const { return m_balance; }

    std::int32_t m_framesPerSecond = 30;
    std::int32_t m_frameTime = 33;

private:
    std::uint32_t m_start = 0, m_end = 0;
    std::int32_t m_balance = 0;
};

// The colour and font a text line gets when no directive names one; a "default" directive
// changes them for the rest of the file and for the next run.
struct CreditDefaults {
    std::int32_t colour = 29 << 10 | 27 << 5 | 23;
    std::int32_t font = 0;
};
CreditDefaults& CreditsDefaults();

struct CreditsFile {
    std::vector<CreditLine> lines;
    SongList songs;
};

// The lines and songs of "credits.dat" (widths left 0 for the screen to measure). A file with
// no text line is an error. Fonts outside 0-2 are taken as the default font.
velmor::Result<CreditsFile> ReadCredits(std::span<const std::uint8_t> bytes, CreditDefaults& defaults);

// What the screen asks of the program around it; tests fill these, the application the rest.
struct CreditsHooks {
    // The next window event, if any: 0 none, 1 quit, 2 key or button, 3 the music ended.
    std::function<int()> nextEvent;
    std::function<void(std::uint32_t ms)> sleep;
    std::function<std::uint32_t()> tick;
    std::function<void()> present;
    std::function<void(std::int32_t song)> playSong;
    std::function<void()> stopMusic;
    std::function<void()> quit;  // the program ends through the exit list
};
CreditsHooks& GetCreditsHooks();

class CreditsScreen {
public:
    // Reads "credits.dat" from the data files, plays the songs and scrolls until done; false
    // when the file is missing or holds no text line.
    bool Run();
    // The lines to show (the file already read): used by Run and by tests.
    void Load(CreditsFile file);
    void Step();
    // One scroll step of the lines by one pixel.
    void Advance();
    void Draw();
    void HandleEvent(int event);

    std::int32_t m_currentLine = 0;
    std::int32_t m_position = -30;
    bool m_done = false;
    std::vector<CreditLine> m_lines;
    SongList m_songs;
    FrameRateTimer m_timer;
};

// The credits button: the screen run to its end.
void ShowCredits();
