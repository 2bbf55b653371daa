// The language manager: choosing the language, "langcode.iff", finding and keeping sections.
#include "shared/base/resources/LanguageManager.h"

#include <gtest/gtest.h>

#include "resources/LanguageTestInstall.h"
#include "resources/LogCapture.h"
#include "shared/base/resources/ConfigSettings.h"

TEST(LanguageManager, ChoosesTheUsersLanguage) {
    struct Case {
        const char* system;
        const char* configured;
        const char* chosen;
        bool warned;
    };
    const Case cases[] = {
        {"deu", "", "deu", false},        // the locale, when listed
        {"", "", "enu", false},           // no locale: the default
        {"xyz", "", "enu", true},         // a language nobody listed
        {"deu", "fra", "fra", false},     // "UserLanguageCodeString" wins over the locale
        {"deu", "JPNese", "jpn", false},  // three letters, in the list's case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.system) + "/" + c.configured);
        LanguageTestInstall lang;
        LogCapture log;
        lang.start(c.system, c.configured);
        EXPECT_STREQ(LanguageManager::getUserLanguageCodeString(), c.chosen);
        ASSERT_NE(LanguageManager::getUserLanguageCode(), nullptr);
        EXPECT_EQ(LanguageManager::getUserLanguageCode()->code, c.chosen);
        EXPECT_EQ(log.count("not supported by the Translation Server") > 0, c.warned);
        EXPECT_GT(
            log.count("LanguageManager::startup: user language set to '" + std::string(c.chosen) + "'."), 0);
    }
}

TEST(LanguageManager, ReadsTheLanguageList) {
    LanguageTestInstall lang;
    const datagen::LanguageCodeEntry entries[] = {
        {"enu", 101, "English", "United States"},
        {"XQZ", 63, "Unknown", "Nowhere"},  // 63 ('?') means no number; codes are kept in lower case
        {"deu", 102, "German", "Germany"},
        {"deu", 120, "Deutsch", "Austria"},  // listed twice: the later entry wins
    };
    datagen::WriteLanguageCodes(lang.install, entries);
    lang.start("deu");
    EXPECT_EQ(LanguageManager::getLanguageNumber("xqz"), 0);
    EXPECT_EQ(LanguageManager::getLanguageNumber("DEU"), 120);
    EXPECT_EQ(LanguageManager::getLanguageNumber(nullptr), 120);
    EXPECT_STREQ(LanguageManager::getLanguageName(), "Deutsch");
    EXPECT_EQ(LanguageManager::getLanguageNumber("kor"), 101);  // unlisted: the default's number
    EXPECT_STREQ(LanguageManager::getDefaultFileExtension(), "enu");
}

TEST(LanguageManager, MissingOrBrokenLanguageListLeavesTheDefault) {
    {
        LanguageTestInstall lang;
        lang.install.removeFile("language/langcode.iff");
        LogCapture log;
        lang.start("deu");
        EXPECT_GT(log.count("LanguageManager::loadLanguageCodes: file 'langcode.iff'. no bytes read."), 0);
        EXPECT_STREQ(LanguageManager::getUserLanguageCodeString(), "enu");
        EXPECT_STREQ(LanguageManager::getLanguageName(), "English");
    }
    {
        LanguageTestInstall lang;
        auto bytes = datagen::EncodeLanguageCodes(datagen::SampleLanguageCodes());
        bytes.resize(bytes.size() - 20);  // cut inside the last CODE chunk: no length fits any more
        lang.install.writeFile("language/langcode.iff", bytes);
        LogCapture log;
        lang.start("deu");
        EXPECT_GT(log.count("File:langcode.iff, Path:: Cannot enter FORM 'DATA'. Its length"), 0);
        EXPECT_STREQ(LanguageManager::getUserLanguageCodeString(), "enu");
    }
    {
        // A country of two letters leaves fewer than four bytes for its string: that one
        // language is left out and the rest of the list still counts.
        LanguageTestInstall lang;
        const datagen::LanguageCodeEntry entries[] = {{"deu", 102, "German", "Germany"},
                                                      {"eng", 110, "English", "UK"}};
        datagen::WriteLanguageCodes(lang.install, entries);
        LogCapture log;
        lang.start("eng");
        EXPECT_GT(log.count("At end of CHUNK. Not enough data ?"), 0);
        EXPECT_STREQ(LanguageManager::getUserLanguageCodeString(), "enu");
        EXPECT_EQ(LanguageManager::getLanguageNumber("deu"), 102);
    }
}

