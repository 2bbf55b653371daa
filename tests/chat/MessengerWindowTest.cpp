// The messenger's window base, its browser and its dialogs: layout and minimum sizes, the
// icons, the mouse, the pages of a scripted staff-chat server with every command it receives
// checked byte for byte, the history of followed links, and the answers of the dialogs.
#include "MessengerWindowFixture.h"

namespace {

// The function works from plain numbers, so this test needs no client fixture.
TEST(HTMLGumpPlacement, TheTableOfPlacements) {
    struct Case {
        std::int32_t kind, placement, x, y;
    };
    // A 400 x 300 window, 76 x 24 buttons, 16 x 16 corners: D3 = 54, D5 = -98.
    const std::vector<Case> cases = {
        {3, 1, 21, 284},  {3, 2, 162, 284}, {3, 3, 115, 284}, {3, 4, 209, 284},   {3, 5, 303, 284},
        {3, 6, 78, 284},  {3, 7, 134, 284}, {3, 8, 191, 284}, {3, 9, 247, 284},   {3, 0, 162, 284},
        {0, 0, 324, 276}, {1, 0, 298, 12},  {2, 0, 308, 12},  {12, 17, 162, 284},
    };
    // The x values follow from a margin of 16 + 5 = 21 on both sides. Four buttons leave D3 = 400
    // - 42 - 4 * 76 = 54, so placement 3 is 21 + 76 + 54 / 3 = 115. Six leave D5 = 400 - 42 - 6 *
    // 76 = -98, so the buttons overlap and placement 6 is 21 + 76 - 98 / 5 = 78, with the division
    // cut towards zero. Placement 2 is centred at (400 - 76) / 2 = 162, and the unknown 17 lands
    // there as well.
    for (const Case& c : cases) {
        const ButtonPlace p = HTMLGumpButtonPlace(c.kind, c.placement, 400, 300, 76, 24, B, T, 10);
        EXPECT_EQ(p.x, c.x) << c.kind << "/" << c.placement;
        EXPECT_EQ(p.y, c.y) << c.kind << "/" << c.placement;
    }
    // Negative places become 0: a window narrower than its buttons.
    const ButtonPlace squeezed = HTMLGumpButtonPlace(3, 5, 40, 10, 76, 24, B, T, 0);
    // Unclamped, x would be 21 + 3 * 76 + (40 - 42 - 4 * 76) = -57 and y would be 10 - 16 = -6.
    EXPECT_EQ(squeezed.x, 0);
    EXPECT_EQ(squeezed.y, 0);
}

TEST_F(MessengerWindow, ButtonsSizesAndTheLayoutOfTheChildren) {
    auto* window = CreateGump<HTMLGump>(nullptr, 10, 20, 50, 50);
    CButtonGump* close = window->AddButton(2, 0);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(window->AddButton(2, 5), close) << "a second button of a kind is ignored";
    // The placements are indexed by kind, and the ignored second call must not overwrite the first
    // placement with its 5.
    EXPECT_EQ(window->m_placements[2], 0);
    // 15 and -1 lie outside the range of kinds and give null; 14, used for the toggle below, still
    // lies inside it.
    EXPECT_EQ(window->AddButton(15, 1), nullptr);
    EXPECT_EQ(window->AddButton(-1, 1), nullptr);
    CButtonGump* ok = window->AddButton(3, 1);
    // The three art ids run normal, hover, pressed, so the pressed picture is two after the normal
    // one, not one.
    EXPECT_EQ(ok->m_artId, 4023);
    EXPECT_EQ(ok->m_artPressed, 4025);
    EXPECT_EQ(ok->m_artHover, 4024);

    // Below the minimum, and 0 keeping the present size.
    window->Relayout(200, 100);
    EXPECT_EQ(window->m_width, 320);
    EXPECT_EQ(window->m_height, 160);
    window->Resize(500, 0, 0);
    EXPECT_EQ(window->m_width, 500);
    EXPECT_EQ(window->m_height, 160);
    // The window's own minimum takes over from the 320 x 160 that held above, and the next resize
    // to 200 x 100 stops at it.
    window->m_minWidth = 400;
    window->m_minHeight = 300;
    window->Resize(200, 100, 0);
    EXPECT_EQ(window->m_width, 400);
    EXPECT_EQ(window->m_height, 300);
    // The close button is 10 wide and sits left of the corner piece: 400 - 10 - 16 = 374.
    EXPECT_EQ(close->m_x, 400 - 10 - B);
    EXPECT_EQ(close->m_y, 12);
    EXPECT_EQ(ok->m_x, B + 5);
    EXPECT_EQ(ok->m_y, 300 - T);

    // The boxes under the header rows: TO and DATE shown move the subject box down twice.
    window->m_showTo = window->m_showDate = window->m_showSubject = true;
    window->m_toBox = CreateHTMLBox(window, 1, 0, false);
    window->m_subjectBox = CreateHTMLBox(window, 2, 0, false);
    window->m_bodyBox = CreateHTMLBox(window, 3, 0, false);
    // The boxes were assigned directly to the members, so they get their places only with a new
    // layout. Passing 0 for both sizes keeps the window at 400 x 300.
    window->Relayout(0, 0);
    EXPECT_EQ(window->m_toBox->m_x, 120);
    EXPECT_EQ(window->m_toBox->m_y, T + 5);
    EXPECT_EQ(window->m_toBox->m_width, 400 - B / 2 - 120);
    EXPECT_EQ(window->m_toBox->m_height, E);
    EXPECT_EQ(window->m_subjectBox->m_y, T + 5 + 46);
    // A header row is 23 high. The TO box starts at 16 + 5 = 21, the subject box two rows lower at
    // 67, and the body area one row below that at 90. The body box then lies at y 94 and is 300 -
    // 90 - 21 = 189 high.
    const std::int32_t bodyTop = T + 5 + 46 + 23;
    EXPECT_EQ(window->m_bodyBox->m_x, B / 2);
    EXPECT_EQ(window->m_bodyBox->m_y, bodyTop + 4);
    EXPECT_EQ(window->m_bodyBox->m_width, 400 - B);
    EXPECT_EQ(window->m_bodyBox->m_height, 300 - bodyTop - T - 5);
    // A single-line body no longer fills the rest of the window: it moves to 90 + 31 = 121 and
    // takes the height of one edit row, 26.
    window->m_singleLineBody = true;
    window->Relayout(0, 0);
    EXPECT_EQ(window->m_bodyBox->m_y, bodyTop + 31);
    EXPECT_EQ(window->m_bodyBox->m_height, E);

    // The toggle's label, in the input colour, right of the toggle.
    window->m_toggleLabel = u"Include Original Message";
    CButtonGump* toggle = window->AddButton(14, 2);
    EXPECT_EQ(toggle->m_kind, ButtonKind::Toggle);
    window->Relayout(0, 0);
    const std::uint16_t ink = ChatColour(Config().chatColorInput);
    // Starting `leftmost` at the window's width lets the first inked pixel replace it. Were
    // nothing drawn, the later check on the position would still pass, which is why the count is
    // checked too.
    std::int32_t inked = 0, leftmost = window->m_width;
    const PixelBlock& image = *window->m_frames[0];
    // The scan covers the full width of the toggle's rows, so a label drawn left of or over the
    // toggle is caught as well. The row limit keeps the index inside the image when the toggle
    // lies near the lower edge.
    for (std::int32_t y = toggle->m_y; y < std::min(toggle->m_y + 18, window->m_height); ++y)
        for (std::int32_t x = 0; x < window->m_width; ++x)
            if (image.pixels[static_cast<std::size_t>(y * window->m_width + x)] == ink) {
                ++inked;
                leftmost = std::min(leftmost, x);
            }
    EXPECT_GT(inked, 20);
    EXPECT_GE(leftmost, toggle->m_x + toggle->m_width + 5);

    EXPECT_TRUE(window->IsHTMLGump());
    EXPECT_TRUE(window->IsControlGump());
    EXPECT_TRUE(window->IsClosable());
    // The close button deletes the window.
    Click(*close);
    EXPECT_TRUE(TopLevel<HTMLGump>().empty());
}

TEST_F(MessengerWindow, TheResizeHandleOpensTheFrameAndTheMinimumStillHolds) {
    std::vector<ResizeFrameRequest> requests;
    // The hook takes the place of the real resize frame and keeps the request, which lets the test
    // play the user's release itself.
    GetResizeFrameHooks().open = [&](ResizeFrameRequest request) { requests.push_back(std::move(request)); };
    auto* window = CreateGump<HTMLGump>(nullptr, 30, 40, 330, 170);
    CButtonGump* handle = window->AddButton(0, 0);
    window->Relayout(330, 170);
    EXPECT_EQ(handle->m_x, 330 - handle->m_width);
    EXPECT_EQ(handle->m_y, 170 - handle->m_height);
    Click(*handle);
    ASSERT_EQ(requests.size(), 1u);
    const ResizeFrameRequest& r = requests[0];
    EXPECT_EQ(r.window, window);
    EXPECT_EQ(r.width, 330);
    EXPECT_EQ(r.height, 170);
    // The frame's own minimum is smaller than the window's. The release at 200 x 100 below is
    // allowed by the frame and must be raised to 320 x 160 by the window.
    EXPECT_EQ(r.minWidth, 93);
    EXPECT_EQ(r.minHeight, 98);
    // The frame may grow from the window's corner at (30, 40) to the edge of the screen, but its
    // maximum does not fall below its minimum.
    EXPECT_EQ(r.maxWidth, std::max(CGumpManager::WindowWidth() - 30, 93));
    EXPECT_EQ(r.maxHeight, std::max(CGumpManager::WindowHeight() - 40, 98));
    r.release(200, 100);
    EXPECT_EQ(window->m_width, 320);
    EXPECT_EQ(window->m_height, 160);
    // A window closed while the frame is open is not touched by its release.
    const auto release = r.release;
    DeleteGump(window);
    // There is nothing left to compare here: the release has to notice that its window is gone and
    // return without using it.
    release(500, 500);
}

TEST_F(MessengerWindow, MinimisedIconsShowUnreadMailAndADoubleClickRestores) {
    // Static, so that the hook's lambda can read it without a capture; the test changes the count
    // between two draws.
    static std::int32_t unread = 0;
    MessengerUnreadCountHook() = [] { return unread; };
    auto* window = CreateGump<HTMLGump>(nullptr, 50, 60, 320, 160);
    window->AddButton(1, 0);
    window->Relayout(0, 0);
    window->Minimize();
    const ClipRect nothing{};
    // The second frame holds the icon. Its first pixel lies on the opaque ring, so it tells the
    // two icons apart by colour.
    auto iconColour = [&] { return window->m_frames[1]->pixels.at(0); };
    unread = 2;
    window->Draw(nothing);
    EXPECT_EQ(window->IconArt(), 4000);
    EXPECT_EQ(iconColour(), datagen::MessengerIconColour(true));
    EXPECT_EQ(window->m_minimizedWidth, 40);
    EXPECT_TRUE(window->HitTest(0, 0));
    EXPECT_FALSE(window->HitTest(20, 15)) << "the ring's middle is transparent";
    unread = 0;
    window->Draw(nothing);
    EXPECT_EQ(window->IconArt(), 4001);
    EXPECT_EQ(iconColour(), datagen::MessengerIconColour(false));

    // One click does not restore; a second within the double-click time does.
    window->HandleLButtonDown(1, 1);
    window->HandleLButtonUp(1, 1);
    EXPECT_EQ(window->m_minimized, 1);
    // Going one past the double-click time lets the mouse tick forget the first click. Otherwise
    // it would pair with the first of the next two clicks and restore the window too early.
    clock.advance(MouseManager::GetDoubleClickTime() + 1);
    window->HandleMouseTick();
    EXPECT_EQ(window->m_clickState, 0);
    window->HandleLButtonDown(1, 1);
    window->HandleLButtonUp(1, 1);
    window->HandleLButtonDown(1, 1);
    window->HandleLButtonUp(1, 1);
    EXPECT_EQ(window->m_minimized, 0);
    // The window returns to the place it had before it was minimised; the clicks on the icon have
    // not moved it.
    EXPECT_EQ(window->m_x, 50);
    EXPECT_EQ(window->m_y, 60);
}

TEST_F(MessengerWindow, OnlyAWindowWithAResizeHandleMoves) {
    auto* dialog = AskMessengerQuestion(nullptr, 100, 100, 150, 100, MessengerAnswer::kDelete, u"Sure?");
    dialog->HandleLButtonDown(5, 5);
    // The drag covers 20 to the right and 30 down. The question box has no resize handle and
    // stays, while the browser below goes from (100, 100) to (120, 130).
    dialog->HandleMouseDrag(25, 35);
    dialog->HandleLButtonUp(25, 35);
    EXPECT_EQ(dialog->m_x, 100);
    EXPECT_EQ(dialog->m_y, 100);
    auto* browser = CreateGump<MessengerBrowserGump>(nullptr, 100, 100, 320, 200);
    browser->HandleLButtonDown(5, 5);
    browser->HandleMouseDrag(25, 35);
    browser->HandleLButtonUp(25, 35);
    EXPECT_EQ(browser->m_x, 120);
    EXPECT_EQ(browser->m_y, 130);
}

TEST_F(MessengerWindow, TheBrowserShowsTheServersPagesAndAsksForFollowedLinks) {
    testshard::StaffChatServer server;
    Connect(server);
    // The keys are addresses exactly as the client sends them. "news.htm" is left out so that the
    // request for it gets the server's error page.
    const std::map<std::u16string, std::u16string> pages = {
        {u"http://pages.test/default.htm",
         u"<TITLE>Welcome</TITLE><BODY><A HREF=\"news.htm\" INT>News</A> of the day</BODY>"},
    };
    MessengerBrowserGump* browser = OpenMessengerBrowser();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(OpenMessengerBrowser(), browser) << "a second open raises the same window";
    EXPECT_EQ(browser->m_width, 640);
    EXPECT_EQ(browser->m_height, 480);
    EXPECT_EQ(Narrow(browser->m_title), "LOADING");
    EXPECT_TRUE(browser->m_titleCentred);
    // The first exchange waits until one request has been answered, the second until the client
    // has taken in the page and its title. Checking the title straight away would be too early.
    ASSERT_TRUE(Exchange(server, [&] { return server.AnswerPageRequests(pages) == 1; }));
    ASSERT_TRUE(Exchange(server, [&] { return browser->m_title == u"Welcome"; }));
    const HTMLDocument& page = *browser->m_bodyBox->Document();
    ASSERT_EQ(page.Links().size(), 1u);
    // A link gets its rectangles when the page is drawn, so without a draw there would be no place
    // to click.
    ASSERT_FALSE(page.Links()[0].rects.empty()) << "the page was drawn";

    // The link in the page: asked for with "/g", and the server has no such page.
    const ClipRect at = page.Links()[0].rects[0];
    browser->m_bodyBox->HandleLButtonDown((at.left + at.right) / 2, (at.top + at.bottom) / 2);
    browser->m_bodyBox->HandleLButtonUp((at.left + at.right) / 2, (at.top + at.bottom) / 2);
    EXPECT_EQ(MessengerHistory().Count(), 2);
    EXPECT_EQ(Narrow(MessengerHistory().Entry(1)), "news.htm");
    ASSERT_TRUE(Exchange(server, [&] { return server.AnswerPageRequests(pages) == 1; }));
    ASSERT_TRUE(Exchange(server, [&] { return browser->m_title != u"Welcome"; }));
    ASSERT_FALSE(browser->m_bodyBox->Document()->Runs().empty());
    EXPECT_EQ(Narrow(browser->m_bodyBox->Document()->Runs()[0].text), "Cannot load the requested page.");

    // The history button: the entry at the index (the start page), then one forward.
    EXPECT_EQ(MessengerHistory().Index(), 0);
    // The button asks for the entry at index 0, the start page, which accounts for the third "/g"
    // line in the list below, and then moves the index to 1.
    Click(*browser->Button(MessengerBrowserGump::kHistoryButton));
    EXPECT_EQ(MessengerHistory().Index(), 1);
    // Closing in the game tells the service.
    browser->Close();
    EXPECT_EQ(CurrentMessengerBrowser(), nullptr);
    ASSERT_TRUE(Exchange(server, [&] { return server.Lines().size() >= 4; }));
    EXPECT_EQ(Commands(server),
              (std::vector<std::string>{"/g http://pages.test/default.htm^~", "/g news.htm^~",
                                        "/g http://pages.test/default.htm^~", "ECHO: leaving^~"}));
    // The narrowed lines hide the encoding, so the start of the raw stream is compared as well.
    // The size is checked first because std::equal would read past the end of a shorter stream.
    const auto first = testshard::StaffChatLineBytes(u"/g http://pages.test/default.htm\r\n");
    ASSERT_GE(server.received().size(), first.size());
    EXPECT_TRUE(std::equal(first.begin(), first.end(), server.received().begin()));
}

TEST_F(MessengerWindow, SixHundredFollowedLinksLeaveTheLastFiveHundred) {
    // Creating the browser enters the start page as entry 0, so the 600 links below become entries
    // 1 to 600.
    auto* browser = CreateGump<MessengerBrowserGump>(nullptr, 0, 0, 640, 480);
    EXPECT_EQ(Narrow(MessengerHistory().Entry(0)), "http://pages.test/default.htm");
    for (int i = 1; i <= 600; ++i) {
        const std::string address = "pagex" + std::to_string(i);
        browser->FollowLink(std::u16string(address.begin(), address.end()));
    }
    const BrowserHistory& history = MessengerHistory();
    // The count goes on past the 500 slots and is not the number of entries kept. The index stays
    // one entry behind the newest, at 599, so the history button leads to the page before.
    EXPECT_EQ(history.Count(), 601);
    EXPECT_EQ(history.Index(), history.Count() - 2);
    // Entry n in slot n mod 500: links 101..600 are kept, the start page and links 1..100 gone.
    EXPECT_EQ(Narrow(history.Entry(600)), "pagex600");
    EXPECT_EQ(Narrow(history.Entry(101)), "pagex101");
    // 100 and 600 share slot 100, and 0 and 500 share slot 0, so asking for an overwritten entry
    // gives the newer address instead of an error.
    EXPECT_EQ(Narrow(history.Entry(100)), "pagex600");
    EXPECT_EQ(Narrow(history.Entry(0)), "pagex500");
    // A link's line breaks never reach the command line.
    browser->FollowLink(u"evil\r\n/o 5");
    EXPECT_EQ(Narrow(history.Entry(601)), "evil/o 5");
    // Without the game the close sends nothing, and the history outlives the window.
    browser->Close();
    EXPECT_EQ(MessengerHistory().Count(), 602);
    ResetMessengerHistory();
    EXPECT_EQ(MessengerHistory().Index(), -1);
    EXPECT_TRUE(MessengerHistory().Empty());
    // With no history the button is disabled at the next draw.
    browser = CreateGump<MessengerBrowserGump>(nullptr, 0, 0, 640, 480);
    Config().messengerWebServer.clear();
    // The history has to be emptied after the window exists, because creating a browser puts the
    // start page into it.
    ResetMessengerHistory();
    browser->Draw(ClipRect{});
    EXPECT_TRUE(browser->Button(MessengerBrowserGump::kHistoryButton)->m_disabled);
}

TEST_F(MessengerWindow, TheGMQuestionAnsweredNoOpensNothingAndYesOpensTheChat) {
    // "No" comes first because the "yes" round leaves the chat open for the checks after the loop.
    for (const bool yes : {false, true}) {
        HandleGMSLine(std::u16string_view(u"/i  42 Ann"));
        const auto questions = TopLevel<MessengerQuestionGump>();
        ASSERT_EQ(questions.size(), 1u);
        MessengerQuestionGump& question = *questions[0];
        EXPECT_EQ(question.Answer(), MessengerAnswer::kGMChat);
        EXPECT_EQ(Narrow(question.m_headerText), "A GM is requesting a chat session.");
        EXPECT_EQ(question.m_width, 150);
        EXPECT_EQ(question.m_height, 100);
        // The click deletes the question, so the reference is dead from here on and the next check
        // searches the window list again.
        Click(*question.Button(yes ? kDialogYes : kDialogNo));
        EXPECT_TRUE(TopLevel<MessengerQuestionGump>().empty());
        // Fatal on failure, since the lines after the loop use the open chat through its pointer.
        ASSERT_EQ(OpenGMChat() != nullptr, yes);
    }
    EXPECT_EQ(OpenGMChat()->id(), 42);
    EXPECT_EQ(Narrow(OpenGMChat()->name()), "Ann");
    // The GM ends the chat: a notice, centred on the chat's place.
    HandleGMSLine(std::u16string_view(u"/e  "));
    EXPECT_EQ(OpenGMChat(), nullptr);
    const auto notices = TopLevel<MessengerNoticeGump>();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(Narrow(notices[0]->m_headerText), "The GM has ended this chat session.");
    Click(*notices[0]->Button(kDialogYes));
    EXPECT_TRUE(TopLevel<MessengerNoticeGump>().empty());
}

TEST_F(MessengerWindow, DialogsReportToTheirParent) {
    std::vector<std::string> answers;
    auto* window = CreateGump<AnsweringWindow>(nullptr, answers, false);
    MessengerQuestionGump* question =
        AskMessengerQuestion(window, 70, 55, 260, 190, MessengerAnswer::kDelete, u"Are you sure?");
    EXPECT_EQ(question->m_parent, window);
    // "No" closes the dialog without a word to the parent, so the first recorded answer comes from
    // the second question.
    Click(*question->Button(kDialogNo));
    EXPECT_TRUE(answers.empty());
    question = AskMessengerQuestion(window, 70, 55, 260, 190, MessengerAnswer::kDeleteMany, u"Are you sure?");
    Click(*question->Button(kDialogYes));
    ShowMessengerNotice(window, 0, 0, 100, 50, 4, u"Not sent.")->HandleButtonPress(kDialogYes);
    DescriptionEditGump* edit =
        EditMessengerDescription(window, 10, 10, 250, 150, MessengerAnswer::kEditNote, u"carol", u"Shard A");
    EXPECT_EQ(Narrow(edit->m_title), "Edit Description");
    EXPECT_EQ(Narrow(edit->m_headerText), "carol");
    EXPECT_EQ(edit->m_bodyBox->m_flags, 309u);
    EXPECT_EQ(edit->m_bodyBox->m_y, T + 5 + 31);
    Click(*edit->Button(kDialogYes));
    // The entries read answer, text, value. 47 is the question about deleting many, 4 the number
    // given to the notice, and 11 the edit dialog, which returns its body text, here the unchanged
    // "Shard A".
    EXPECT_EQ(answers, (std::vector<std::string>{"47 '' 0", "4 '' 0", "11 'Shard A' 0"}));
    EXPECT_EQ(window->m_firstChild, nullptr) << "every dialog closed itself";

    // A parent that closes itself in its answer takes the dialog along; nothing touches it after.
    std::vector<std::string> last;
    auto* closing = CreateGump<AnsweringWindow>(nullptr, last, true);
    // Both the dialog and `closing` are gone after this click. The answer can still be checked
    // because it was stored in the test's own vector.
    Click(*AskMessengerQuestion(closing, 0, 0, 150, 100, 8, u"Delete?")->Button(kDialogYes));
    EXPECT_EQ(last, (std::vector<std::string>{"8 '' 0"}));
    // The window left over is the first one, which did not close on its answers.
    EXPECT_EQ(TopLevel<AnsweringWindow>().size(), 1u);
}

TEST_F(MessengerWindow, TheBrowsersDesktopRecordKeepsItsPlace) {
    // The desktop may hold records of other windows, so the list is narrowed to the two messenger
    // types before it is counted.
    auto records = [] {
        std::vector<DesktopRecord> found;
        for (const DesktopRecord& rec : CollectDesktop().records)
            if (rec.type == DesktopType::Browser || rec.type == DesktopType::Messages) found.push_back(rec);
        return found;
    };
    EXPECT_TRUE(records().empty()) << "never saved nor open";
    MessengerBrowserGump* browser = OpenMessengerBrowser();
    browser->Move(30, 40, false);
    browser->Resize(500, 400, 0);
    // Minimising comes last to show that the record keeps the full 500 x 400 and the place (30,
    // 40), not the measures of the icon.
    browser->Minimize();
    std::vector<DesktopRecord> saved = records();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].x, 30);
    EXPECT_EQ(saved[0].y, 40);
    EXPECT_EQ(saved[0].width, 500);
    EXPECT_EQ(saved[0].height, 400);
    EXPECT_EQ(saved[0].minimised, 1);
    EXPECT_EQ(saved[0].open, 1);
    browser->Close();
    saved = records();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].open, 0) << "closed, its place is kept";
    // Opened again: at the saved place, minimised as it was.
    browser = OpenMessengerBrowser();
    // While minimised, the window remembers the place for its return in m_keptX, and m_width still
    // holds the full width.
    EXPECT_EQ(browser->m_keptX, 30);
    EXPECT_EQ(browser->m_width, 500);
    EXPECT_EQ(browser->m_minimized, 1);
}

