// The journal: 100 lines with windows that follow the oldest, the log file in both forms,
// suppressed texts, system messages and the bark kinds.
#include <fstream>
#include <iterator>

#include "TextFixture.h"
#include "support/harness/TempDir.h"

namespace {

// Fixture for journal tests that also write a log: each test gets its own temporary directory, and
// the log path points into it.
class TextManagerTest : public TextFixture {
protected:
    // Reads in binary so line ends arrive exactly as written. A file that doesn't exist yields an
    // empty vector, just like an empty file.
    std::vector<std::uint8_t> LogBytes() const {
        std::ifstream in(m_logPath, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Only sets the configuration; the file is opened when a line is added, so a test may still
    // change the path after this call.
    void SaveTo(bool unicode) {
        Config().saveJournal = true;
        Config().journalSaveFile = m_logPath;
        Config().journalSaveUnicode = unicode;
    }
    void TearDown() override {
        // The log is closed first, while the text manager is still running and m_dir still exists.
        TextManager::CloseJournalLog();
        TextFixture::TearDown();
    }

    velmor::harness::TempDir m_dir;
    // Built from m_dir, so it must stay declared after it.
    std::string m_logPath = m_dir.path() + "/journal.txt";
};

TEST_F(TextManagerTest, TheHundredAndFirstLineDropsTheFirstAndMovesItsWindow) {
    auto* window = dynamic_cast<StandInJournal*>(CGumpManager::OpenGump(nullptr, 7, nullptr, false, false));
    ASSERT_NE(window, nullptr);
    for (int i = 0; i < 100; ++i) TextManager::AddText(("line " + std::to_string(i)).c_str(), 5);
    ASSERT_EQ(TextManager::Lines().size(), 100u);
    window->m_firstShown = &TextManager::Lines().front();
    // The address is taken before the next add and compared afterwards, so the lines must keep
    // their place in memory when the front one is dropped.
    const JournalLine* second = &*std::next(TextManager::Lines().begin());
    const std::int32_t redraws = window->m_redraws;
    TextManager::AddText("line 100", 5);
    EXPECT_EQ(TextManager::Lines().size(), 100u);
    EXPECT_EQ(TextManager::Lines().front().text, "line 1");
    EXPECT_EQ(TextManager::Lines().back().text, "line 100");
    EXPECT_EQ(window->m_firstShown, second);
    EXPECT_EQ(window->m_redraws, redraws + 1);
}

TEST_F(TextManagerTest, LinesAreMeasuredWithFontNineAndWideLinesAreEighteenHigh) {
    TextManager::AddJournalLine("Hello", 3, 0);
    std::int32_t w = 0, h = 0, b = 0;
    // The expected size comes from measuring the same text with font 9, though the line was added
    // with font 3 or hue 3 left out of the measurement.
    ASSERT_TRUE(FontManager::CalcInfo(9, "Hello", w, h, b));
    EXPECT_EQ(TextManager::Lines().back().height, h);
    EXPECT_EQ(TextManager::Lines().back().baseline, b);
    TextManager::AddJournalLineUnicode(u"\u00e9t\u00e9", 3, 0);
    EXPECT_EQ(TextManager::Lines().back().height, 18);
    EXPECT_EQ(TextManager::Lines().back().baseline, 0);
    // Without font 9 both start from 0.
    FontManager::shutdown();
    TextManager::AddJournalLine("Hello", 3, 0);
    EXPECT_EQ(TextManager::Lines().back().height, 0);
    EXPECT_EQ(TextManager::Lines().back().baseline, 0);
}

TEST_F(TextManagerTest, TheUnicodeLogHoldsUnitsAndTheLineEnd) {
    SaveTo(true);
    TextManager::AddText("abc", 0);
    // Each unit is two bytes, low byte first, and the line end is 0x0A before 0x0D, the reverse of
    // the 8-bit log. The file is read while the log is still open, so a line must reach it at
    // once.
    EXPECT_EQ(LogBytes(), (std::vector<std::uint8_t>{'a', 0, 'b', 0, 'c', 0, 0x0A, 0, 0x0D, 0}));
    TextManager::AddTextUnicode(u"\u00e9", 0);
    // One character and two line-end units make 3 units, or 6 bytes, after the 10 of "abc".
    EXPECT_EQ(LogBytes().size(), 10u + 6u);
}

TEST_F(TextManagerTest, TheEightBitLogDropsWideCharactersAndAppends) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // journal appends to it.
    std::ofstream(m_logPath) << "earlier\r\n";
    SaveTo(false);
    TextManager::AddTextUnicode(u"caf\u00e9 \u4e2d!", 0);
    TextManager::AddText("next", 0);
    const std::vector<std::uint8_t> bytes = LogBytes();
    // Both wide characters vanish without a substitute, while the space between them stays.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "earlier\r\ncaf !\r\nnext\r\n");
}

TEST_F(TextManagerTest, ALogThatCannotBeOpenedIsTriedAgain) {
    SaveTo(false);
    Config().journalSaveFile = m_dir.path() + "/missing/journal.txt";
    // The directory is missing, so the open fails and this line is dropped, not held back for the
    // later file.
    TextManager::AddText("lost", 0);
    std::filesystem::create_directory(m_dir.path() + "/missing");
    TextManager::AddText("kept", 0);
    TextManager::CloseJournalLog();
    std::ifstream in(Config().journalSaveFile, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept\r\n");
    // Without saving on, nothing is written.
    Config().saveJournal = false;
    TextManager::AddText("none", 0);
}

TEST_F(TextManagerTest, SuppressedTextIsNeitherStoredLoggedNorShown) {
    SaveTo(false);
    auto* window = dynamic_cast<StandInJournal*>(CGumpManager::OpenGump(nullptr, 7, nullptr, false, false));
    TextManager::Suppress() = true;
    TextManager::AddText("secret", 0);
    TextManager::AddTextUnicode(u"secret", 0);
    TextManager::Suppress() = false;
    EXPECT_TRUE(TextManager::Lines().empty());
    EXPECT_TRUE(LogBytes().empty());
    EXPECT_EQ(window->m_redraws, 0);
}

TEST_F(TextManagerTest, SystemMessagesNeedABitmapFontAndReachTheJournal) {
    // Fonts 25 and -1 have no bitmap font: no gump is made and no line is stored.
    EXPECT_EQ(ShowSystemMessage(0, 25, "nothing"), nullptr);
    EXPECT_EQ(ShowSystemMessage(0, -1, "nothing"), nullptr);
    EXPECT_TRUE(TextManager::Lines().empty());
    // A leftover Speaker kind must not leak into a system message, whose line below carries no
    // speaker prefix.
    TextManager::NextBarkKind() = BarkKind::Speaker;
    CGump* bark = ShowSystemMessage(33, 3, "You are not in a party.");
    ASSERT_NE(bark, nullptr);
    EXPECT_TRUE(bark->IsBarkGump());
    EXPECT_EQ(TextManager::Lines().back().text, "You are not in a party.");  // a system line
    EXPECT_EQ(TextManager::Lines().back().hue, 33);
    // A bark with a speaker, then "You see:"; each sets the kind back to a system line.
    TextManager::NextBarkKind() = BarkKind::Speaker;
    TextManager::SpeakerName() = "Ann";
    // Creating the bark writes the journal line and uses up the kind and the name, so both must be
    // set before each bark.
    CreateGump<StandInTextBark>(nullptr, "hail", 5, 3);
    EXPECT_EQ(TextManager::Lines().back().text, "Ann: hail");
    EXPECT_EQ(TextManager::NextBarkKind(), BarkKind::System);
    EXPECT_TRUE(TextManager::SpeakerName().empty());
    TextManager::NextBarkKind() = BarkKind::YouSee;
    CreateGump<StandInTextBark>(nullptr, "a chest", 5, 3);
    EXPECT_EQ(TextManager::Lines().back().text, "You see: a chest");
    // Barks expire.
    m_session.clock().advance(60000);
    // The gump list must end up empty, so every bark made above has to be gone; bark must not be
    // used after this.
    CGumpManager::UpdateBarks();
    EXPECT_EQ(CGumpManager::firstGump, nullptr);
}

}  // namespace
