// The help queue: the call's page (times, offline, map names, markup from outside made
// harmless, the length cut), the queue box and its remembered place, the menu on the queue box
// only, the command table, the "Done" steps and escalation, and a menu answer after its box
// has gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gumps/HelpQueueFixture.h"
#include "shared/base/app/CApp.h"
#include "shared/base/app/HandlerAppLink.h"
#include "shared/base/net/TargetState.h"
#include "shared/base/ui/PopupMenuGump.h"
#include "support/harness/Png.h"

namespace {

// TEST_F takes the suite name from the class, so this empty subclass names the suite and adds
// nothing to the fixture.
class HelpQueueTest : public HelpQueueFixture {};

}  // namespace

TEST_F(HelpQueueTest, ThePageHoldsTheSixLinesOfTheCall) {
    // The 5 after the name is customerNumber and the 3 in brackets is callerNumber. Map 1 is
    // printed by its name, call type 0 as STUCK, and the tag stands in brackets before the text.
    EXPECT_EQ(Narrow(BuildQueuePage(Call())),
              "Customer: Alice 5 (3) <BR>Coords: Velmor (1000,2000,-5) map Solvaig<BR>"
              "ID: 9  Rank: 4  Volume: 2<BR>Type: STUCK<BR>Call Time: 1m 15s<BR><BR>[GQ1] I am stuck");
}

TEST_F(HelpQueueTest, CallTimesKindsMapsAndTheOfflineCustomer) {
    // Both limits belong to the smaller form: exactly 3600 seconds is still minutes and exactly 60
    // is still seconds. 3661 is 3600 + 60 + 1, so all three parts appear.
    EXPECT_EQ(QueueCallTimeText(3600), "60m 0s");
    EXPECT_EQ(QueueCallTimeText(60), "60s");
    EXPECT_EQ(QueueCallTimeText(3661), "1h 1m 1s");
    EXPECT_EQ(QueueCallTimeText(0), "0s");
    struct Case {
        std::uint32_t type;
        std::uint16_t map;
        std::uint32_t serial;
        const char* expected;
    };
    // Each row looks for one fragment only, so the other fields may keep their usual values. Types
    // and maps without a name of their own fall back to a fixed word, and an offline customer is
    // marked after the caller's number.
    const Case cases[] = {
        {8, 0, kCustomer, "Type: HELPME<BR>"},       {5, 0, kCustomer, "Type: UNKNOWN<BR>"},
        {2, 2, kCustomer, "map Quendris<BR>"},       {0, 3, kCustomer, "map Unkown<BR>"},
        {0, 0, kCustomerOffline, "(3) Offline<BR>"},
    };
    for (const Case& c : cases) {
        QueueCall call = Call();
        call.callType = c.type;
        call.callMap = c.map;
        call.customerSerial = c.serial;
        EXPECT_NE(Narrow(BuildQueuePage(call)).find(c.expected), std::string::npos) << c.expected;
    }
}

TEST_F(HelpQueueTest, MarkupFromOutsideNeverReachesThePageAndThePageIsCut) {
    QueueCall call = Call();
    call.customerName = "<a href=\"x\">\\";
    call.callShard = "<b>\"";
    call.tag = "<i>";
    call.callText = u"<a href=\"INT:=kill\">click</a>";
    const std::u16string page = BuildQueuePage(call);
    // Every '<' left is the page's own "<BR>".
    std::size_t own = 0;
    // Each '<' found must begin a "<BR>". One near the end of the page gives a shorter piece,
    // which fails the comparison rather than reading past the end.
    for (std::size_t at = page.find(u'<'); at != std::u16string::npos; at = page.find(u'<', at + 1)) {
        EXPECT_EQ(page.substr(at, 4), u"<BR>") << "at " << at;
        ++own;
    }
    // The customer, coordinate, ID and type lines end with one break each and the call time with
    // two, which makes six. A different count would mean that a break was lost or that one came in
    // from the call's data.
    EXPECT_EQ(own, 6u);
    // The quote and the backslash of the names are gone; the text keeps its quotes.
    const std::u16string names = page.substr(0, page.find(u"ID: "));
    EXPECT_EQ(names.find(u'"'), std::u16string::npos);
    EXPECT_EQ(names.find(u'\\'), std::u16string::npos);
    // Only the '<' is replaced, by the look-alike U+2039; the '>' and the quotes of the text stay.
    // Without an opening '<' the link can't start.
    EXPECT_NE(page.find(u"\u2039a href=\"INT:=kill\">click\u2039/a>"), std::u16string::npos);

    // 5000 units alone make the page too long, and the result must be exactly kQueuePageMax,
    // neither over it nor cut shorter than needed.
    call.callText = std::u16string(5000, u'x');
    EXPECT_EQ(BuildQueuePage(call).size(), kQueuePageMax);
}

