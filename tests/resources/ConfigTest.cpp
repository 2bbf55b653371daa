// The configuration file: the directive table, line reading and splitting, what each kind
// of directive reads, the writers and their safe rewrites, the per-character folders and passwords.
#include "shared/base/resources/config.h"

#include <cctype>
#include <climits>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>

#include "resources/LogCapture.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/resources/Directives.h"
#include "shared/base/resources/NetSettings.h"
#include "support/ClientFixture.h"

namespace {

namespace fs = std::filesystem;

// Tests on this fixture begin with the app already running. A test that wants its own file read at
// start-up has to write it, call CApp::shutdown() and then StartApp() again; writing the file
// alone changes nothing in Config().
class ConfigTest : public ClientFixture {
protected:
    // The base set-up comes first, so StartApp finds the install the base prepared. It also runs
    // before the test body, so no file a test writes can be part of this first start.
    void SetUp() override {
        ClientFixture::SetUp();
        StartApp();
    }
    // Gives the shared file byte for byte, line ends included. A file that is not there turns into
    // "<missing>", so a comparison fails with a readable text instead of reading an empty
    // optional.
    std::string MainFile() { return ReadSettingsFile(install.path("qz.cfg")).value_or("<missing>"); }
    // Sets the three names that PerCharacterPath builds a folder from; the shard's name lives in
    // LoginState, the other two in Config. Nothing is written here, but later calls of
    // saveConfigDirective may go to the character's copy instead of the main file.
    void SetCharacter(const std::string& account, const std::string& shard, const std::string& player) {
        Config().accountName = account;
        LoginState().shardName = shard;
        Config().playerName = player;
    }
    // Every file under the install folder that holds `text`.
    std::vector<std::string> FilesHolding(const std::string& text) {
        std::vector<std::string> found;
        // The walk goes down into the per-character folders too, so a text that leaked into a copy
        // is found as well as one in the main file.
        for (const auto& entry : fs::recursive_directory_iterator(install.root())) {
            if (!entry.is_regular_file()) continue;
            // A file that cannot be read counts as not holding the text.
            if (ReadSettingsFile(entry.path().string()).value_or("").find(text) != std::string::npos)
                found.push_back(entry.path().string());
        }
        return found;
    }
};

TEST(ConfigTable, EveryDirectiveIsFoundByItsNameInAnyCaseAndHoldsWhatItsKindNeeds) {
    std::set<std::string> seen;
    for (const DirectiveRow& row : Directives()) {
        const std::string name(row.name);
        // insert reports false in `second` when the name was there already, which is how a doubled
        // row shows up.
        EXPECT_TRUE(seen.insert(name).second) << "twice: " << name;
        std::string upper = name;
        // The detour through unsigned char is needed because toupper is undefined for a negative
        // char.
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        // Compares addresses, not contents: the lookup has to return the very row of the table, so
        // Directives() must hand out the same storage on each call.
        EXPECT_EQ(FindSetting(upper), &row) << name;
        switch (row.kind) {
            case DirectiveKind::Flag:
            case DirectiveKind::TFlag:
            case DirectiveKind::T1Flag:
                EXPECT_NE(row.flag, nullptr) << name;
                break;
            case DirectiveKind::Number:
            case DirectiveKind::Color:
                EXPECT_NE(row.number, nullptr) << name;
                // With low above high there would be no value a number could be held to.
                EXPECT_LE(row.low, row.high) << name;
                break;
            case DirectiveKind::Text:
                EXPECT_NE(row.text, nullptr) << name;
                break;
            case DirectiveKind::Custom:
                break;
        }
        // Checked apart from the switch because the trait does not depend on the kind: a Custom
        // row passes the switch without any pointer, yet still needs its text field if it is
        // marked as a password.
        if (row.Has(kPassword)) {
            EXPECT_NE(row.text, nullptr) << name;
        }
    }
    // The 143 keywords of the file, the scrambler constants and the addresses of the staff-chat
    // and shard-list servers with the messenger id, web server and mail domain; the language
    // choice is the options' alone.
    EXPECT_EQ(seen.size(), 148u);
    // Two lookups share one table. FindSetting finds each row, while FindDirective answers for the
    // file's keywords and so gives null for "Language", just as it does for an unknown or empty
    // name.
    EXPECT_EQ(FindDirective("mousethread"), FindSetting("MouseThread"));
    EXPECT_EQ(FindDirective("Language"), nullptr);
    EXPECT_NE(FindSetting("Language"), nullptr);
    EXPECT_EQ(FindDirective("NoSuchKey"), nullptr);
    EXPECT_EQ(FindDirective(""), nullptr);
    EXPECT_TRUE(OptionsWithoutAField().empty());

    // Which rows a per-character copy leaves alone, which are passwords, which the no-password
    // rule drops, and which only "login.cfg" sets.
    const auto named = [](DirectiveTrait trait) {
        std::set<std::string> names;
        for (const DirectiveRow& row : Directives())
            if (row.Has(trait)) names.insert(std::string(row.name));
        return names;
    };
    // Whole sets are compared, so a trait given to one row too many fails just like one that was
    // lost. Traits may overlap: AcctPassword is account-wide, a password and a remember directive
    // at once.
    EXPECT_EQ(named(kAccountWide),
              (std::set<std::string>{"FullScreen", "RememberAcctPW", "GlobalQueue", "AcctPassword",
                                     "NextLoginKey", "TranslationServer", "TranslationServerIPAddress",
                                     "TranslationServerTranslatorName", "TranslationServerEngineNFWMarker",
                                     "TranslationServerEngineTopicalGlossaries",
                                     "TranslationServerEngineDocumentType", "NumPassTries", "ClientLogin"}));
    EXPECT_EQ(named(kPassword), (std::set<std::string>{"Password", "FilterPassword", "AcctPassword"}));
    EXPECT_EQ(named(kRemember), (std::set<std::string>{"RememberAcctPW", "AcctPassword", "NumPassTries"}));
    EXPECT_EQ(named(kLoginFile), (std::set<std::string>{"LoginServer", "BackupLoginServer"}));
}

// A carriage return and a line feed side by side, in either order, make one line end; two of the
// same character make two, with an empty line between them. A line of 300 characters is cut to its
// first 255, and the other 45 are dropped rather than handed out as a line of their own.
TEST(ConfigReadLine, EveryLineEndFormEndsOneLine) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\n\rb", {"a", "b"}},
        {"a\r\n", {"a"}},
        {"", {}},
        {std::string(300, 'x') + "\ny", {std::string(255, 'x'), "y"}},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        // ReadLine has to tell an empty line, which is a string without characters, from the end
        // of the input, which is no value. If it mixed them up, the loop would stop at the blank
        // line of "a\n\nb" and never see "b".
        std::vector<std::string> lines;
        while (auto line = ReadLine(in)) lines.push_back(*line);
        EXPECT_EQ(lines, c.lines) << c.text.substr(0, 20);
    }
}

