// Backend choice, the main window's lifetime, message boxes and the clipboard on headless.
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include "platform/Clipboard.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "support/harness/TempDir.h"

using velmor::harness::ScopedEnv;

// Each way of asking for headless is tried on its own: first the argument with the variable unset,
// then the variable set to "1" with the argument false. The second startup follows with no
// shutdown between, so startup has to accept being called again, and the doubled shutdown at the
// end checks that a repeated call does no harm.
TEST(Platform, HeadlessWhenAskedOrByEnvironment) {
    {
        ScopedEnv env("VELMOR_HEADLESS", std::nullopt);
        EXPECT_FALSE(plat::headlessRequestedByEnvironment());
        EXPECT_TRUE(plat::startup(true, nullptr));
        EXPECT_TRUE(plat::isHeadless());
    }
    {
        ScopedEnv env("VELMOR_HEADLESS", "1");
        EXPECT_TRUE(plat::headlessRequestedByEnvironment());
        EXPECT_TRUE(plat::startup(false, nullptr));
        EXPECT_EQ(plat::backend(), plat::Backend::Headless);
    }
    plat::shutdown();
    plat::shutdown();
}

TEST(Platform, WindowBackendWithoutDisplayFailsWithReason) {
    // All three variables are unset so that neither a headless request nor a display server on the
    // machine running the test can decide the result.
    ScopedEnv headless("VELMOR_HEADLESS", std::nullopt);
    ScopedEnv display("DISPLAY", std::nullopt);
    ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
    std::string why;
    EXPECT_FALSE(plat::startup(false, &why));
    EXPECT_FALSE(why.empty());
    // A failed startup still leaves a usable answer: the backend reads as headless, not as a
    // half-opened window backend.
    EXPECT_TRUE(plat::isHeadless());
}

TEST(Platform, MainWindowIsTheLastCreatedUntilItGoes) {
    ASSERT_TRUE(plat::startup(true, nullptr));
    // This needs every window of earlier tests to be gone, since the main window is shared by the
    // whole process.
    EXPECT_EQ(plat::mainWindow(), nullptr);
    auto first = plat::createWindow("first", {640, 480}, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->title(), "first");
    EXPECT_EQ(first->clientSize().width, 640);
    auto second = plat::createWindow("second", {800, 600}, nullptr);
    EXPECT_EQ(plat::mainWindow(), second.get());
    // Destroying a window that is no longer the main one must leave the main window alone;
    // clearing the pointer on every destruction would fail here.
    first.reset();
    EXPECT_EQ(plat::mainWindow(), second.get());
    // The main window goes last, and its destruction has to reset the pointer or callers would be
    // left with a dangling one.
    second.reset();
    EXPECT_EQ(plat::mainWindow(), nullptr);
    plat::shutdown();
}

TEST(MessageBox, HeadlessRecordsAndAnswersTheFirstButton) {
    // The record outlives a single test, so leftovers would shift the indexes and the size checked
    // below.
    plat::clearRecordedBoxes();
    struct Case {
        plat::BoxButtons buttons;
        plat::BoxResult answer;
    };
    const Case cases[] = {{plat::BoxButtons::Ok, plat::BoxResult::Ok},
                          {plat::BoxButtons::OkCancel, plat::BoxResult::Ok},
                          {plat::BoxButtons::YesNo, plat::BoxResult::Yes},
                          {plat::BoxButtons::YesNoCancel, plat::BoxResult::Yes},
                          {plat::BoxButtons::RetryCancel, plat::BoxResult::Retry}};
    for (const Case& c : cases) EXPECT_EQ(plat::messageBox("text", "caption", c.buttons), c.answer);

    auto boxes = plat::recordedBoxes();
    // There is one record per call in call order, which makes index 4 the RetryCancel case. The
    // size is asserted first because indexing a shorter list would be undefined.
    ASSERT_EQ(boxes.size(), std::size(cases));
    EXPECT_EQ(boxes[0].text, "text");
    EXPECT_EQ(boxes[0].caption, "caption");
    EXPECT_EQ(boxes[4].buttons, plat::BoxButtons::RetryCancel);
    plat::clearRecordedBoxes();
    EXPECT_TRUE(plat::recordedBoxes().empty());
}

TEST(MessageBox, QueuedAnswersComeFirstInOrder) {
    plat::clearRecordedBoxes();
    // Neither queued answer is the first button of the box it meets (Yes and Ok), so a match
    // proves that the queue was used. The third box finds the queue empty and falls back to Ok.
    plat::queueBoxAnswer(plat::BoxResult::No);
    plat::queueBoxAnswer(plat::BoxResult::Cancel);
    EXPECT_EQ(plat::messageBox("a", "c", plat::BoxButtons::YesNo, plat::BoxIcon::Question),
              plat::BoxResult::No);
    EXPECT_EQ(plat::messageBox("b", "c", plat::BoxButtons::OkCancel), plat::BoxResult::Cancel);
    EXPECT_EQ(plat::messageBox("c", "c", plat::BoxButtons::OkCancel), plat::BoxResult::Ok);
    EXPECT_EQ(plat::recordedBoxes()[0].icon, plat::BoxIcon::Question);
    plat::clearRecordedBoxes();
}

TEST(MessageBox, RecordKeepsTheLastBoxesAndCountsAll) {
    plat::clearRecordedBoxes();
    // With a limit of 10, for example, 37 boxes would be shown, the record would hold "27" to
    // "36", and the count would still be 37.
    const std::size_t shown = 3 * plat::kMaxRecordedBoxes + 7;
    for (std::size_t i = 0; i < shown; ++i) plat::messageBox(std::to_string(i), "c");
    const auto boxes = plat::recordedBoxes();
    ASSERT_EQ(boxes.size(), plat::kMaxRecordedBoxes);
    EXPECT_EQ(boxes.front().text, std::to_string(shown - plat::kMaxRecordedBoxes));
    EXPECT_EQ(boxes.back().text, std::to_string(shown - 1));
    EXPECT_EQ(plat::recordedBoxCount(), shown);
    plat::clearRecordedBoxes();
    EXPECT_EQ(plat::recordedBoxCount(), 0u);
}

TEST(Clipboard, HeadlessKeepsTheTextInMemory) {
    ASSERT_TRUE(plat::startup(true, nullptr));
    // One accented letter and two Japanese characters would not survive a trip through a
    // single-byte encoding.
    const std::u16string text = u"caf\u00e9 \u65e5\u672c";
    plat::setClipboardText(text);
    EXPECT_EQ(plat::clipboardText(), text);
    // Setting empty text replaces what was there; it is not ignored.
    plat::setClipboardText(u"");
    EXPECT_TRUE(plat::clipboardText().empty());
}
