// The file manager: search order, the case-ignoring search, reopening, the open-file table.
#include "shared/base/resources/FileManager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "resources/LogCapture.h"
#include "platform/InstallConfig.h"
#include "support/datagen/Install.h"

namespace {

// Runs the manager over two temporary folders, one as the install and one as the CD. The manager
// is one shared object, so each test starts it afresh and shuts it down again.
class FileManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before startup, which takes its search paths from these two folders.
        plat::setCommandLineInstall(hd.folder(), cd.folder());
        FileManager::startup();
    }
    void TearDown() override {
        // The manager goes first and the folders are withdrawn after it, so that the next test
        // cannot start on folders that are gone.
        FileManager::shutdown();
        plat::setCommandLineInstall(std::nullopt, std::nullopt);
    }
    // Reads from the stream's present position, at most 64 bytes, and cuts the text to what
    // arrived. A longer file would be shortened without notice, and the stream stays open.
    std::string readAll(FileStream stream) {
        std::string text(64, '\0');
        text.resize(FileManager::read(text.data(), 1, text.size(), stream));
        return text;
    }

    datagen::TempInstall hd{"fm-hd"};
    datagen::TempInstall cd{"fm-cd"};
};

TEST_F(FileManagerTest, SearchPathsAreInstallThenCdClientThenTutorials) {
    EXPECT_EQ(FileManager::getHDPath(), hd.folder());
    // The CD's files are looked for in its "client/" folder, not at its root, which is why the
    // tests write them there.
    EXPECT_EQ(FileManager::getCDPath(), cd.folder() + "client/");
    const std::vector<std::string> expected{hd.folder(), cd.folder() + "client/", hd.folder() + "tutorial/",
                                            cd.folder() + "client/tutorial/"};
    EXPECT_EQ(FileManager::searchPaths(), expected);
}

TEST_F(FileManagerTest, InstallFolderWinsAndCdFolderIsSecond) {
    hd.writeText("both.txt", "hd");
    cd.writeText("client/both.txt", "cd");
    cd.writeText("client/cdonly.txt", "cd only");

    FileStream both = FileManager::open("both.txt", "rb");
    ASSERT_TRUE(both);
    EXPECT_EQ(readAll(both), "hd");
    FileStream cdOnly = FileManager::open("cdonly.txt", "rb");
    ASSERT_TRUE(cdOnly);
    EXPECT_EQ(FileManager::getActualName(cdOnly), cd.folder() + "client/cdonly.txt");
    EXPECT_EQ(readAll(cdOnly), "cd only");
}

TEST_F(FileManagerTest, FindsFileIgnoringCaseOnCdWhenMissingFromInstall) {
    cd.writeText("client/Language/LangCode.IFF", "iff");
    LogCapture log;
    FileStream stream = FileManager::open("language/langcode.iff", "rb");
    ASSERT_TRUE(stream);
    // The search by exact name runs first over all paths and warns when it finds nothing; the
    // case-ignoring one then warns about its find. That makes the two warnings, and the folder's
    // name may differ in case as well.
    EXPECT_EQ(log.count("on any of paths in searchPaths.\n", LogCapture::Kind::Warning), 1);
    EXPECT_EQ(log.count("('fuzzy find')"), 1);
    EXPECT_EQ(log.warnings(), 2);
    EXPECT_EQ(FileManager::getActualName(stream), cd.folder() + "client/Language/LangCode.IFF");
    EXPECT_EQ(readAll(stream), "iff");
}

TEST_F(FileManagerTest, MissingFileGivesNoneThreeWarningsAndNoRecord) {
    LogCapture log;
    EXPECT_FALSE(FileManager::open("nowhere.mul", "rb"));
    // One more than for a file whose name differs in case alone, since here the second search
    // comes up empty too.
    EXPECT_EQ(log.warnings(), 3);
    EXPECT_EQ(log.count("even by ignoring case"), 1);
    EXPECT_TRUE(FileManager::openFiles().empty());
}