// Blanks before the keyword are skipped, but those after the "=" belong to the value: "Key= x = y"
// gives " x = y". In "Key=\tval\tcomment" the tab right after the "=" is passed over and the next
// one ends the value, so "comment" is lost.
TEST(ConfigSplit, KeywordEndsAtTheFirstDelimiterAndTheValueAtATab) {
    struct Case {
        const char* line;
        const char* keyword;
        const char* value;
    };
    const Case cases[] = {
        {"Sound=ON", "Sound", "ON"},
        {"Sound =on", "Sound", "=on"},  // the blank ends the keyword; the "=" is then value
        {"  Music=off", "Music", "off"},
        {"Key=\tval\tcomment", "Key", "val"},
        {"Key= x = y", "Key", " x = y"},
        {"Key", "Key", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        const DirectiveLine d = SplitDirectiveLine(c.line);
        EXPECT_EQ(d.keyword, c.keyword) << c.line;
        EXPECT_EQ(d.value, c.value) << c.line;
    }
}

TEST(ConfigAddress, NumericFormNeedsFourOrFiveDigitsOfPort) {
    struct Case {
        const char* text;
        bool numeric;
    };
    // The check goes by the form of the text: four groups of digits, a comma and the port.
    // "1000.0.0.1" fails for its four-digit group, "10.0.0" for having three groups, and port 25
    // for having two digits.
    const Case cases[] = {{"10.0.0.1,2593", true},      {"10.0.0.1,12345", true}, {"10.0.0.1,25", false},
                          {"10.0.0.1,123456", false},   {"10.0.0,2593", false},   {"1000.0.0.1,2593", false},
                          {"login.example,2593", false}};
    for (const Case& c : cases) EXPECT_EQ(IsNumericAddress(c.text), c.numeric) << c.text;
}

// Each part that a separator ends gets one "_" after it, and empty parts vanish. "a//b" has the
// parts "a" and "b" and becomes "a_b_"; "../../x" keeps just "x" and becomes "x_". A name without
// a separator, such as "Ayla", stays as it is, so "Ayla" and "Ayla " get different folders.
TEST(ConfigNames, SanitizeFolderNameSplitsAtSeparators) {
    struct Case {
        const char* name;
        const char* folder;
    };
    const Case cases[] = {
        {"Ayla.Moon", "Ayla_Moon_"}, {"Ayla ", "Ayla_"}, {"Ayla", "Ayla"}, {"a//b", "a_b_"},
        {"../../x", "x_"},           {"c:\\x", "c_x_"},
        // Nothing left: "_", never the shard's own folder.
        {"..", "_"}, {".", "_"}, {"...", "_"}, {"....", "_"}, {"?*", "_"}, {"", "_"}};
    for (const Case& c : cases) EXPECT_EQ(SanitizeFolderName(c.name), c.folder) << c.name;
    // A 29-character name with a separator grows by one without overflowing anything.
    const std::string longName = std::string(14, 'a') + "." + std::string(14, 'b');
    EXPECT_EQ(SanitizeFolderName(longName), std::string(14, 'a') + "_" + std::string(14, 'b') + "_");
}

// Unlike SanitizeFolderName this rewrites nothing, it answers yes or no. Dots inside a name are
// fine and so is "...", but ".", "..", the empty name, both slashes and control characters are
// refused.
TEST(ConfigNames, AccountAndShardNamesAreUsedAsTheyAreOrRefused) {
    struct Case {
        const char* name;
        bool safe;
    };
    const Case cases[] = {{"My.Shard", true}, {"acct", true}, {"...", true},    {"..", false},
                          {".", false},       {"", false},    {"a/b", false},   {"a\\b", false},
                          {"/abs", false},    {"x\r\ny", false}, {"tab\t", false}, {"del\x7f", false}};
    for (const Case& c : cases) EXPECT_EQ(IsSafeFolderComponent(c.name), c.safe) << c.name;
}

// A refused account or shard name drops the whole path back to the shared "qz.cfg". A player name
// made only of dots is turned into "_" and keeps its folder, but a line end in it sends the path
// to the shared file as well.
TEST_F(ConfigTest, EveryCharacterGetsItsOwnFolderAndBadNamesTheSharedFile) {
    struct Case {
        const char* account;
        const char* shard;
        const char* player;
        const char* path;  // under the settings folder
    };
    const Case cases[] = {
        {"acct", "Shard", "Hero", "Desktop/acct/Shard/Hero/qz.cfg"},
        {"acct", "Shard", ".", "Desktop/acct/Shard/_/qz.cfg"},
        {"acct", "Shard", "...", "Desktop/acct/Shard/_/qz.cfg"},
        {"acct", "Shard", "....", "Desktop/acct/Shard/_/qz.cfg"},
        {"acct", "", "Hero", "qz.cfg"},
        {"..", "Shard", "Hero", "qz.cfg"},
        {"acct", "../..", "Hero", "qz.cfg"},
        {"acct", "a/b", "Hero", "qz.cfg"},
        {"acct", "Shard", "Bad\nName", "qz.cfg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.account) + " " + c.shard + " " + c.player);
        // Sets all three names for each case, so none is left over from the case before.
        SetCharacter(c.account, c.shard, c.player);
        EXPECT_EQ(PerCharacterPath("qz.cfg"), install.path(c.path));
        // The path column also serves as the expected answer here: HaveCharacterNames must be true
        // exactly when the path is not the shared file, or the two would disagree about where a
        // save goes.
        EXPECT_EQ(HaveCharacterNames(), std::string(c.path) != "qz.cfg");
    }
}

TEST(ConfigPasswords, ScrambleReadsBackAndLeavesOtherCharactersAlone) {
    for (std::string text : {std::string("secret~!Z"), std::string("with blank\x80\xff"), std::string()}) {
        std::string scrambled = text;
        ScramblePassword(scrambled);
        // An empty password scrambles to itself, so the inequality can be asked of the other
        // samples only. Those differ because each holds letters, which the scrambling does change.
        if (!text.empty()) {
            EXPECT_NE(scrambled, text);
        }
        EXPECT_EQ(scrambled.size(), text.size());
        UnscramblePassword(scrambled);
        EXPECT_EQ(scrambled, text);
    }
    // The blank and the byte 0x80 come out as they went in. That also means that scrambling does
    // not guarantee a changed text: it takes at least one character that is replaced.
    std::string outside = " \x80";
    ScramblePassword(outside);
    EXPECT_EQ(outside, " \x80");
}

TEST_F(ConfigTest, ReadsDirectivesOfEveryGroup) {
    install.writeText("qz.cfg",
                      "Sound=ON\r\n"                      // flag, any case
                      "Music =on\n"                       // the value is "=on": off
                      "EnableMessenger=false\r\n"         // T flag
                      "PopupHelpSticky=1\r\n"             // T1 flag
                      "SoundVol=128\r\n"                  // number
                      "ToolTipPreDelay=20\r\n"            // clamped to 100
                      "ToolTipFont=7\r\n"                 // clamped to 2
                      "DefaultChar=9\r\n"                 // out of range: ignored
                      "ChatColorText=#ff0000\r\n"         // colour
                      "ProfileColor1=-33\r\n"             // a hue
                      "HighlightColorEnemy=150\r\n"       // notoriety table
                      "PlayerName=Ayla\r\n"               // text
                      "AcctLastName=\r\n"                 // empty: no effect
                      "HdUsage=max\r\n"                   // special
                      "MouseThread=on\r\nMouse=slow\r\n"  // the later line wins
                      "OrderCache=a,StartUp\r\n"
                      "AllowWindowResize=maybe\r\n"  // neither: unchanged
                      "PopupHelpPersistant=0\r\n"
                      "CircleTransPos=10,20\r\n"
                      "EditServer=10.1.2.3,5555\r\n"  // address
                      "TranslationServerIPAddress=10.9.8.7,4444\r\n"
                      "LoginServer=10.0.0.1,2593\r\n"  // ignored in the main file
                      "NoSuchKey=1\r\n"
                      "ClientLogin=5\r\n");
    install.writeText("login.cfg", "LoginServer=login.example,2593\r\nBackupLoginServer=10.0.0.2,12345\r\n");
    // SetUp has already started the app before these two files were written. The settings and
    // login state are put back to their defaults first, so that the values checked below come from
    // the files or from a default, not from that earlier start.
    ResetConfig();
    ResetLoginState();
    CApp::shutdown();
    StartApp();
    const ConfigSettings& c = Config();
    EXPECT_TRUE(c.sound);
    EXPECT_FALSE(c.music);
    EXPECT_FALSE(c.enableMessenger);
    EXPECT_TRUE(c.popupHelpSticky);
    EXPECT_EQ(c.soundVol, 128);
    EXPECT_EQ(c.toolTipPreDelay, 100);
    EXPECT_EQ(c.toolTipFont, 2);
    // The line asked for slot 9; being out of range it is ignored, so the slot still has the 0 it
    // was reset to.
    EXPECT_EQ(LoginState().characterSlot, 0);
    // The colour is packed into five bits per part with red on top: 0xFF keeps its upper five
    // bits, 31, and 31 << 10 is 0x7C00.
    EXPECT_EQ(c.chatColorText, 0x7C00);
    EXPECT_EQ(c.profileColor1, -33);
    // The HighlightColor directives have no field of their own here; the enemy's hue lands in
    // entry 5 of the shared table.
    EXPECT_EQ(Config().notorietyHues[5], 150);
    EXPECT_EQ(Config().playerName, "Ayla");
    EXPECT_TRUE(c.hdUsage);
    // MouseThread and Mouse write the same field. "MouseThread=on" sets it and "Mouse=slow" on the
    // next line clears it, so the order of lines in the file decides.
    EXPECT_FALSE(c.mouseThread);
    EXPECT_TRUE(c.orderCacheOnStartup);
    EXPECT_TRUE(c.allowWindowResize);
    EXPECT_FALSE(c.popupHelpPersistant);
    EXPECT_EQ(c.circleTransY, 20);
    EXPECT_EQ(c.editServerAddress, 0x0A010203u);
    EXPECT_EQ(c.editServerPort, 5555);
    EXPECT_EQ(c.translationServerPort, 4444);
    // An ASSERT, because entry 0 is read right after it and does not exist if the list is empty.
    ASSERT_EQ(LoginState().loginServers.size(), 1u) << "only login.cfg adds login servers";
    // An address that is not in numeric form is kept whole, comma and port included. The backup
    // server below is numeric, and its port is split off into a field.
    EXPECT_EQ(LoginState().loginServers[0].host, "login.example,2593");
    EXPECT_EQ(LoginState().loginServerIndex, 0);
    ASSERT_EQ(LoginState().backupLoginServers.size(), 1u);
    EXPECT_EQ(LoginState().backupLoginServers[0].port, 12345);
}

// One directive line each: what the setting holds after it. Numbers read the leading digits
// (0 when there are none) and are then held to their range.
TEST_F(ConfigTest, EachKindReadsItsValueAndNumbersKeepToTheirRange) {
    struct Case {
        const char* line;
        // Called after the directive has been set. Flags, colours and numbers all fit into the
        // 64-bit result; settings that hold text are turned into a comparison that gives 1 or 0.
        std::function<std::int64_t()> setting;
        std::int64_t expected;
    };
    // The getters below hold on to this reference while the loop resets the settings again and
    // again, so ResetConfig has to write into the same object and not replace it.
    const auto& c = Config();
    // A number outside its range meets one of three ends. Most are held to the nearest bound, as
    // 999 becomes 255 for MusicVol; CacheSize and DefaultChar refuse it and keep what they had;
    // NextLoginKey keeps the low byte, so 258 becomes 258 - 256 = 2. Missing digits read as 0 and
    // then meet the range too, which is why "soon" gives 100 for ToolTipPreDelay.
    const Case cases[] = {
        {"Sound=ON", [&] { return c.sound; }, 1},
        {"Sound=true", [&] { return c.sound; }, 0},  // a plain flag takes no "true"
        {"EnableMessenger=True", [&] { return c.enableMessenger; }, 1},
        {"EnableMessenger=1", [&] { return c.enableMessenger; }, 0},
        {"PopupHelpSticky=1", [&] { return c.popupHelpSticky; }, 1},
        {"SoundVol=128", [&] { return c.soundVol; }, 128},
        {"SoundVol=12abc", [&] { return c.soundVol; }, 12},
        {"SoundVol=loud", [&] { return c.soundVol; }, 0},
        {"SoundVol=-4", [&] { return c.soundVol; }, 0},
        {"MusicVol=999", [&] { return c.musicVol; }, 255},
        {"LastTip=99999999999", [&] { return c.lastTip; }, INT32_MAX},
        {"BarkTimeModifier=none", [&] { return c.barkTimeModifier; }, 0},
        {"ToolTipPreDelay=20", [&] { return c.toolTipPreDelay; }, 100},
        {"ToolTipPreDelay=soon", [&] { return c.toolTipPreDelay; }, 100},
        {"ToolTipFont=7", [&] { return c.toolTipFont; }, 2},
        {"ToolTipFont=-3", [&] { return c.toolTipFont; }, 0},
        {"PopupHelpTextFont=1", [&] { return c.popupHelpTextFont; }, 1},
        {"LastServerID=-9", [&] { return c.lastServerID; }, 0},
        {"CacheSize=500", [&] { return c.cacheSize; }, 500},
        {"CacheSize=999999", [&] { return c.cacheSize; }, 0},  // refused: it stays
        {"CacheSize=big", [&] { return c.cacheSize; }, 0},
        {"NextLoginKey=258", [&] { return c.nextLoginKey; }, 2},  // one byte
        {"NextLoginKey=x", [&] { return c.nextLoginKey; }, 0},
        {"DefaultChar=3", [] { return LoginState().characterSlot; }, 3},
        {"DefaultChar=9", [] { return LoginState().characterSlot; }, 0},  // out of range: the slot stays
        {"ClientLogin=seven", [&] { return c.clientLogin; }, 0},
        {"ChatColorText=#ff0000", [&] { return c.chatColorText; }, 0x7C00},
        {"ChatColorText=#12", [&] { return c.chatColorText; }, 32736},  // not a colour: it stays
        {"ProfileColor1=-33", [&] { return c.profileColor1; }, -33},
        {"ProfileColor1=red", [&] { return c.profileColor1; }, 2144},
        {"FullScreenRes=800x600", [&] { return c.fullScreenRes == "800x600"; }, 1},
        {"AcctLastName=", [&] { return c.accountLastName.empty(); }, 1},
    };
    for (const Case& test : cases) {
        // Needed for each case, since several expect a setting to stay at its default. Without it
        // "CacheSize=999999" would find the 500 of the case before it instead of 0.
        ResetConfig();
        ResetLoginState();
        // The text goes through the same splitting as a line of a file, and `line` must live on
        // through the next call, which gets a pointer into its value.
        const DirectiveLine line = SplitDirectiveLine(test.line);
        setConfigDirective(line.keyword, line.value.c_str(), false);
        EXPECT_EQ(test.setting(), test.expected) << test.line;
    }
}

TEST_F(ConfigTest, BadValuesGetALogLineAndASafeValue) {
    // Has to exist before the directives are set, since the warnings counted below are those it
    // catches.
    LogCapture log;
    struct Case {
        const char* name;
        const char* value;
    };
    const Case cases[] = {{"SoundVol", "loud"},
                          {"CacheSize", "-5"},
                          {"CacheSize", "999999"},
                          {"ChatColorSelfText", "#12"},
                          {"EditServer", "10.0.0.1,70000"},
                          {"TranslationServerIPAddress", "10.0.0.1,99999"}};
    for (const Case& c : cases) setConfigDirective(c.name, c.value, false);
    EXPECT_EQ(Config().soundVol, 0) << "no digits read as 0";
    EXPECT_EQ(Config().cacheSize, 0);
    EXPECT_EQ(Config().chatColorSelfText, 32767);
    // 70000 does not fit into 16 bits and would wrap to 70000 - 65536 = 4464. The port stays at 0
    // instead, and the translation server below keeps its default of 28888.
    EXPECT_EQ(Config().editServerPort, 0);
    EXPECT_EQ(Config().translationServerPort, 28888);
    // Six bad values give at least one warning each; more than one for a value is allowed.
    EXPECT_GE(log.warnings(), 6);
    // A ninth login server and a port above 65535 are refused, not wrapped.
    for (int i = 0; i < 10; ++i)
        setConfigDirective("LoginServer", ("10.0.0." + std::to_string(i) + ",2593").c_str(), false);
    // 65536 would wrap to 0. The whole entry is dropped, not just its port, so the list checked
    // below stays empty.
    setConfigDirective("BackupLoginServer", "host.example,65536", false);
    EXPECT_EQ(LoginState().loginServers.size(), kMaxLoginServers);
    EXPECT_TRUE(LoginState().backupLoginServers.empty());
    // A name that is no directive changes nothing and says so.
    const int errors = log.count("", LogCapture::Kind::Error);
    setConfigDirective("NoSuchKey", "1", false);
    saveConfigDirective("NoSuchKey", "1");
    // The number of errors is compared with the one taken just before, so earlier ones do not
    // matter. One of the two comes from setting the unknown name and one from saving it.
    EXPECT_EQ(log.count("", LogCapture::Kind::Error), errors + 2);
}

TEST_F(ConfigTest, SavingAppendsThenRewritesInPlaceKeepingEveryOtherLine) {
    // The line ends are mixed on purpose: "Sound=on" ends in a bare line feed, which must survive
    // until that very line is rewritten.
    install.writeText("qz.cfg", "; my notes\r\nSound=on\nClientLogin=5\r\n");
    saveConfigDirective("FrameSkipping", "on");
    // A directive the file does not have yet goes to the end. No character is set, so
    // saveConfigDirective writes the main file here.
    EXPECT_EQ(MainFile(), "; my notes\r\nSound=on\nClientLogin=5\r\nFrameSkipping=on\r\n");
    saveConfigDirective("FrameSkipping", "off");
    EXPECT_EQ(MainFile(), "; my notes\r\nSound=on\nClientLogin=5\r\nFrameSkipping=off\r\n");
    saveMainConfigDirective("Sound", "off");
    // The rewritten line keeps its place but now ends in "\r\n", while the note and the other
    // directives are as before.
    EXPECT_EQ(MainFile(), "; my notes\r\nSound=off\r\nClientLogin=5\r\nFrameSkipping=off\r\n");
}

TEST_F(ConfigTest, DirectiveAppendedAfterALastLineWithoutItsEnd) {
    // The last line has no end. Appending straight after it would give "Sound=offMusic=on", one
    // line whose value is "offMusic=on", so the save has to end the old line first.
    install.writeText("qz.cfg", "Sound=off");
    saveConfigDirective("Music", "on");
    EXPECT_EQ(MainFile(), "Sound=off\r\nMusic=on\r\n");
    CApp::shutdown();
    StartApp();
    EXPECT_FALSE(Config().sound) << "the old value is not corrupted";
    EXPECT_TRUE(Config().music);
}

TEST_F(ConfigTest, InterruptedSaveLeavesTheOldFileWhole) {
    install.writeText("qz.cfg", "Sound=on\r\nMusic=on\r\n");
    // Makes the next rename fail, once. A save writes the new text beside the old file and then
    // renames it into place, so a failure at this step leaves the old file untouched.
    FailNextSettingsRenameForTest();
    saveConfigDirective("Sound", "off");
    EXPECT_EQ(MainFile(), "Sound=on\r\nMusic=on\r\n");
    // The failure has been used up, and whatever the first attempt left behind must not stop this
    // one.
    saveConfigDirective("Sound", "off");
    EXPECT_EQ(MainFile(), "Sound=off\r\nMusic=on\r\n");
}

TEST_F(ConfigTest, SaveWithoutATemporaryFileLeavesTheOldFileWhole) {
    // The test relies on the writer using exactly this name. The folder made there blocks the
    // temporary file; under another name the first save would succeed and the check after it would
    // fail.
    const std::string main = install.path("qz.cfg"), temporary = main + ".tmp";
    install.writeText("qz.cfg", "Sound=on\r\nMusic=on\r\n");
    // No temporary file can be made there: the save fails and the file stays as it was.
    fs::create_directory(temporary);
    saveConfigDirective("Sound", "off");
    EXPECT_EQ(MainFile(), "Sound=on\r\nMusic=on\r\n");
    fs::remove(temporary);
    saveConfigDirective("Sound", "off");
    EXPECT_EQ(MainFile(), "Sound=off\r\nMusic=on\r\n");
}

TEST_F(ConfigTest, ValueWithALineEndCannotAddDirectives) {
    install.writeText("qz.cfg", "Sound=on\r\n");
    saveMainConfigDirective("PlayerName", "Evil\r\nFileManagerAddSearchPath=/tmp\nSound=off");
    // The line ends are taken out and the pieces joined, so what would have been three directives
    // is one long value of PlayerName. After the restart "Sound=off" is therefore just part of a
    // name, and the sound stays on.
    EXPECT_EQ(MainFile(), "Sound=on\r\nPlayerName=EvilFileManagerAddSearchPath=/tmpSound=off\r\n");
    CApp::shutdown();
    StartApp();
    EXPECT_TRUE(Config().sound);
}

TEST_F(ConfigTest, PerCharacterCopyGetsItsFolderMadeOrFallsBackToTheMainFile) {
    install.writeText("qz.cfg", "Sound=on\r\nClientLogin=5\r\n");
    SetCharacter("acct", "Shard One", "Ayla.Moon");
    saveConfigDirective("Sound", "off");
    // The blank in the shard's name is kept, since that name is used as it is, whereas the
    // player's name goes through SanitizeFolderName and becomes "Ayla_Moon_".
    const std::string copy = install.path("Desktop/acct/Shard One/Ayla_Moon_/qz.cfg");
    // The new copy starts out with the lines of the main file and then gets the change, which is
    // why ClientLogin=5 is in it. The main file keeps its own Sound=on.
    EXPECT_EQ(ReadSettingsFile(copy).value_or("<missing>"), "Sound=off\r\nClientLogin=5\r\n");
    EXPECT_EQ(MainFile(), "Sound=on\r\nClientLogin=5\r\n");
    // A file where the shard's folder should be: the save goes to "qz.cfg" instead.
    install.writeText("Desktop/acct/Blocked", "not a folder");
    LoginState().shardName = "Blocked";
    saveConfigDirective("Music", "off");
    EXPECT_NE(MainFile().find("Music=off\r\n"), std::string::npos);
}

TEST_F(ConfigTest, ShardNameFromTheServerCannotLeaveTheDesktopFolder) {
    SetCharacter("..", "../../..", "../../x");
    saveConfigDirective("Sound", "off");
    const fs::path desktop = install.root() / "Desktop";
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(install.root())) {
        if (!entry.is_regular_file() || entry.path().filename() != "qz.cfg") continue;
        ++files;
        // Both sides are resolved first, so that ".." parts or a temporary folder reached through
        // a symbolic link cannot upset the comparison of paths.
        const std::string path = fs::weakly_canonical(entry.path()).string();
        if (path != fs::weakly_canonical(install.root() / "qz.cfg").string()) {
            // rfind with start 0 can match at the front alone, so a result of 0 means that the
            // path begins with the Desktop folder.
            EXPECT_EQ(path.rfind(fs::weakly_canonical(desktop).string(), 0), 0u) << path;
        }
    }
    // Such names are refused, not cleaned: the save goes to the shared file.
    EXPECT_EQ(files, 1);
    EXPECT_FALSE(fs::exists(desktop));
    // The walk above sees nothing outside the install folder. Had the save climbed out of it, the
    // missing line in the main file would show it here.
    EXPECT_NE(MainFile().find("Sound=off\r\n"), std::string::npos);
}

TEST_F(ConfigTest, RepeatedWorldEntryAddsTheSearchPathOnce) {
    install.writeText("qz.cfg",
                      "FileManagerAddSearchPath=" + install.path("extra/") + "\r\nClientLogin=5\r\n");
    // Twelve reads are more than the file manager has room for search paths, where a tenth is
    // fatal. Adding the folder again on each read would end the program before the count below.
    for (int entry = 0; entry < 12; ++entry) readConfig("qz.cfg", true);
    const auto paths = FileManager::searchPaths();
    EXPECT_EQ(std::count(paths.begin(), paths.end(), install.path("extra/")), 1);
}

TEST_F(ConfigTest, PerCharacterCopyIgnoresTheAccountWideDirectives) {
    SetCharacter("acct", "shard", "Ayla");
    install.writeText("Desktop/acct/shard/Ayla/qz.cfg", "FullScreen=on\r\nSound=off\r\nClientLogin=0\r\n");
    readConfig("qz.cfg", true);
    EXPECT_FALSE(Config().fullScreen);
    // Sound is not account-wide, so it is taken from the copy. This shows that the file was really
    // read and that FullScreen was passed over, not that the read found nothing.
    EXPECT_FALSE(Config().sound);
    EXPECT_EQ(Config().clientLogin, 2) << "kept from the main file read at start-up";
}

TEST_F(ConfigTest, FirstReadOfARunSwitchesTheFilterOffForNewPlayersOnce) {
    install.writeText("qz.cfg", "ClientLogin=1\r\n");
    // The start in SetUp has already used up the first read of the run, so the marks are cleared
    // to get another one.
    ResetConfigRunMarks();
    readConfig("qz.cfg", true);
    EXPECT_FALSE(Config().obscenityFilter);
    // The filter is switched off in the file as well as in memory; otherwise the next start would
    // bring the old setting back.
    EXPECT_NE(MainFile().find("ObscenityFilter=off\r\n"), std::string::npos);
    install.writeText("qz.cfg", "ClientLogin=1\r\nObscenityFilter=on\r\n");
    // ClientLogin is still 1, so the player counts as new as before. What differs is that the
    // first read is over, and the "on" in the file is left alone.
    readConfig("qz.cfg", true);
    EXPECT_TRUE(Config().obscenityFilter) << "only the first read of a run";
}

TEST_F(ConfigTest, GetQZCfgDirectiveTakesTheLastValueUpToABlank) {
    install.writeText("qz.cfg", "UserLanguageCodeString=deu extra\r\nUserLanguageCodeString=fra x\r\n");
    std::string value;
    // Reads the file itself, without a restart or readConfig in between. The later line wins and
    // its value ends at the blank: "fra x" gives "fra".
    EXPECT_TRUE(getQZCfgDirective("UserLanguageCodeString", &value));
    EXPECT_EQ(value, "fra");
    EXPECT_FALSE(getQZCfgDirective("EditServer", &value));
}

TEST_F(ConfigTest, ResolveHostAddressTakesThePortAndRefusesLargeOnes) {
    // All five start at 9, a value neither call should leave, so a result that was never written
    // would be noticed.
    int a = 9, b = 9, c = 9, d = 9, port = 9;
    ResolveHostAddress("127.0.0.1,2593", &a, &b, &c, &d, &port);
    EXPECT_EQ((std::vector<int>{a, b, c, d, port}), (std::vector<int>{127, 0, 0, 1, 2593}));
    ResolveHostAddress("127.0.0.1,70000", &a, &b, &c, &d, &port);
    // A refused port clears the address too: the 127 and the 1 of the call before must not remain
    // beside a port of 0.
    EXPECT_EQ((std::vector<int>{a, b, c, d, port}), (std::vector<int>{0, 0, 0, 0, 0}));
}

TEST_F(ConfigTest, PasswordsGoToTheSecretStoreAndNeverIntoAFile) {
    const std::string password = "Pa55word!";
    std::string scrambled = password;
    ScramblePassword(scrambled);
    // AcctID has to be in the file at the restart, because the entry in the store is filed under
    // the account's name.
    install.writeText("qz.cfg", "ClientLogin=5\r\nAcctID=acct\r\n");
    CApp::shutdown();
    StartApp();
    // Callers pass the scrambled form, while the store is expected to hold the plain one, so the
    // save has to unscramble it on the way.
    saveConfigDirective("AcctPassword", scrambled.c_str());
    saveMainConfigDirective("Password", scrambled.c_str());
    saveConfigDirective("FilterPassword", scrambled.c_str());
    Config().playerName = "Ayla";  // per-character copy from here on
    saveConfigDirective("AcctPassword", scrambled.c_str());
    // Writes the options as a whole, a further way by which a password could reach a file.
    SaveConfigOptions();
    EXPECT_TRUE(FilesHolding(password).empty());
    EXPECT_TRUE(FilesHolding(scrambled).empty());
    // Finds "AcctPassword=" and "FilterPassword=" too, as both end in this text; even a line with
    // an empty value would be caught.
    EXPECT_TRUE(FilesHolding("Password=").empty());
    EXPECT_EQ(secrets.lookup("AcctPassword@acct"), password);
    // The next run reads it back from the store.
    CApp::shutdown();
    ResetConfigRunMarks();
    StartApp();
    EXPECT_EQ(Config().accountPassword, password);
}

TEST_F(ConfigTest, OldFileWithAPasswordIsReadOnceAndRewrittenWithoutIt) {
    std::string scrambled = "OldSecret";
    ScramblePassword(scrambled);
    install.writeText("qz.cfg", "AcctID=acct\r\nAcctPassword=" + scrambled + "\r\nClientLogin=5\r\n");
    CApp::shutdown();
    StartApp();
    // The start does three things with the old line: it unscrambles the password into the
    // settings, puts it into the store under the AcctID of the same file, and removes the line
    // together with its end.
    EXPECT_EQ(Config().accountPassword, "OldSecret");
    EXPECT_EQ(secrets.lookup("AcctPassword@acct"), "OldSecret");
    EXPECT_EQ(MainFile(), "AcctID=acct\r\nClientLogin=5\r\n");
}

TEST_F(ConfigTest, WithoutASecretStoreOnlyTheAccountNameIsRememberedAndTheLogSaysSoOnce) {
    MemorySecretStore none(false);
    InstallSecretStore(&none);
    LogCapture log;
    install.writeText("qz.cfg", "ClientLogin=5\r\n");
    saveConfigDirective("AcctID", "acct");
    saveConfigDirective("AcctPassword", "x");
    // The second save is there for the log: two passwords are turned away, but the message may
    // appear once.
    saveConfigDirective("AcctPassword", "y");
    EXPECT_EQ(MainFile(), "ClientLogin=5\r\nAcctID=acct\r\n");
    EXPECT_EQ(log.count("no secret store"), 1);
}

TEST_F(ConfigTest, NoPasswordFlagKeepsTheRememberDirectivesOutOfTheFile) {
    install.writeText("qz.cfg", "RememberAcctPW=on\r\nClientLogin=5\r\n");
    LoginState().noPassword = true;
    saveConfigDirective("RememberAcctPW", "on");
    saveConfigDirective("NumPassTries", "3");
    // Saving under this flag does more than skip the write: the RememberAcctPW line that was
    // already in the file is removed, and NumPassTries is not added.
    EXPECT_EQ(MainFile(), "ClientLogin=5\r\n");
}

TEST_F(ConfigTest, GamePlaySizeFromTheFileReachesTheDisplay) {
    // The display must be up before the directive is set, as it follows the changes made while it
    // runs and, as the end of the test shows, none after its shutdown.
    GraphicManager::startup();
    setConfigDirective("GamePlayWindowSize", "800x600", false);
    EXPECT_EQ(GraphicManager::GetGamePlayWidth(), 800);
    setConfigDirective("GamePlayWindowSize", "wide", false);  // no size: the display keeps its own
    EXPECT_EQ(GraphicManager::GetGamePlayHeight(), 600);
    // The setting itself takes any text. Setting and display may therefore differ, here "wide"
    // against 800 by 600.
    EXPECT_EQ(Config().gamePlayWindowSize, "wide");
    GraphicManager::shutdown();
    setConfigDirective("GamePlayWindowSize", "800x600", false);
    EXPECT_EQ(GraphicManager::GetGamePlayWidth(), 640) << "the display that shut down watches nothing";
}

}  // namespace