TEST(LanguageManager, SectionOfTheDefaultLanguageIsFoundAgainNotLoadedTwice) {
    LanguageTestInstall lang;
    lang.section("intro", "enu", {u"Welcome"});
    lang.section("chat", "deu", {u"Hallo"});
    lang.section("chat", "enu", {u"Hello"});
    lang.start("deu");

    LanguageSection* intro = LanguageManager::loadSection("intro", "deu", "intro", false, false, false);
    ASSERT_NE(intro, nullptr);  // preloaded from the default language's file
    EXPECT_EQ(intro->getLanguageCode(), "enu");
    LogCapture log;
    EXPECT_EQ(LanguageManager::loadSection("intro", "deu", "intro", false, false, false), intro);
    EXPECT_EQ(log.count("FileManager::load"), 0);

    LanguageSection* chat = LanguageManager::loadSection("chat", "deu", "chat", false, false, false);
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(*chat->getStr(0), u"Hallo");
    // exactOnly: the user's section is not an answer for the default language.
    LanguageSection* english = LanguageManager::loadSection("chat", "enu", "chat", false, false, true);
    ASSERT_NE(english, nullptr);
    EXPECT_NE(english, chat);
    EXPECT_EQ(*english->getStr(0), u"Hello");
    // Without exactOnly the loaded user's section is found by the second pass.
    EXPECT_EQ(LanguageManager::loadSection("chat", "fra", "chat", false, false, false), chat);

    // A forced load replaces the section by a fresh copy from the file.
    lang.section("intro", "enu", {u"Welcome back"});
    LanguageSection* forced = LanguageManager::loadSection("intro", "deu", "intro", true, false, false);
    ASSERT_NE(forced, nullptr);
    EXPECT_EQ(*forced->getStr(0), u"Welcome back");
    EXPECT_GT(log.count("forcing load of section 'intro' from file 'intro'"), 0);
}

TEST(LanguageManager, MissingSectionIsSearchedForOnce) {
    LanguageTestInstall lang;
    lang.start("enu");
    LogCapture log;
    EXPECT_EQ(LanguageManager::loadSection("nosuch", "enu", "nosuch", false, false, false), nullptr);
    EXPECT_EQ(log.count("cannot load from file 'nosuch'"), 1);
    EXPECT_EQ(LanguageManager::loadSection("nosuch", "enu", "nosuch", false, false, false), nullptr);
    EXPECT_EQ(log.count("cannot load from file 'nosuch'"), 1);
    // Until a forced load, which looks again (and finds the file written meanwhile).
    lang.section("nosuch", "enu", {u"here"});
    EXPECT_NE(LanguageManager::loadSection("nosuch", "enu", "nosuch", true, false, false), nullptr);
}

TEST(LanguageManagerDeathTest, SectionAskedForAsRequiredEndsTheProgramWhenMissing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    LanguageTestInstall lang;
    lang.start("deu");
    EXPECT_EXIT(LanguageManager::loadSection("nosuch", "deu", "nosuch", false, true, false),
                ::testing::ExitedWithCode(1),
                "no section <nosuch> found for language <deu> in file <nosuch>");
}

TEST(LanguageManager, MalformedSectionCountsAsMissing) {
    LanguageTestInstall lang;
    datagen::LanguageSectionDescription d;
    d.name = "chat";
    d.strings = {u"ab"};
    auto bytes = datagen::EncodeLanguageSection(d);
    bytes[bytes.size() - 6] = 0xFF;  // TEXT's length byte: now far past its FORM
    lang.install.writeFile("language/chat.enu", bytes);
    LogCapture log;
    lang.start("enu");
    EXPECT_EQ(LanguageManager::loadSection("chat", "enu", "chat", false, false, false), nullptr);
    EXPECT_GT(log.count("File:language/chat.enu, Path:/DATA/LANG: Cannot enter CHUNK 'TEXT'"), 0);
}

TEST(LanguageManager, ShutdownTwiceAndRestart) {
    LanguageTestInstall lang;
    lang.section("intro", "enu", {u"Welcome"});
    lang.start("deu");
    EXPECT_TRUE(LanguageManager::isStarted());
    LanguageManager::startup();  // a second start does nothing
    LanguageManager::shutdown();
    LanguageManager::shutdown();
    EXPECT_FALSE(LanguageManager::isStarted());
    EXPECT_EQ(LanguageManager::getUserLanguageCode(), nullptr);
    lang.stop();
    lang.start("fra");
    EXPECT_STREQ(LanguageManager::getUserLanguageCodeString(), "fra");
    EXPECT_NE(LanguageManager::loadSection("intro", "fra", "intro", false, false, false), nullptr);
}

TEST(LanguageManager, TakesTheLanguageAndTheLinkSettingsFromTheConfiguration) {
    LanguageTestInstall lang;
    lang.install.writeText("qz.cfg", "UserLanguageCodeString=kor\r\n");
    ResetConfig();
    Config().translationServer = false;
    plat::setCommandLineInstall(lang.install.folder(), std::nullopt);
    FileManager::startup();
    LanguageSources sources;
    sources.systemLanguageCode = [] { return std::string("deu"); };
    LanguageManager::setSources(sources);  // the configuration's own sources for the rest
    LanguageManager::startup();
    EXPECT_STREQ(LanguageManager::getUserLanguageCodeString(), "kor");
    EXPECT_TRUE(LanguageTranslationServer::isInstalled());
    EXPECT_FALSE(LanguageTranslationServer::isRunning());
    ASSERT_TRUE(LanguageTranslationServer::setSourceLanguageCode("deu"));
    EXPECT_EQ(LanguageTranslationServer::requestTranslation(nullptr, u"Hallo", nullptr, nullptr, 0), -1);
    lang.stop();
    ResetConfig();
    LanguageTranslationServer::setEnabled(true);
}