TEST_F(FileManagerTest, ReopenClosesFirstStreamAndLeavesItsHandleInert) {
    hd.writeText("qz.cfg", "abcdef");
    FileStream first = FileManager::open("qz.cfg", "rb");
    ASSERT_TRUE(first);
    char c = 0;
    // Moves the first stream on by one byte, so that "abcdef" read from the second one later
    // proves it has a position of its own.
    ASSERT_EQ(FileManager::read(&c, 1, 1, first), 1u);

    LogCapture log;
    FileStream second = FileManager::open("QZ.CFG", "rb");  // the table matches names ignoring case
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    EXPECT_EQ(log.count("file 'QZ.CFG' currently open. closing.", LogCapture::Kind::Warning), 1);
    EXPECT_EQ(log.count("now open 2 times."), 1);
    const auto rows = FileManager::openFiles();
    // Both spellings share one row, which counts the two opens and holds the second stream.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].timesOpened, 2);
    EXPECT_TRUE(rows[0].open);
    EXPECT_EQ(rows[0].actualName, hd.folder() + "qz.cfg");

    // The first holder's handle reaches nothing: reads give 0 items, close is refused, and the
    // new stream is untouched and starts at the beginning.
    log.clear();
    EXPECT_EQ(FileManager::read(&c, 1, 1, first), 0u);
    FileManager::close(first);
    EXPECT_EQ(log.count("trying to close unopened or unknown file!"), 1);
    EXPECT_EQ(readAll(second), "abcdef");
    EXPECT_TRUE(FileManager::openFiles()[0].open);
    // Seeking is stricter than reading or closing: a dead handle ends the program. The check runs
    // in a child process, so this one goes on.
    EXPECT_DEATH(FileManager::seek(first, 0, SEEK_SET), "trying to seek into unopened or unknown file");
}

TEST_F(FileManagerTest, FailedReopenForWritingWarnsAndReturnsNone) {
    hd.writeText("chardata.mul", "x");
    // Opening the file once leaves a record that closing does not remove. That record makes the
    // next failure a failed reopen instead of a plain missing file.
    FileManager::close(FileManager::open("chardata.mul", "rb"));
    // A folder in the file's place cannot be opened for writing, not even by root.
    hd.removeFile("chardata.mul");
    std::filesystem::create_directory(hd.path("chardata.mul"));
    LogCapture log;
    EXPECT_FALSE(FileManager::open("chardata.mul", "wb"));
    EXPECT_EQ(log.count("was opened before, but cannot be opened again", LogCapture::Kind::Warning), 1);
}

TEST_F(FileManagerTest, FailedReopenForReadingIsFatal) {
    hd.writeText("tiledata.mul", "x");
    FileManager::close(FileManager::open("tiledata.mul", "rb"));
    hd.removeFile("tiledata.mul");
    // The same failure that is a warning for writing ends the program with code 1 for reading.
    EXPECT_EXIT(FileManager::open("tiledata.mul", "rb"), ::testing::ExitedWithCode(1),
                "was opened before, but cannot be opened again");
}

TEST_F(FileManagerTest, WriteModeCreatesInInstallFolderAndCloseTwiceWarns) {
    FileStream out = FileManager::open("new.txt", "wb");
    ASSERT_TRUE(out);
    EXPECT_EQ(FileManager::write("hello", 1, 5, out), 5u);
    FileManager::close(out);
    EXPECT_EQ(hd.readFile("new.txt").size(), 5u);
    LogCapture log;
    FileManager::close(out);
    EXPECT_EQ(log.count("trying to close unopened or unknown file!", LogCapture::Kind::Warning), 1);
    // An empty handle is passed over in silence, so the count stays at the one warning from the
    // second close.
    FileManager::close(FileStream{});  // none does nothing
    EXPECT_EQ(log.warnings(), 1);
}