TEST_F(HelpQueueTest, TheBoxOpensAtTheRememberedPlaceAndALaterCallReplacesItsText) {
    // Both values differ from the ones set in SetUp, so a box that ignored the remembered place
    // and size would fail here.
    HTMLBox::lastPosition = {40, 50};
    HTMLBox::lastSize = {320, 180};
    ShowQueueCall(Call());
    HTMLBox* box = queueBox;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->ScreenRect().left, 40);
    EXPECT_EQ(box->ScreenRect().top, 50);
    EXPECT_EQ(box->m_width, 320);
    EXPECT_EQ(box->m_height, 180);
    // The mask asks for both bits of 0x2002 and lets the other flags be what they are.
    EXPECT_EQ(box->m_flags & 0x2002u, 0x2002u);
    EXPECT_TRUE(box->m_pressMoves && box->m_shiftResizes && box->m_staffMenu);
    EXPECT_EQ(currentCall.customerName, "Alice");

    QueueCall second = Call();
    second.customerName = "Bob";
    ShowQueueCall(second);
    EXPECT_EQ(queueBox, box) << "one box, its text replaced";
    EXPECT_EQ(currentCall.customerName, "Bob");
    ASSERT_NE(box->Text(), nullptr);

    // The box is deleted by the general call and not by the help queue, and still queueBox must
    // become null, or later commands would follow a dangling pointer. Handle 0 stands for "no
    // box".
    DeleteGump(box);  // a close by anyone
    EXPECT_EQ(queueBox, nullptr);
    EXPECT_EQ(CurrentQueueBoxHandle(), 0u);
}

TEST_F(HelpQueueTest, ARightClickOpensTheMenuOnTheQueueBoxOnly) {
    // This box has the same 0x2002 flags but is not made by ShowQueueCall, so the flags alone must
    // not bring the menu. It covers 400..499 by 300..399, clear of the queue box at (10, 10), and
    // the click lands in its middle.
    HTMLBox* ordinary = CreateHTMLBox(nullptr, 0, 0x2002, false);
    ordinary->SetBounds(400, 300, 100, 100);
    RightClick(450, 350);
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
        EXPECT_STRNE(g->m_debugName, "popup menu gump");

    ShowQueueCall(Call());
    const auto [x, y] = OpaquePoint(*queueBox);
    // The hit test is checked before the click, so a point that misses the box fails here and is
    // not taken for a missing menu.
    CGump* hit = CGumpManager::GetGumpAt(x, y, nullptr, true);
    ASSERT_EQ(hit, queueBox) << x << "," << y << " " << (hit ? hit->m_debugName : "none");
    RightClick(x, y);
    ASSERT_NE(CGumpManager::firstGump, nullptr);
    EXPECT_STREQ(CGumpManager::firstGump->m_debugName, "popup menu gump");
    // static_cast checks nothing at run time; it relies on the debug name compared just above.
    auto* menu = static_cast<PopupMenuGump*>(CGumpManager::firstGump);
    // Entries 0 and 2 are the ones checked for submenus. The last entry carries id 1, the command
    // that closes the box and sends nothing.
    ASSERT_EQ(menu->Items().size(), 5u);
    EXPECT_EQ(menu->Items()[0].submenu.size(), 7u);
    EXPECT_EQ(menu->Items()[2].submenu.size(), 15u);
    EXPECT_EQ(menu->Items()[4].id, 1);
}

