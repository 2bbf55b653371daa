// The option tables: access by wide name, the per-character overrides and restart flag, the
// choice consistency rule, the option block that the two savers write, and the owners that
// act on a choice at once.
#include "shared/base/resources/ConfigOptions.h"

#include "resources/LogCapture.h"
#include "shared/base/foundation/CUnicodeString.h"
#include "shared/base/media/MusicManager.h"
#include "shared/base/media/SoundManager.h"
#include "shared/base/resources/SettingWatchers.h"
#include "support/ClientFixture.h"

namespace {

// Exercises the option tables through wide names on a started client, comparing what the setters
// store with the config fields, the restart flag and the settings files. The saving tests write a
// file by hand, save, and compare text, since the saver must keep the user's own lines and replace
// only its block. The last tests follow a choice outwards, to watchers, the window and the sound
// and music players. Name turns plain literals into the wide strings the tables take.
CUnicodeString Name(const char* text) {
    return CUnicodeString(text);
}

class ConfigOptionsTest : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        StartApp();
    }
    // A missing file becomes a visible text, so a comparison fails with a readable message.
    std::string MainFile() { return ReadSettingsFile(install.path("qz.cfg")).value_or("<missing>"); }
};

TEST_F(ConfigOptionsTest, OnOffOptionsByNameWithPerCharacterOverrides) {
    Config().sound = false;
    EXPECT_FALSE(GetSavedOnOffConfigOption(Name("Sound")));
    // The default getter ignores the current setting: sound is off here, yet its default is still
    // on.
    EXPECT_TRUE(GetDefaultOnOffConfigOption(Name("Sound")));
    EXPECT_TRUE(IsSavedOnOffConfigOption(Name("UnicodeSpeech$")));
    EXPECT_FALSE(IsSavedOnOffConfigOption(Name("UnicodeSpeech")));
    EXPECT_FALSE(GetSavedOnOffConfigOption(Name("UnicodeSpeech")));
    EXPECT_FALSE(GetSavedOnOffConfigOption(Name("UnicodeSpeech$"))) << "no override: the global value";
    // The trailing $ addresses the character's override. With none set it reads the global false,
    // so storing false changes nothing and must not ask for a restart.
    SetSavedOnOffConfigOption(Name("UnicodeSpeech$"), false);
    EXPECT_FALSE(ConfigRestartNeeded()) << "the value it already has";
    SetSavedOnOffConfigOption(Name("UnicodeSpeech$"), true);
    EXPECT_TRUE(ConfigRestartNeeded());
    EXPECT_TRUE(GetSavedOnOffConfigOption(Name("UnicodeSpeech$")));
    EXPECT_FALSE(Config().unicodeSpeech) << "the global setting is not touched";
    // Names match as prefixes of the rows, the first row winning.
    EXPECT_TRUE(IsSavedOnOffConfigOption(Name("Foot")));
    EXPECT_FALSE(IsSavedOnOffConfigOption(Name("NoSuchOption")));
}

TEST_F(ConfigOptionsTest, ColourNumberFontAndPseudoNames) {
    SetSavedColorConfigOption(Name("ChatColorText"), 0x1234);
    EXPECT_EQ(GetSavedColorConfigOption(Name("ChatColorText")), 0x1234);
    EXPECT_EQ(GetDefaultColorConfigOption(Name("PartyMessageColor")), 144);
    // Nothing has set this option, yet its saved value is 368 and its default 144, so one getter
    // cannot stand in for the other.
    EXPECT_EQ(GetSavedColorConfigOption(Name("PartyMessageColor")), 368);
    // The % names reach character data rather than the global settings. The slot chosen here
    // decides which speech hue is written, so it must be set first.
    LoginState().characterSlot = 3;
    SetSavedColorConfigOption(Name("%SpeechHue"), 77);
    EXPECT_EQ(GetSavedColorConfigOption(Name("%SpeechHue")), 77);
    EXPECT_EQ(CApp::state().charSpeechHues[3], 77);
    const int random = GetDefaultColorConfigOption(Name("%EmoteHue"));
    // This default is checked only as a range, 1 to 1000, not as a fixed hue.
    EXPECT_GE(random, 1);
    EXPECT_LE(random, 1000);
    SetSavedColorConfigOption(Name("HighlightColorEnemy"), 200);
    EXPECT_EQ(Config().notorietyHues[5], 200);
    SetSavedNumberConfigOption(Name("SoundVol"), 10);
    EXPECT_EQ(GetSavedNumberConfigOption(Name("SoundVol")), 10);
    // An unknown name is not an error for the number getter; it yields 0.
    EXPECT_EQ(GetDefaultNumberConfigOption(Name("Nothing")), 0);
    SetSavedFontConfigOption(Name("ToolTipFont"), 2);
    EXPECT_EQ(GetSavedFontConfigOption(Name("ToolTipFont")), 2);
    EXPECT_EQ(GetDefaultRadioConfigOption(Name("Language")), "English");
}