TEST_F(FileManagerTest, LoadReadsWholeFileAndRefusesEmptyOne) {
    hd.writeText("full.bin", "0123456789");
    std::vector<std::uint8_t> buffer;
    EXPECT_EQ(FileManager::load("full.bin", buffer), 10);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "0123456789");
    // load closes its stream but leaves the record, with the whole file counted as one read.
    EXPECT_FALSE(FileManager::openFiles()[0].open);
    EXPECT_EQ(FileManager::openFiles()[0].reads, 1);

    hd.writeText("empty.bin", "");
    LogCapture log;
    // An empty file gives 0 just as an absent one does, so a caller can tell them apart by the log
    // alone.
    EXPECT_EQ(FileManager::load("empty.bin", buffer), 0);
    EXPECT_EQ(log.count("FileManager::load: len=0.\n", LogCapture::Kind::Error), 1);
    EXPECT_EQ(log.count("FileManager::load: failed to load 'empty.bin'."), 1);
    EXPECT_EQ(FileManager::load("absent.bin", buffer), 0);
}

TEST_F(FileManagerTest, OpenAbsoluteUsesThePathAsGiven) {
    cd.writeText("journal.txt", "j");
    // The file lies at the CD's root, outside the "client/" folder of the search paths, so the
    // path as given is what finds it.
    EXPECT_TRUE(FileManager::openAbsolute(cd.path("journal.txt"), "a+"));
    LogCapture log;
    EXPECT_FALSE(FileManager::openAbsolute(cd.path("other.txt"), "rb"));
    EXPECT_EQ(log.count("FileManager::openAbsolute: failed to open"), 1);
}

TEST_F(FileManagerTest, ReportListsEveryRecord) {
    hd.writeText("a.txt", "abc");
    FileStream a = FileManager::open("a.txt", "rb");
    // This file does not exist and so gets no row in the report.
    FileManager::open("b.txt", "rb");
    LogCapture log;
    FileManager::reportOpenFiles();
    EXPECT_EQ(log.count(" open timesOpened         size numreads            givenName actualName\n"), 1);
    // The column widths are part of the expected text; changing the layout means changing these
    // strings.
    EXPECT_EQ(
        log.count("  yes           1            3        0                a.txt " + hd.folder() + "a.txt\n"),
        1);
    FileManager::close(a);
    log.clear();
    FileManager::reportOpenFiles();
    EXPECT_EQ(log.count("   no           1            3        0                a.txt "), 1);
}

TEST_F(FileManagerTest, SearchPathAddedTwiceIsKeptOnceAndTheTenthIsFatal) {
    FileManager::addSearchPath("/extra/", 1, 0);
    FileManager::addSearchPath("/extra/", 1, 0);
    // Four paths come from the start and one is new, although it was added twice. The five added
    // below would make ten, and the last of them is fatal.
    EXPECT_EQ(FileManager::searchPaths().size(), 5u);
    EXPECT_EXIT(
        {
            for (int i = 0; i < 5; ++i) FileManager::addSearchPath("/more" + std::to_string(i) + "/", 1, 0);
        },
        ::testing::ExitedWithCode(1), "numSearchPaths >= MAX_SEARCH_PATHS");
}

// Uses no fixture, because its SetUp would have started the manager already.
TEST(FileManager, PathQueryBeforeStartupStartsTheManager) {
    datagen::TempInstall hd{"fm-late"};
    plat::setCommandLineInstall(hd.folder(), std::nullopt);
    LogCapture log;
    EXPECT_EQ(FileManager::getHDPath(), hd.folder());
    EXPECT_EQ(log.count("FileManager::getHDPath: had to startup FileManager."), 1);
    // Without a CD folder the path is empty and an error is logged, but the manager still runs
    // with the two paths of the install.
    EXPECT_EQ(FileManager::getCDPath(), "");
    EXPECT_EQ(log.count("FileManager::setCDPath: CDPath not set\n", LogCapture::Kind::Error), 1);
    EXPECT_EQ(FileManager::searchPaths(), (std::vector<std::string>{hd.folder(), hd.folder() + "tutorial/"}));
    FileManager::shutdown();
    // A second shutdown must do no harm.
    FileManager::shutdown();
    EXPECT_FALSE(FileManager::isStarted());
    plat::setCommandLineInstall(std::nullopt, std::nullopt);
}

}  // namespace