// Every command of the menu: what the client sends, and whether the box and the highlight stay.
TEST_F(HelpQueueTest, TheCommandTable) {
    struct Case {
        std::int32_t command;
        std::uint32_t customer;
        std::uint16_t map;
        std::vector<std::string> sent;
        bool boxStays;
    };
    const std::string own = "=fl #" + std::to_string(kOwnSerial);
    // Map 3 drops the " i" from the =tp command, while maps 0 and 2 keep it. Customer 0 makes
    // command 39 use the player's own serial, as command 40 does in any case, whereas an offline
    // customer's serial is sent as it is, 4294967295. Command 0, a menu left without a choice,
    // changes nothing.
    const Case cases[] = {
        {1, kCustomer, 0, {}, false},
        {3, kCustomer, 0, {"say =ip #119"}, true},
        {5, kCustomer, 0, {"say =tr #119"}, true},
        {20, kCustomer, 0, {"say =go #119"}, true},
        {21, kCustomer, 0, {"say =tp (1000 2000 -5) i"}, true},
        {21, kCustomer, 2, {"say =tp (1000 2000 -5) i"}, true},
        {21, kCustomer, 3, {"say =tp (1000 2000 -5)"}, true},
        {38, kCustomer, 0, {"say =ss 119"}, true},
        {39, kCustomer, 0, {"say =fl #119"}, true},
        {39, kCustomerOffline, 0, {"say =fl #4294967295"}, true},
        {39, 0, 0, {"say " + own}, true},
        {40, kCustomer, 0, {"say " + own}, true},
        {23, kCustomer, 0, {"say " + own, "cmd 6B vislist 0", "cmd DB 0"}, false},
        {29, kCustomer, 0, {"say " + own, "cmd 6B vislist 0", "cmd DB 6"}, false},
        {35, kCustomer, 0, {"say " + own, "cmd 6B vislist 0", "cmd DB 12"}, false},
        {37, kCustomer, 0, {"say " + own}, true},
        {0, kCustomer, 0, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("command " + std::to_string(c.command) + " map " + std::to_string(c.map));
        // Some rows close the box and others leave it open, so each row starts from an empty queue
        // and opens its own call.
        ResetHelpQueue();
        QueueCall call = Call();
        call.customerSerial = c.customer;
        call.callMap = c.map;
        ShowQueueCall(call);
        // The highlight is set by hand to a known serial, so that a command which clears it can be
        // told from one which leaves it alone.
        queueHighlightSerial = kCustomer;
        // The mark moves after the call is shown, so only what the command itself sends is
        // compared.
        ClearSent();
        RunQueueCommand(c.command, CurrentQueueBoxHandle());
        EXPECT_EQ(Sent(), c.sent);
        EXPECT_EQ(queueBox != nullptr, c.boxStays);
        // Commands 23 to 35 finish the call: they send three packets, close the box and drop the
        // highlight. The number after "cmd DB" is the command less 23, so 29 sends 6 and 35 sends
        // 12.
        const bool done = c.command >= 23 && c.command <= 35;
        EXPECT_EQ(queueHighlightSerial, done ? kNoHighlight : kCustomer);
        // Only 37 opens the form. It sends the first "=fl" line as the finishing commands do, but
        // keeps the box and the highlight.
        EXPECT_EQ(OpenForm() != nullptr, c.command == 37);
        // The form is separate from the box and must be closed here, or the next row would find it
        // and take it for its own.
        if (CEscalateGump* form = OpenForm()) DeleteGump(form);
    }
}

TEST_F(HelpQueueTest, EscalationKeepsTheBoxAndSendingTheFormClosesIt) {
    ShowQueueCall(Call());
    RunQueueCommand(37, CurrentQueueBoxHandle());
    CEscalateGump* form = OpenForm();
    ASSERT_NE(form, nullptr);
    EXPECT_NE(queueBox, nullptr);
    // The code follows the same rule as the finishing commands: 37 - 23 = 14.
    EXPECT_EQ(form->m_code, 14);
    ClearSent();
    form->HandleButtonPress(kEscalateSendId);
    // The packet reads 12, the length 0009, the type EF, then the code 14 as the digits "1" and
    // "4" (31 34), then zero bytes.
    EXPECT_EQ(SentHex(), "120009EF3134000000");
    EXPECT_EQ(queueBox, nullptr);
    EXPECT_EQ(OpenForm(), nullptr);
}

// A menu or a form that outlives its box acts on nothing: not even on a new box in its place.
TEST_F(HelpQueueTest, AnswersAfterTheirBoxHasGoneFindNothing) {
    ShowQueueCall(Call());
    // The handle is kept in place of a pointer: a new box could be given the old one's address,
    // while its handle has to differ.
    const QueueBoxHandle first = CurrentQueueBoxHandle();
    RunQueueCommand(37, first);
    CEscalateGump* form = OpenForm();
    ASSERT_NE(form, nullptr);
    // Deleting the box leaves the form open, since the form is used again below.
    DeleteGump(queueBox);
    ShowQueueCall(Call());
    HTMLBox* second = queueBox;
    ASSERT_NE(second, nullptr);
    EXPECT_NE(CurrentQueueBoxHandle(), first);

    ClearSent();
    // On a live box command 1 would close it and 23 would send three packets; with the old handle
    // both must do nothing at all.
    RunQueueCommand(1, first);
    RunQueueCommand(23, first);
    EXPECT_EQ(Sent(), std::vector<std::string>{});
    EXPECT_EQ(queueBox, second);
    // The handle guards only the closing of the box. The form's packet is the same as when its box
    // is still there.
    form->HandleButtonPress(kEscalateSendId);
    EXPECT_EQ(SentHex(), "120009EF3134000000") << "the text still goes";
    EXPECT_EQ(queueBox, second) << "the new box stays";
}

// The pictures the tests leave: the queue box with a call and its menu open on "&Done", and the
// escalate form with text and its caret.
TEST_F(HelpQueueTest, PicturesOfTheBoxWithItsMenuAndOfTheFormWithTextAndCaret) {
    // Both lambdas share this buffer: dump fills it and shown reads it, so dump has to run before
    // the first shown.
    std::vector<std::uint16_t> pixels;
    const auto dump = [&](const char* name) {
        pixels = DrawnFrame();
        // Inside a lambda ASSERT leaves only the lambda, so the test itself goes on after a frame
        // of the wrong size.
        ASSERT_EQ(pixels.size(), 640u * 480u);
        EXPECT_TRUE(velmor::harness::writePng(velmor::harness::frameDumpPath(name),
                                              plat::Surface16{640, 480, 640, pixels})
                        .ok());
    };
    const auto shown = [&](std::int32_t x, std::int32_t y) {
        return pixels[static_cast<std::size_t>(y * 640 + x)];
    };
    ShowQueueCall(Call());
    const auto [x, y] = OpaquePoint(*queueBox);
    RightClick(x, y);
    auto* menu = dynamic_cast<PopupMenuGump*>(CGumpManager::firstGump);
    ASSERT_NE(menu, nullptr);
    const ClipRect r = menu->ScreenRect();
    // The pointer is put four pixels into row 2, which carries the "Done" submenu; the submenu is
    // looked for only after Update has run with the pointer there.
    MouseManager::SetMousePosition(r.left + 10, r.top + menu->RowTop(2) + 4);
    MouseManager::Update();
    ASSERT_NE(menu->OpenSubmenuGump(), nullptr);
    dump("queue_box_menu");
    // The separator's row outside its rule shows the menu's own dark box.
    EXPECT_EQ(shown(r.left + 1, r.top + menu->RowTop(1) + 1), 1);

    menu->HandleEscape();
    // The frame still holds the first picture, so it is blanked; otherwise the box's menu could
    // show through in the second one.
    std::fill(GraphicManager::Buffer().pixels.begin(), GraphicManager::Buffer().pixels.end(),
              std::uint16_t{0});
    RunQueueCommand(37, CurrentQueueBoxHandle());
    CEscalateGump* form = OpenForm();
    ASSERT_NE(form, nullptr);
    // The click goes into the form before the keys are fed to it. The caret must then stand at 40
    // or beyond, or the picture would not show it with the text.
    Click(form->m_x + 60, form->m_y + 150);
    for (char16_t c : std::u16string(u"Caller needs a seer")) form->HandleKey(c);
    ASSERT_GE(form->m_caretX, 40);
    dump("escalate_form");
    EXPECT_NE(shown(form->m_x + 45, form->m_y + 100), shown(0, 0)) << "the form is drawn";
}

// A press on any box while the server waits for an object picks the call's customer; a target
// for a place, or a customer the client does not know, sends nothing.
TEST_F(HelpQueueTest, APressOnABoxWhileAnObjectTargetIsUpPicksTheCustomer) {
    InstallHtmlBoxAppHooks();
    ShowQueueCall(Call());
    // The customer must exist as an object for the press to pick it. Serial 0x999 has none, and
    // that row must send nothing.
    new CMobile(kCustomer, 400, 0);  // the object manager owns it
    struct Case {
        std::uint8_t type;
        std::uint32_t customer;
        bool answered;
    };
    // Type 1 asks for a place and type 0 for an object. Each row sets up targeting and the target
    // anew, so the rows do not depend on one another.
    const Case cases[] = {{1, kCustomer, false}, {0, 0x999, false}, {0, kCustomer, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.customer));
        ClearSent();
        CApp::state().targeting = true;
        PendingTarget() = {0x11223344, c.type, 0};
        // The customer is changed in the current call directly, so one open box serves all three
        // rows.
        currentCall.customerSerial = c.customer;
        queueBox->HandleLButtonDown(20, 20);
        queueBox->HandleLButtonUp(20, 20);
        const std::string sent = SentHex();
        // The answer begins with 6C, the target type 00, the id 11223344 of the request, a 00 byte
        // and the serial 00000077. rfind with position 0 compares only the start, so the bytes
        // after the serial are left open.
        EXPECT_EQ(sent.rfind("6C00112233440000000077", 0) == 0, c.answered) << sent;
        // An answer ends the targeting; a press that picks nothing must leave it on, so that the
        // player can try again.
        EXPECT_EQ(CApp::state().targeting, !c.answered);
    }
    // The targeting flag and the pending target are global and would reach later tests if left
    // set.
    CApp::state().targeting = false;
    ResetPendingTarget();
}