TEST_F(ConfigOptionsTest, LargeGamePlaySizeRaisesTheFullScreenResolution) {
    LogCapture log;
    SetSavedRadioConfigOption(Name("GamePlayWindowSize"), Name("800x600"));
    // The setter was given only the game play size, but the full screen resolution has to follow
    // so that it is not the smaller of the two. The warning names the option that was set, not the
    // one that was raised.
    EXPECT_EQ(GetSavedRadioConfigOption(Name("FullScreenRes")), "800x600");
    EXPECT_TRUE(ConfigRestartNeeded());
    EXPECT_EQ(log.count("cannot set 'GamePlayWindowSize' to '800x600'", LogCapture::Kind::Warning), 1);
}

TEST_F(ConfigOptionsTest, OptionBlockFollowsTheUsersLinesAndRoundTripsByteForByte) {
    // The file is written after the client has started and is not read before the save. Its
    // Sound=off is therefore dropped and replaced by the value in memory, while the comment and
    // the ClientLogin line stay above the block and the trailing blank lines disappear.
    install.writeText("qz.cfg", "; my notes\r\nSound=off\r\nClientLogin=5\r\n\r\n\r\n");
    // Each 5-bit channel holds 31, and 31 * 8 = 248 = f8, hence #f8f8f8 in the file.
    Config().chatColorInput = 0x7FFF;
    Config().notorietyHues[1] = 90;
    Config().soundVol = 100;
    Config().gamePlayWindowSize = "800x600";
    // Set through the override name, the choice appears in the block as plain Use565, without the
    // $.
    SetSavedOnOffConfigOption(Name("Use565$"), true);
    SaveConfigOptionsOldWay();
    const std::string first = MainFile();
    EXPECT_EQ(
        first.rfind("; my notes\r\nClientLogin=5\r\n;------------------------------\r\nSound=on\r\n", 0), 0u)
        << first;
    for (const char* line :
         {"ChatColorInput=#f8f8f8\r\n", "HighlightColorInnocent=90\r\n", "SoundVol=100\r\n",
          "GamePlayWindowSize=800x600\r\n", "Use565=on\r\n", "RememberAcctPW=off\r\n"})
        EXPECT_NE(first.find(line), std::string::npos) << line;
    EXPECT_EQ(first.find("MusicVol="), std::string::npos) << "defaults are not written";
    // Saving again must replace the earlier block. Appending a second one, or adding a blank line,
    // would let the file grow with each save.
    SaveConfigOptionsOldWay();
    EXPECT_EQ(MainFile(), first);
    // Read back, the file gives the same settings and so the same block again.
    ResetConfig();
    HueManager::shutdown();
    readConfig("qz.cfg", true);
    SaveConfigOptionsOldWay();
    EXPECT_EQ(MainFile(), first);
}

