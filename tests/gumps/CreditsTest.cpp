// The credits: the reader of "credits.dat", the song list, the frame timer and the scroll.
#include <gtest/gtest.h>

#include <string>

#include "shared/base/gumps/Credits.h"

namespace {
// Colours have five bits a channel with red on top, so #FF0000 becomes 31 << 10 = 0x7C00.
constexpr std::int32_t kWhite = 0x7FFF, kRed = 0x7C00;
// The colour of a line when no directive has set one.
constexpr std::int32_t kStartColour = 29 << 10 | 27 << 5 | 23;

// Passes the text's bytes without copying them. The defaults go in by reference: directives in the
// text can change them, and the caller sees the change in the next read.
velmor::Result<CreditsFile> Read(const std::string& text, CreditDefaults& defaults) {
    return ReadCredits(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), defaults);
}

// The parts of a credit line that directives affect. The defaulted comparison lets whole lists be
// compared at once.
struct Shown {
    std::string text;
    std::int32_t colour, font;
    bool operator==(const Shown&) const = default;
};
std::vector<Shown> LinesOf(const CreditsFile& file) {
    std::vector<Shown> shown;
    for (const CreditLine& line : file.lines) shown.push_back({line.text, line.colour, line.font});
    return shown;
}
}  // namespace

TEST(CreditsReader, Directives) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<Shown> lines;
        std::vector<std::int32_t> songs;
    };
    // Directive lines give no text line of their own. The values of color and font last for one
    // line: after "font 2", A has font 2 and B is back at 0. Songs are gathered in the order they
    // are read. Because only \n ends a line, a file with CR LF ends in an extra empty one.
    const Case cases[] = {
        {"color colours one line",
         "! color #FF0000\nRed\nPlain\n",
         {{"Red", kRed, 0}, {"Plain", kStartColour, 0}},
         {}},
        {"defaultcolor colours the rest",
         "! defaultcolor #FFFFFF\nA\nB\n",
         {{"A", kWhite, 0}, {"B", kWhite, 0}},
         {}},
        {"a word glued to ! is text",
         "!color #FF0000\nX\n",
         {{"!color #FF0000", kStartColour, 0}, {"X", kStartColour, 0}},
         {}},
        {"two songs and a font on one line",
         "! song 4 font 2 song 9\nA\nB\n",
         {{"A", kStartColour, 2}, {"B", kStartColour, 0}},
         {4, 9}},
        {"a trailing keyword changes nothing", "! song 3 font\nA\n", {{"A", kStartColour, 0}}, {3}},
        {"unknown words are skipped", "! hello color #FF0000 world\nA\n", {{"A", kRed, 0}}, {}},
        {"CR LF leaves one more empty line",
         "A\r\nB\r\n",
         {{"A", kStartColour, 0}, {"B", kStartColour, 0}, {"", kStartColour, 0}},
         {}},
        {"an empty line is a line",
         "A\n\nB\n",
         {{"A", kStartColour, 0}, {"", kStartColour, 0}, {"B", kStartColour, 0}},
         {}},
        {"a short colour reads its token only", "! color #1 font 1\nA\n", {{"A", 0x0800, 1}}, {}},
        {"a font outside 0-2 is the default",
         "! font 7\nA\n! font -1\nB\n",
         {{"A", kStartColour, 0}, {"B", kStartColour, 0}},
         {}},
        {"keywords keep their case", "! COLOR #FF0000\nA\n", {{"A", kStartColour, 0}}, {}},
        {"= separates the first token", "!=song 5\nA\n", {{"A", kStartColour, 0}}, {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New defaults for each case. Shared ones would carry the white of the defaultcolor case
        // into the cases after it.
        CreditDefaults defaults;
        auto file = Read(c.text, defaults);
        ASSERT_TRUE(file.ok());
        EXPECT_EQ(LinesOf(file.value()), c.lines);
        // A copy, since Next moves the list's place. Current gives the first song before any Next,
        // so the loop compares first and steps afterwards.
        SongList songs = file.value().songs;
        ASSERT_EQ(songs.Count(), static_cast<std::int32_t>(c.songs.size()));
        for (std::size_t i = 0; i < c.songs.size(); ++i) {
            EXPECT_EQ(songs.Current(), c.songs[i]);
            songs.Next();
        }
    }
}

TEST(CreditsReader, DefaultsOutliveTheFileAndEmptyFilesFail) {
    CreditDefaults defaults;
    // One directive line can set both defaults, and they are written back into the caller's
    // object.
    ASSERT_TRUE(Read("! defaultcolor #FFFFFF defaultfont 1\nA\n", defaults).ok());
    EXPECT_EQ(defaults.colour, kWhite);
    EXPECT_EQ(defaults.font, 1);
    // The second text has no directives; its white and font 1 come only from the defaults left by
    // the first read.
    auto next = Read("B\n", defaults);
    ASSERT_TRUE(next.ok());
    EXPECT_EQ(LinesOf(next.value()), (std::vector<Shown>{{"B", kWhite, 1}}));
    // A file with directives but no line of text fails just as an empty one does, even though it
    // names a song.
    EXPECT_FALSE(Read("! song 1\n", defaults).ok());
    EXPECT_FALSE(Read("", defaults).ok());
}

TEST(CreditsSongs, PastThirtyTwoAreLeftOutAndTheListWraps) {
    SongList songs;
    EXPECT_EQ(songs.Next(), 0);  // no song: none starts
    // Of 40 pushes the last 8 are dropped without an error, leaving 32.
    for (int i = 0; i < 40; ++i) songs.Push(i + 1);
    EXPECT_EQ(songs.Count(), 32);
    SongList one;
    one.Push(6);
    // With one song, the step past the end comes back to it, so Next gives 6 again and again.
    EXPECT_EQ(one.Next(), 6);
    EXPECT_EQ(one.Next(), 6);
}

TEST(CreditsTimer, SleepsWhenAheadAndCatchesUpWhenBehind) {
    FrameRateTimer timer;
    // The frame took 10 ms and the balance is 23, so a frame is due to last 33 ms.
    timer.MarkStart(1000);
    timer.MarkEnd(1010);
    timer.Settle();
    EXPECT_FALSE(timer.IsBehind());
    EXPECT_EQ(timer.TakeBalance(), 23);
    // Taking the balance clears it. Otherwise the spare 23 ms would be set against the late frame
    // below.
    EXPECT_EQ(timer.Balance(), 0);
    timer.MarkStart(2000);
    // This frame took 100 ms: 33 - 100 = -67. Two whole frames of 33 make 66, which leaves a
    // balance of -1.
    timer.MarkEnd(2100);  // 67 ms late
    timer.Settle();
    ASSERT_TRUE(timer.IsBehind());
    EXPECT_EQ(timer.FramesBehind(), 2);
    EXPECT_EQ(timer.Balance(), -1);
}

// Runs the credits screen without a window, sound or real clock: the hooks take events from a list
// and record the songs played and the quits.
class CreditsScroll : public ::testing::Test {
protected:
    void SetUp() override {
        CreditsHooks& hooks = GetCreditsHooks();
        // Gives the events in order and then 0, which stands for no event.
        hooks.nextEvent = [this] {
            if (events.empty()) return 0;
            const int e = events.front();
            events.erase(events.begin());
            return e;
        };
        hooks.playSong = [this](std::int32_t song) { played.push_back(song); };
        hooks.quit = [this] { ++quits; };
        hooks.tick = [this] { return now; };
    }
    // The hooks are global and their lambdas hold this fixture's address, so they must be cleared
    // before the fixture goes away.
    void TearDown() override { GetCreditsHooks() = CreditsHooks{}; }

    CreditsScreen Screen(std::vector<std::string> texts) {
        CreditsScreen screen;
        CreditsFile file;
        // Builds the lines directly, without the reader. The last value is the line's height, 18
        // pixels.
        for (std::string& text : texts) file.lines.push_back(CreditLine{std::move(text), 0, 0, 0, 18});
        screen.m_lines = std::move(file.lines);
        return screen;
    }

    std::vector<int> events;
    std::vector<std::int32_t> played;
    int quits = 0;
    std::uint32_t now = 0;
};

TEST_F(CreditsScroll, TheFirstLineStartsBelowAndTheLastEndsIt) {
    CreditsScreen screen = Screen({"A", "", "C"});
    // The position starts at -30 and counts the pixels scrolled, so the first line is drawn at 480
    // + 30 = 510.
    EXPECT_EQ(480 - screen.m_position, 510);  // 30 px below the bottom
    int steps = 0;
    // The limit of 5000 steps lets the test fail instead of running forever if the end is never
    // reached.
    while (!screen.m_done && steps < 5000) {
        screen.Advance();
        ++steps;
    }
    // Three 18-pixel lines (the empty one a gap) rise from 30 px below until all have left.
    EXPECT_TRUE(screen.m_done);
    // One pixel a step: 30 to reach the window, 480 to cross it and 54 for the three lines to
    // leave, 564 in all.
    EXPECT_EQ(steps, 30 + 480 + 3 * 18);
}

TEST_F(CreditsScroll, AKeyEndsItWithinTheFrameAndTheMusicRestarts) {
    CreditsScreen screen = Screen({"A"});
    screen.m_songs.Push(6);
    events = {3, 0};
    // Event 3 starts the next song. With one song in the list that is 6 again, and it must be
    // played once only.
    screen.HandleEvent(3);
    EXPECT_EQ(played, std::vector<std::int32_t>{6});
    screen.HandleEvent(2);
    EXPECT_TRUE(screen.m_done);
    // A new screen, because the first is already done and could not show that event 1 ends one
    // too.
    CreditsScreen closing = Screen({"A"});
    closing.HandleEvent(1);
    EXPECT_TRUE(closing.m_done);
    // Counted over both screens: of the two endings, by event 2 and by event 1, just one asks the
    // program to quit.
    EXPECT_EQ(quits, 1);
}
