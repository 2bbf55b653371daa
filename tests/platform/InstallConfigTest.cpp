// Install folders from command line, environment and install.cfg; the log folder; the language.
#include "platform/InstallConfig.h"

#include <gtest/gtest.h>

#include "support/harness/TempDir.h"

using velmor::harness::ScopedEnv;
using velmor::harness::TempDir;

namespace {
class InstallConfigTest : public ::testing::Test {
protected:
    // The command-line folders are process-wide state. Clearing them on both sides keeps a value
    // from reaching this test or leaking into the next one.
    void SetUp() override { plat::setCommandLineInstall(std::nullopt, std::nullopt); }
    void TearDown() override { plat::setCommandLineInstall(std::nullopt, std::nullopt); }

    void writeConfig(std::string_view text) { config.write("velmor/install.cfg", text); }

    TempDir config;
    // Uses the path of `config`, so it must be declared after it. Members are destroyed in
    // reverse, which means the variable is dealt with before the folder goes.
    ScopedEnv xdg{"XDG_CONFIG_HOME", config.path()};
    ScopedEnv install{"VELMOR_INSTALL", std::nullopt};
    ScopedEnv cd{"VELMOR_CD", std::nullopt};
};
}  // namespace

TEST_F(InstallConfigTest, CommandLineBeatsEnvironmentBeatsFile) {
    EXPECT_FALSE(plat::loadInstallConfig().installPath.has_value());

    // The file is read anew on each load, so it can be written after the first call. The \r of a
    // Windows line end is not part of the path.
    writeConfig("install=/file/install\r\ncd=/file/cd\r\n");
    EXPECT_EQ(plat::loadInstallConfig().installPath, "/file/install");
    EXPECT_EQ(plat::loadInstallConfig().cdPath, "/file/cd");

    ScopedEnv env("VELMOR_INSTALL", "/env/install");
    EXPECT_EQ(plat::loadInstallConfig().installPath, "/env/install");
    EXPECT_EQ(plat::loadInstallConfig().cdPath, "/file/cd");  // each folder on its own

    plat::setCommandLineInstall("/cli/install", "/cli/cd");
    EXPECT_EQ(plat::loadInstallConfig().installPath, "/cli/install");
    // Here the command line wins over the file directly, as VELMOR_CD is unset.
    EXPECT_EQ(plat::loadInstallConfig().cdPath, "/cli/cd");

    // With the command line cleared on the next line, the empty variable would be the next choice,
    // but the file's folder is used.
    ScopedEnv empty("VELMOR_INSTALL", "");  // set but empty counts as not set
    plat::setCommandLineInstall(std::nullopt, std::nullopt);
    EXPECT_EQ(plat::loadInstallConfig().installPath, "/file/install");
}

TEST_F(InstallConfigTest, FileSkipsCommentsBlanksAndBadLines) {
    // Spaces around the key and at both ends of the value are trimmed, while those inside the path
    // stay. An empty `cd=` leaves the folder unset instead of making it an empty path.
    writeConfig("# where the game is\n\n  install = /games/velmor with space \nnonsense\ncolour=blue\ncd=\n");
    plat::InstallConfig got = plat::loadInstallConfig();
    EXPECT_EQ(got.installPath, "/games/velmor with space");
    EXPECT_FALSE(got.cdPath.has_value());
}

TEST_F(InstallConfigTest, HomeConfigWhenXdgIsUnset) {
    TempDir home;
    home.write(".config/velmor/install.cfg", "install=/from/home");
    // Overrides the variable the fixture set, so that the lookup goes on to .config under HOME.
    ScopedEnv noXdg("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnv homeEnv("HOME", home.path());
    EXPECT_EQ(plat::loadInstallConfig().installPath, "/from/home");
    ScopedEnv relative("XDG_CONFIG_HOME", "relative");  // ignored, as the XDG rules say
    EXPECT_EQ(plat::loadInstallConfig().installPath, "/from/home");
}

TEST(InstallConfig, LogDirPrecedence) {
    ScopedEnv env("VELMOR_LOGDIR", std::nullopt);
    plat::setCommandLineLogDir(std::nullopt);
    EXPECT_EQ(plat::logDir(), ".");
    ScopedEnv set("VELMOR_LOGDIR", "/env/logs");
    EXPECT_EQ(plat::logDir(), "/env/logs");
    plat::setCommandLineLogDir("/cli/logs");
    EXPECT_EQ(plat::logDir(), "/cli/logs");
    // Shows that the variable counts again, and also leaves no command-line folder behind for
    // later tests.
    plat::setCommandLineLogDir(std::nullopt);
    EXPECT_EQ(plat::logDir(), "/env/logs");
}

TEST(InstallConfig, LanguageFromTheLocale) {
    struct Case {
        const char* lcAll;
        const char* lang;
        const char* code;
    };
    // A null means the variable is unset. The region matters for Chinese, where TW and HK give cht
    // and CN or no region gives chs; an unknown language or the C locale gives an empty code.
    const Case cases[] = {
        {nullptr, "en_US.UTF-8", "enu"},
        {nullptr, "de_DE.UTF-8@euro", "deu"},
        {nullptr, "fr_CA", "fra"},
        {nullptr, "ja_JP.eucJP", "jpn"},
        {nullptr, "ko_KR.UTF-8", "kor"},
        {nullptr, "zh_CN.UTF-8", "chs"},
        {nullptr, "zh_TW.UTF-8", "cht"},
        {nullptr, "zh_HK", "cht"},
        {nullptr, "zh", "chs"},
        {nullptr, "C", ""},
        {nullptr, "POSIX", ""},
        {nullptr, "xx_YY", ""},
        {nullptr, nullptr, ""},
        {"ko_KR", "en_US", "kor"},
        {"", "de_DE", "deu"},
    };
    ScopedEnv messages("LC_MESSAGES", std::nullopt);
    for (const Case& c : cases) {
        // The null test is needed because a std::string must not be built from a null pointer.
        ScopedEnv all("LC_ALL", c.lcAll ? std::optional<std::string>(c.lcAll) : std::nullopt);
        ScopedEnv lang("LANG", c.lang ? std::optional<std::string>(c.lang) : std::nullopt);
        EXPECT_EQ(plat::systemLanguage3(), c.code) << (c.lang ? c.lang : "(none)");
    }
    ScopedEnv lang("LANG", "en_US");
    ScopedEnv messagesSet("LC_MESSAGES", "fr_FR");
    // LC_MESSAGES beats LANG, so the French setting wins over en_US.
    EXPECT_EQ(plat::systemLanguage3(), "fra");
}

TEST(InstallConfig, ParsesTextWithTheLastLineWinning) {
    // The later `cd=` also wins over `cd=/c` and clears it, and a line with no key is passed over.
    plat::InstallConfig got = plat::parseInstallConfig("install=/a\ninstall=/b\ncd=/c\ncd=\n=x\n");
    EXPECT_EQ(got.installPath, "/b");
    EXPECT_FALSE(got.cdPath.has_value());
    EXPECT_FALSE(plat::parseInstallConfig("").installPath.has_value());
}