TEST_F(MessengerWindow, TheBrowserShowingAPageIsDrawn) {
    GraphicManager::startup();
    DisplayWindow() = DisplayWindowState{};
    CGumpManager::startup();
    CGumpManager::CreateDrawDC(640, 480);
    InstallMessengerBrowser();
    MessengerBrowserGump* browser = OpenMessengerBrowser();
    // The page goes straight to the line handler as a "/h" line, so this test needs no server
    // connection.
    HandleGMSLine(std::u16string_view(
        u"/h  <TITLE>Velmor Messenger</TITLE><BODY>Welcome to the messenger.<BR><A HREF=\"mail.htm\" "
        u"INT>Your messages</A><BR><CENTER>Have a good day!</CENTER></BODY>"));
    EXPECT_EQ(Narrow(browser->m_title), "Velmor Messenger");
    std::vector<std::uint16_t> pixels = DrawScreen();
    // An empty result means that the buffer did not have the expected form; stopping here keeps
    // the pixel accesses below in range.
    ASSERT_EQ(pixels.size(), std::size_t{640} * 480);
    // The frame's corner piece lies at the window's top-left corner, its mark on the first pixel.
    EXPECT_EQ(pixels[0], datagen::kPieceMark);
    bool link = false;
    for (std::uint16_t p : pixels) link = link || p == browser->m_bodyBox->Document()->m_linkColour;
    EXPECT_TRUE(link) << "the page's link is drawn";
    const plat::Surface16 picture{640, 480, 640, pixels};
    // The check covers the writing of the picture, not its contents; those are tested through the
    // pixels above.
    EXPECT_TRUE(velmor::harness::writePng(velmor::harness::frameDumpPath("messenger_browser"), picture).ok());
    // The fixture's TearDown does not reset this state, so the test does it itself.
    DisplayWindow() = DisplayWindowState{};
}

}  // namespace