TEST_F(ConfigOptionsTest, PerCharacterCopyIsWrittenOnlyWhenItExistsAndWithoutPasswordLines) {
    install.writeText("qz.cfg", "ClientLogin=5\r\n");
    Config().accountName = "acct";
    LoginState().shardName = "shard";
    SaveConfigOptions();
    const std::string copy = install.path("Desktop/acct/shard/QZ Player/qz.cfg");
    // The first save does not create the copy. Only a file that is already there, such as the one
    // written next, gets rewritten.
    EXPECT_FALSE(ReadSettingsFile(copy));
    install.writeText("Desktop/acct/shard/QZ Player/qz.cfg",
                      "RememberAcctPW=on\r\nNumPassTries=3\r\nJournalSaveFile=j.txt\r\n");
    SaveConfigOptions();
    const std::string text = ReadSettingsFile(copy).value_or("");
    EXPECT_EQ(text.rfind("JournalSaveFile=j.txt\r\n;------------------------------\r\n", 0), 0u) << text;
    // The main file does carry a RememberAcctPW line, so leaving it out applies to the character's
    // copy. The old lines for both names are removed, while JournalSaveFile is kept above the
    // block.
    EXPECT_EQ(text.find("RememberAcctPW"), std::string::npos);
    EXPECT_EQ(text.find("NumPassTries"), std::string::npos);
    EXPECT_EQ(install.readFile("Desktop/acct/shard/QZ Player/chardata.mul").size(), kCharDataSize)
        << "character data saved too";
}

TEST_F(ConfigOptionsTest, WatchersHearTheNewValueBeforeItIsStoredAndOnlyFromTheirSource) {
    std::vector<std::string> heard;
    WatchSetting("SoundVol", SettingSource::Options, "test", [&](const SettingValue& value) {
        // Reading the config inside the callback shows the order: the watcher is told 10 while the
        // setting still holds the old 255.
        heard.push_back("options " + std::to_string(value.number) + " over " +
                        std::to_string(Config().soundVol));
    });
    WatchSetting("SoundVol", SettingSource::File, "test",
                 [&](const SettingValue& value) { heard.push_back("file " + std::to_string(value.number)); });
    SetSavedNumberConfigOption(Name("SoundVol"), 10);
    // The text 300 is limited to 255 before the file watcher hears it, and the options watcher
    // stays silent.
    setConfigDirective("SoundVol", "300", false);
    // The callbacks hold references to the local list, so they must be forgotten before the test
    // returns. The 20 set next is stored but not heard.
    ForgetSettingWatchers("test");
    SetSavedNumberConfigOption(Name("SoundVol"), 20);
    EXPECT_EQ(heard, (std::vector<std::string>{"options 10 over 255", "file 255"}));
    EXPECT_EQ(Config().soundVol, 20);
}

TEST_F(ConfigOptionsTest, TheWindowAndThePlayersActAtOnceOnTheOptions) {
    plat::HeadlessWindow& w = OpenWindow();
    // In the world, where full screen takes the "FullScreenRes" size.
    GraphicManagerHooks().inWorld = [] { return true; };
    SetSavedOnOffConfigOption(Name("FullScreen"), true);
    EXPECT_TRUE(w.display().mode().fullScreen);
    EXPECT_TRUE(Config().fullScreen);
    // A new resolution while in full screen leaves it and enters it again at that size.
    SetSavedRadioConfigOption(Name("FullScreenRes"), Name("800x600"));
    EXPECT_TRUE(w.display().mode().fullScreen);
    EXPECT_EQ(w.display().mode().width, 800);
    SetSavedOnOffConfigOption(Name("FullScreen"), false);
    EXPECT_FALSE(w.display().mode().fullScreen);

    SoundManager::CSoundManager();
    MusicManager::CMusicManager();
    // Both players must exist before this point, as they react to the change itself.
    SetSavedOnOffConfigOption(Name("Sound"), false);
    SetSavedOnOffConfigOption(Name("Music"), false);
    EXPECT_FALSE(SoundManager::IsEnabled());
    EXPECT_FALSE(MusicManager::IsEnabled());
    SoundManager::shutdown();
    MusicManager::shutdown();
    // The player was already disabled before it shut down, so it could only become enabled here by
    // still hearing the option. The setting itself is stored regardless.
    SetSavedOnOffConfigOption(Name("Sound"), true);
    EXPECT_FALSE(SoundManager::IsEnabled()) << "a player that shut down watches nothing";
    EXPECT_TRUE(Config().sound);
}

}  // namespace