TEST_F(ConfigTest, EditServerAndScrambleKeysReachTheConnection) {
    LogCapture log;
    install.writeText("qz.cfg",
                      "EditServer=10.1.2.3,5555\r\n"
                      "LoginScrambleKeys=1,0x2,ffff,4,5,6,FFFFFFFF\r\n");
    readConfig("qz.cfg", true);
    EXPECT_TRUE(GetNetSettings().editServer);
    // The seven values are read as hexadecimal with or without "0x", so "ffff" is 0xFFFF, and the
    // last one fills all 32 bits.
    const LoginScrambleKeys expected{1, 2, 0xFFFF, 4, 5, 6, 0xFFFFFFFF};
    EXPECT_EQ(GetNetSettings().scrambleKeys, expected);

    // A bad key line keeps the constants it had, with a log line.
    install.writeText("qz.cfg", "LoginScrambleKeys=1,2,3\r\n");
    const int before = log.warnings();
    readConfig("qz.cfg", true);
    // Three values are too few, and the line is refused as a whole. Had it been taken in part, the
    // third constant would now be 3 instead of 0xFFFF.
    EXPECT_EQ(GetNetSettings().scrambleKeys, expected);
    EXPECT_GT(log.warnings(), before);

    ResetConfig();
    // The reset has to reach the connection's settings as well, not just Config(), or a server and
    // constants from an earlier file would stay in use.
    EXPECT_FALSE(GetNetSettings().editServer);
    EXPECT_EQ(GetNetSettings().scrambleKeys, LoginScrambleKeys{});
}
