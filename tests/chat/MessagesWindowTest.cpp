// The messages window, its lists, the address book, the picker and the compose and read
// windows, driven by clicks and by a scripted staff-chat server whose received commands are
// checked byte for byte (CR shown as '^', LF as '~').
#include <algorithm>
#include <typeinfo>

#include "MessengerWindowFixture.h"

#include "platform/Event.h"
#include "shared/base/chat/MessagesGump.h"
#include "shared/base/chat/MessengerCompose.h"
#include "shared/base/chat/MessengerLists.h"
#include "shared/base/resources/LoginState.h"
#include "shared/base/ui/ChatScrollBar.h"

namespace {

// A press on a row: the list is made again, so the row is gone after it.
void Press(CGump& row) {
    // A row pointer kept from before a press must not be used after it, so the tests look the row
    // up again with Row() for each press.
    row.HandleLButtonDown(1, 1);
}

// One block of a "/s" list; the sender's address is <name@x>.
std::u16string Block(std::int32_t id, std::string_view to, std::string_view from,
                     std::string_view read = "1") {
    // Block(1, "anna", "bob") starts with "1", a bare LF, then `To: "anna" <anna@x>` and further
    // headers that end in CR LF. The subject is "s" plus the id and the date is the same in each
    // block, which is why message rows show "s1" and "3/16/01".
    const std::string text = std::to_string(id) + "\nTo: \"" + std::string(to) + "\" <" + std::string(to) +
                             "@x>\r\nFrom: \"" + std::string(from) + "\" <" + std::string(from) +
                             "@x>\r\nDate: Fri, Mar 16 12:34:56 2001 PST\r\nSubject: s" + std::to_string(id) +
                             "\r\nRead: " + std::string(read) + "\r\n";
    // Widens byte by byte, which is right for ASCII text only.
    return {text.begin(), text.end()};
}

// Connects the messenger to a scripted server and gives the tests two directions to work with:
// Receive pushes a server line and waits for its effect, Sent waits for the client's commands and
// returns them. RowTexts and Row read the lists the windows show.
class MessagesWindow : public MessengerWindow {
protected:
    void SetUp() override {
        MessengerWindow::SetUp();
        InstallMessengerWindows();
        Config().messengerMailDomain = "mail.test";
        LoginState().shardName = "Vale";
        Config().playerName = "Hero";
        Connect(server);
    }
    // The windows are torn down first, then the stores and the pending request they worked on,
    // then settings made in SetUp. The base class goes last.
    void TearDown() override {
        CGumpManager::shutdown();
        ResetMessengerStores();
        MessengerPendingRequest() = {};
        Config().messengerMailDomain.clear();
        LoginState().shardName.clear();
        MessengerWindow::TearDown();
    }
    // Sends `line` to the client and waits until the client has taken it in.
    template <typename Done>
    void Receive(std::u16string_view line, Done done) {
        // The condition should be false before the line is sent, since one that already holds says
        // nothing about the line's arrival. A failed ASSERT leaves this helper, not the test that
        // called it.
        server.SendLine(line);
        ASSERT_TRUE(Exchange(server, done));
    }
    // Waits for the client's commands to reach `count`; the commands from `from` on.
    std::vector<std::string> Sent(std::size_t count, std::size_t from = 0) {
        // `count` is the total since the connection, including the "/s" sent when the messages
        // window opens. Sent(2, 1) therefore waits for two commands and returns those from the
        // second on. Any surplus command already received is returned too, so it breaks the
        // caller's comparison.
        EXPECT_TRUE(Exchange(server, [&] { return server.Lines().size() >= count; }));
        std::vector<std::string> lines = Commands(server);
        // std::min keeps the erase inside the vector when fewer than `from` commands arrived; the
        // result is then empty.
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines.size())));
        return lines;
    }
    // Opens the messages window and gives it `blocks` as its list.
    MessagesGump* OpenWith(const std::u16string& blocks) {
        // Opening the window sends the "/s" request that the scripted list answers. State 2 means
        // a list has arrived, even an empty one, so this works for empty `blocks` as well.
        MessagesGump* window = OpenMessageList();
        Receive(u"/s  " + blocks, [] { return MessengerListState() == 2; });
        return window;
    }
    // Turns each row into one string: two leading spaces for a message row, none for a group
    // header, "|" after each cell and "*" at the end when selected. A selected message reads "
    // dan|s3|3/16/01|*".
    static std::vector<std::string> RowTexts(const MessengerListBase& list) {
        std::vector<std::string> texts;
        for (CGump* gump : list.m_rows) {
            auto* row = static_cast<MessengerRowGump*>(gump);
            std::string text = dynamic_cast<MessageGroupRowGump*>(row) != nullptr ? "" : "  ";
            // A cell without text still adds its "|", so the columns stay countable.
            for (HTMLBox* cell : row->m_cells)
                text += (cell->Text() != nullptr ? Narrow(*cell->Text()) : std::string()) + "|";
            if (row->m_selected) text += "*";
            texts.push_back(text);
        }
        return texts;
    }
    // `n` counts the rows shown, headers included, not the messages. Past the end it gives null,
    // and the tests that dereference the result at once rely on the row being there.
    static MessengerRowGump* Row(const MessengerListBase& list, std::size_t n) {
        return n < list.m_rows.size() ? static_cast<MessengerRowGump*>(list.m_rows[n]) : nullptr;
    }

    // GoogleTest builds a new fixture object for each test, so each one has its own server and the
    // counts passed to Sent start from zero.
    testshard::StaffChatServer server;
};

TEST_F(MessagesWindow, AListArrivesInGroupsAndAHeaderOpensItsGroup) {
    // Two messages go to anna and one to bob, so there are two groups. They start closed, and only
    // the headers are rows.
    MessagesGump* window =
        OpenWith(Block(1, "anna", "bob") + Block(2, "anna", "cid", "0") + Block(3, "bob", "dan"));
    EXPECT_EQ(Sent(1), (std::vector<std::string>{"/s ^~"}));
    MessageListGump& list = *window->List();
    EXPECT_EQ(RowTexts(list), (std::vector<std::string>{"2 Messages for anna|", "1 Message for bob|"}));
    // Message 2 came with "Read: 0", and a single unread message is enough to give the whole
    // header the unread style. Bob's only message is read.
    EXPECT_EQ(Row(list, 0)->m_cells[0]->m_flags, kUnreadRowStyle) << "one unread";
    EXPECT_EQ(Row(list, 1)->m_cells[0]->m_flags, kReadRowStyle);

    // The second header opens its group with its first message selected; the first closes.
    Press(*Row(list, 1));
    EXPECT_EQ(RowTexts(list),
              (std::vector<std::string>{"2 Messages for anna|", "1 Message for bob|", "  dan|s3|3/16/01|*"}));
    // Opening anna's group closes bob's: two headers and two messages make four rows. m_selStart
    // is an index into the messages, so 0 is the message at row 1, just below the header.
    Press(*Row(list, 0));
    EXPECT_EQ(list.m_selStart, 0);
    ASSERT_EQ(list.m_rows.size(), 4u);
    EXPECT_EQ(RowTexts(list)[1], "  bob|s1|3/16/01|*");
    EXPECT_EQ(Row(list, 2)->m_cells[0]->m_flags, kUnreadRowStyle);
    // A press on the header of the open group closes it and drops the selection, which -1 stands
    // for.
    Press(*Row(list, 0));
    EXPECT_EQ(list.m_selStart, -1);
    EXPECT_EQ(list.m_rows.size(), 2u);

    // A message to nobody makes its own group per sender.
    Receive(u"/s  " + Block(4, "", "eve") + Block(5, "", "fay") + Block(6, "", "eve"),
            [] { return MessengerMessageCount() == 3; });
    // Messages 4 and 6 share a sender but are not neighbours in the list; they still form one
    // group. The groups follow the order in which their senders first appear.
    EXPECT_EQ(RowTexts(list), (std::vector<std::string>{"2 Messages from eve|", "1 Message from fay|"}));
}

// Walks the list through its three texts: no answer yet, an empty answer, and no connection.
TEST_F(MessagesWindow, TheStatusRowFollowsTheStateAndTheConnection) {
    MessagesGump* window = OpenMessageList();
    EXPECT_EQ(window->List()->m_drawnTexts, (std::vector<std::u16string>{u"Waiting for messages..."}));
    Receive(u"/s  ", [] { return MessengerListState() == 2; });
    EXPECT_EQ(window->List()->m_drawnTexts, (std::vector<std::u16string>{u"You have no messages."}));
    GMSLink::shutdown();
    // Relayout makes the list produce its text again after the connection has gone; the state is
    // back at 0 by then.
    window->Relayout(0, 0);
    EXPECT_EQ(window->List()->m_drawnTexts, (std::vector<std::u16string>{u"Velmor Messenger not available"}));
    EXPECT_EQ(MessengerListState(), 0);
}

TEST_F(MessagesWindow, ReplyAsksForTheBodyAndSendsTheExactMail) {
    MessagesGump* window = OpenWith(Block(7, "anna", "bob", "0"));
    // The entry has the same address as the sender of message 7. Its name and note supply the "bob
    // (Shard B)" shown as the recipient.
    Receive(u"/b  <bob@x> \"bob\" (Shard B)\n.\n", [] { return MessengerAddressCount() == 1; });
    MessageListGump& list = *window->List();
    // Pressing the header opens the group and selects its first message, which gives the reply
    // something to answer.
    Press(*Row(list, 0));
    window->HandleButtonPress(MessengerButton::kReply);
    // The body has not been loaded, so the reply first asks for it with "/r" and the id.
    EXPECT_EQ(Sent(2, 1), (std::vector<std::string>{"/r 7^~"}));
    EXPECT_EQ(CurrentComposeWindow(), nullptr) << "nothing opens before the body";

    // The answer holds the id, header lines, an empty line, the body and a line with a single dot.
    // Only the body ends up in the quote checked below.
    Receive(u"/r  7\r\nX: y\r\n\r\nthe old text\r\n.\r\n", [] { return CurrentComposeWindow() != nullptr; });
    auto* compose = dynamic_cast<ComposeMessageGump*>(CurrentComposeWindow());
    ASSERT_NE(compose, nullptr);
    EXPECT_EQ(compose->m_title, u"Reply To Message");
    EXPECT_EQ(compose->m_toValue, u"bob (Shard B)");
    EXPECT_EQ(compose->m_fromValue, u"Hero of Vale");
    EXPECT_TRUE(compose->m_includeOriginal);
    EXPECT_EQ(Sent(3, 2), (std::vector<std::string>{"/j 7 1^~"})) << "marked read on the server";
    // The read mark is set in the client's own store as well as reported to the server.
    EXPECT_EQ(CopyMessengerMessage(0)->read, 1);
    // The first run is the paragraph the user types in; the quoted original follows it, hence at
    // least two.
    ASSERT_GE(compose->m_bodyBox->Document()->Runs().size(), 2u);
    compose->UpdateButtonStates();
    EXPECT_TRUE(compose->m_buttons[MessengerButton::kSendTo]->m_disabled) << "the body is untouched";

    // Typed text, the quote on: the mail carries the quote; off: only the first paragraph.
    compose->m_bodyBox->Document()->Runs()[0].text = u"Hello";
    // The text was written straight into the document, past the key handling, so the button states
    // are brought up to date by hand.
    compose->UpdateButtonStates();
    EXPECT_FALSE(compose->m_buttons[MessengerButton::kSendTo]->m_disabled);
    const std::string head =
        "/x^~To: <bob@x> \"bob\" (Shard B)^~From: <42@mail.test> \"Hero of Vale\"^~Subject: Re: s7^~^~Hello";
    // MessengerMailText makes the part after the command, so substr(4) takes off the four
    // characters "/x^~" before comparing. Here the quote is passed in as plain lines, which makes
    // an exact comparison possible.
    EXPECT_EQ(Narrow(MessengerMailText(*compose->m_recipient, compose->m_fromValue, compose->SubjectText(),
                                       compose->BodyFirst(), {u"the old text"})),
              head.substr(4) + "^~<BQ>the old text~</BQ>");
    // Turning the quote off leaves the runs in place and sets a flag that limits the text to the
    // first run. That is why the second toggle can bring the quote back for the mail sent below.
    compose->HandleButtonPress(MessengerButton::kToggle);
    EXPECT_FALSE(compose->m_includeOriginal);
    EXPECT_NE(compose->m_bodyBox->Document()->Flags() & kHtmlFirstRunOnly, 0u);
    compose->HandleButtonPress(MessengerButton::kToggle);
    compose->HandleButtonPress(MessengerButton::kSendTo);
    EXPECT_EQ(CurrentComposeWindow(), nullptr);
    // Three commands went out before the mail: "/s", "/r 7" and "/j 7 1".
    const std::vector<std::string> sent = Sent(4, 3);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].substr(0, head.size()), head);
    // Only the start of the mail and the quote itself are checked here, not what may stand between
    // them.
    EXPECT_NE(sent[0].find("<BQ>the old text~</BQ>"), std::string::npos) << sent[0];
}

TEST_F(MessagesWindow, ANewMessageWithThePlaceholderSubjectAndTheQuoteOff) {
    MessagesGump* window = OpenWith(Block(8, "anna", "bob"));
    Receive(u"/b  <k7> \"carol\" (Shard A)\n.\n", [] { return MessengerAddressCount() == 1; });
    // New starts without a recipient, so the window has a box showing a placeholder where a reply
    // has a set name.
    window->HandleButtonPress(MessengerButton::kNew);
    auto* compose = dynamic_cast<ComposeMessageGump*>(CurrentComposeWindow());
    ASSERT_NE(compose, nullptr);
    EXPECT_EQ(compose->m_title, u"Send Message");
    ASSERT_NE(compose->m_toBox, nullptr);
    EXPECT_EQ(*compose->m_toBox->Text(), kRecipientPlaceholder);
    window->UpdateButtonStates();
    EXPECT_TRUE(window->Button(MessengerButton::kNew)->m_disabled) << "one compose window at a time";

    // The recipient box opens the picker, whose selection fills the recipient.
    compose->HandleButtonPress(50);
    AddressPickerGump* picker = CurrentAddressPicker();
    ASSERT_NE(picker, nullptr);
    picker->HandleButtonPress(MessengerButton::kSelect);
    EXPECT_EQ(CurrentAddressPicker(), picker) << "nothing selected: the picker stays";
    // The address list has no group headers, so row 0 is the first entry itself.
    Press(*Row(*picker->List(), 0));
    picker->HandleButtonPress(MessengerButton::kSelect);
    EXPECT_EQ(CurrentAddressPicker(), nullptr);
    ASSERT_TRUE(compose->m_recipient.has_value());
    EXPECT_EQ(*compose->m_toBox->Text(), u"carol (Shard A)");

    compose->m_bodyBox->Document()->Runs()[0].text = u"Hi carol";
    compose->HandleButtonPress(MessengerButton::kSendTo);
    // The subject was left alone, and the mail carries an empty one: the placeholder is not sent
    // as text. No quote follows the body either.
    EXPECT_EQ(Sent(2, 1), (std::vector<std::string>{
                              "/x^~To: <k7> \"carol\" (Shard A)^~From: <42@mail.test> \"Hero of Vale\"^~"
                              "Subject: ^~^~Hi carol^~"}));
}

TEST_F(MessagesWindow, DeletingARangeOfThreeSendsThreeDeletesInListOrder) {
    MessagesGump* window = OpenWith(Block(11, "anna", "a") + Block(12, "anna", "b") + Block(13, "anna", "c") +
                                    Block(14, "anna", "d"));
    MessageListGump& list = *window->List();
    Press(*Row(list, 0));
    // Row 0 is the header, so row 3 is message index 2, the one with id 13.
    Press(*Row(list, 3));
    // Static so that the hook, a lambda without captures, can read it, and so that it still exists
    // if the hook is called after this test ends.
    static std::uint8_t mods = 0;
    HTMLBox::Hooks().modifiers = [] { return mods; };
    mods = plat::ModShift;
    // Shift extends the selection from message 2 back to row 1, message 0. The range is stored in
    // ascending order, 0 to 2, though it was made upwards.
    Press(*Row(list, 1));
    mods = 0;
    EXPECT_EQ(list.m_selStart, 0);
    EXPECT_EQ(list.m_selEnd, 2);
    window->HandleButtonPress(MessengerButton::kDelete);
    auto questions = TopLevel<MessengerQuestionGump>();
    EXPECT_TRUE(questions.empty()) << "the question belongs to the window";
    // The answer is handed to the window directly, in place of a click in the question. Its kind
    // has to match the question asked, here the one for several messages.
    window->HandleChildAnswer(MessengerAnswer::kDeleteMany, {}, 0);
    EXPECT_EQ(Sent(4, 1), (std::vector<std::string>{"/o 11^~", "/o 12^~", "/o 13^~"}));
    ASSERT_EQ(MessengerMessageCount(), 1u);
    // The three deletions also leave the local store, so message 14 moves up to index 0.
    EXPECT_EQ(CopyMessengerMessage(0)->id, 14);
}

TEST_F(MessagesWindow, AListArrivingWhileTheQuestionIsOpenDeletesNothingNotAskedAbout) {
    MessagesGump* window = OpenWith(Block(21, "anna", "a") + Block(22, "anna", "b"));
    MessageListGump& list = *window->List();
    Press(*Row(list, 0));
    // Row 2 below the header is message index 1, id 22. In the next list that index belongs to id
    // 23, and 22 moves to index 2.
    Press(*Row(list, 2));
    ASSERT_EQ(list.m_selStart, 1);
    window->HandleButtonPress(MessengerButton::kDelete);
    // The service's new list puts another message at the selected place.
    Receive(u"/s  " + Block(21, "anna", "a") + Block(23, "anna", "b2") + Block(22, "anna", "b"),
            [] { return MessengerMessageCount() == 3; });
    // Index 1 is still a valid place but holds a message the user was not asked about. Neither it
    // nor message 22 is deleted.
    window->HandleChildAnswer(MessengerAnswer::kDelete, {}, 0);
    // Only the line of the list asked for earlier and the answer's nothing.
    EXPECT_EQ(Sent(1), (std::vector<std::string>{"/s ^~"}));
    EXPECT_EQ(MessengerMessageCount(), 3u);
}

// The sender, zed, is not in the address book, which holds only carol. The answer therefore
// removes no entry, yet the message list is emptied and requested again.
TEST_F(MessagesWindow, AGreetingCardWithoutAnEntryStillAsksForTheList) {
    MessagesGump* window = OpenWith(Block(31, "anna", "zed"));
    Receive(u"/b  <k7> \"carol\" (Shard A)\n.\n", [] { return MessengerAddressCount() == 1; });
    Press(*Row(*window->List(), 0));
    window->HandleButtonPress(MessengerButton::kDeleteCard);
    window->HandleChildAnswer(MessengerAnswer::kDeleteCardGiven, {}, 0);
    EXPECT_EQ(Sent(2, 1), (std::vector<std::string>{"/s ^~"}));
    EXPECT_EQ(MessengerMessageCount(), 0u);
    EXPECT_EQ(MessengerAddressCount(), 1u);
}

TEST_F(MessagesWindow, TheAddressBookKeepsMarkedEntriesAndSendsTheEditedNote) {
    MessagesGump* window = OpenWith(Block(41, "anna", "a"));
    // The two entries differ in kind: the first, whose note is the character 1, is the marked one
    // that can be neither deleted nor edited; carol's is an ordinary one.
    Receive(u"/b  <m1> \"Staff\" (\x01)\n<k7> \"carol\" (Shard A)\n.\n",
            [] { return MessengerAddressCount() == 2; });
    window->HandleButtonPress(MessengerButton::kAddressBook);
    AddressBookGump* book = CurrentAddressBook();
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->m_x, 100);
    EXPECT_EQ(book->m_width, 400) << "raised to the minimum";
    AddressListGump& list = *book->List();
    ASSERT_EQ(list.m_rows.size(), 2u);
    Press(*Row(list, 0));
    book->UpdateButtonStates();
    EXPECT_TRUE(book->Button(MessengerButton::kDeleteCard)->m_disabled);
    EXPECT_TRUE(book->Button(MessengerButton::kEditNote)->m_disabled);
    // These calls go past the disabled buttons straight to the handlers, which must refuse a
    // marked entry themselves. The answer is tried as well, although no question was opened for
    // it.
    book->HandleButtonPress(MessengerButton::kDeleteCard);
    book->HandleButtonPress(MessengerButton::kEditNote);
    book->HandleChildAnswer(MessengerAnswer::kDeleteCardGiven, {}, 0);
    EXPECT_EQ(MessengerAddressCount(), 2u) << "a marked entry stays";

    Press(*Row(list, 1));
    book->HandleButtonPress(MessengerButton::kEditNote);
    book->HandleChildAnswer(MessengerAnswer::kEditNote, u"Best friend", 0);
    EXPECT_EQ(CopyMessengerAddress(1)->note, u"Best friend");
    // "/a" carries the user's own address, then the entry with its new note. It is the single
    // command after "/s", so the attempts on the marked entry sent nothing.
    EXPECT_EQ(Sent(2, 1), (std::vector<std::string>{"/a <42@mail.test> <k7> \"carol\" (Best friend)^~"}));
}

TEST_F(MessagesWindow, ClosingTheMessagesWindowClosesItsChildrenAndSaysSo) {
    MessagesGump* window = OpenWith(Block(51, "anna", "a"));
    Receive(u"/b  <k7> \"carol\" (Shard A)\n.\n", [] { return MessengerAddressCount() == 1; });
    window->HandleButtonPress(MessengerButton::kAddressBook);
    window->HandleButtonPress(MessengerButton::kNew);
    // The picker is opened from the compose window and the question from the messages window, so
    // Close has to clear nested windows as well as direct ones.
    CurrentComposeWindow()->HandleButtonPress(50);
    Press(*Row(*window->List(), 0));
    window->HandleButtonPress(MessengerButton::kDelete);
    ASSERT_NE(CurrentAddressPicker(), nullptr);
    window->Close();
    EXPECT_EQ(CurrentMessagesWindow(), nullptr);
    EXPECT_EQ(CurrentComposeWindow(), nullptr);
    EXPECT_EQ(CurrentAddressBook(), nullptr);
    EXPECT_EQ(CurrentAddressPicker(), nullptr);
    EXPECT_TRUE(TopLevel<HTMLGump>().empty());
    // One "/y" tells the server that the messenger was closed, however many windows went with it.
    EXPECT_EQ(Sent(2, 1), (std::vector<std::string>{"/y ^~"}));
}

TEST_F(MessagesWindow, ASecondClickOpensTheMessageWhenItsBodyArrives) {
    MessagesGump* window = OpenWith(Block(61, "anna", "a", "0"));
    // The header press already selects message 61, so the press on its own row counts as the
    // second click and asks for the body.
    Press(*Row(*window->List(), 0));
    Press(*Row(*window->List(), 1));
    EXPECT_EQ(Sent(2, 1), (std::vector<std::string>{"/r 61^~"}));
    Receive(u"/r  61\r\n\r\nbody text\r\n.\r\n", [] { return CurrentReadWindow() != nullptr; });
    ReadMessageGump* read = CurrentReadWindow();
    EXPECT_EQ(read->m_title, u"Read Message");
    EXPECT_EQ(read->m_fromValue, u"a");
    EXPECT_EQ(read->m_dateValue, u"3/16/01");
    EXPECT_EQ(Sent(3, 2), (std::vector<std::string>{"/j 61 1^~"}));
    read->HandleButtonPress(MessengerButton::kDelete);
    // Confirming the deletion closes the read window, sends "/o" and removes the message from the
    // local store.
    read->HandleChildAnswer(MessengerAnswer::kDelete, {}, 0);
    EXPECT_EQ(CurrentReadWindow(), nullptr);
    EXPECT_EQ(Sent(4, 3), (std::vector<std::string>{"/o 61^~"}));
    EXPECT_EQ(MessengerMessageCount(), 0u);
}

TEST_F(MessagesWindow, ASendWithoutTheConnectionKeepsTheComposeWindow) {
    MessagesGump* window = OpenWith(Block(71, "anna", "a"));
    Receive(u"/b  <k7> \"carol\" (Shard A)\n.\n", [] { return MessengerAddressCount() == 1; });
    window->HandleButtonPress(MessengerButton::kAddressBook);
    Press(*Row(*CurrentAddressBook()->List(), 0));
    // Sending from the address book opens a compose window with the selected entry already filled
    // in as the recipient.
    CurrentAddressBook()->HandleButtonPress(MessengerButton::kSendTo);
    MessengerComposeBase* compose = CurrentComposeWindow();
    ASSERT_NE(compose, nullptr);
    EXPECT_EQ(*compose->m_toBox->Text(), u"carol (Shard A)");
    compose->m_bodyBox->Document()->Runs()[0].text = u"kept";
    GMSLink::shutdown();
    compose->HandleButtonPress(MessengerButton::kSendTo);
    EXPECT_EQ(CurrentComposeWindow(), compose);
    bool notice = false;
    // The notice is a child of the compose window, so it is looked for among that window's
    // children.
    for (CGump* child = compose->m_firstChild; child != nullptr; child = child->m_next)
        notice = notice || dynamic_cast<MessengerNoticeGump*>(child) != nullptr;
    EXPECT_TRUE(notice);
    EXPECT_EQ(*compose->m_bodyBox->Text(), u"kept");
}

TEST(MessengerLists, TheScrollRangeIsWholeRows) {
    // 40 entries in an area of 10 rows: 30 rows to scroll.
    EXPECT_EQ(MessengerScrollRange(40, 0, 180, 0), 540);
    // When all entries fit, the range is 1 and not 0.
    EXPECT_EQ(MessengerScrollRange(5, 0, 180, 0), 1);
    // From 3 to 180 there are 177 pixels, which hold 9 whole rows; 11 - 9 leaves 2 rows to scroll,
    // 36 pixels.
    EXPECT_EQ(MessengerScrollRange(11, 3, 180, 0), 18 * 2);
    EXPECT_EQ(MessengerGroupText(1, u"", u"eve"), u"1 Message from eve");
}

}  // namespace

namespace {

TEST_F(MessagesWindow, APresetMailWithAFixedRecipientSendsToDummy) {
    MessengerMail mail;
    mail.windowFlags = {false, false, true, true};
    // The fields map onto the mail at the end of the test: address and name make the To line,
    // `third` becomes the subject, and `title` is used for the window alone.
    mail.address = u"gm@x";
    mail.name = u"Support";
    mail.third = u"Help";
    mail.title = u"Ask the staff";
    StaffChatMessenger().SendMessengerMail(mail);
    auto* preset = dynamic_cast<PresetMessageGump*>(CurrentComposeWindow());
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(preset->m_title, u"Ask the staff");
    EXPECT_EQ(preset->m_toValue, u"Support");
    preset->UpdateButtonStates();
    EXPECT_TRUE(preset->Button(MessengerButton::kSendTo)->m_disabled) << "the body is untouched";
    preset->m_bodyBox->Document()->Runs()[0].text = u"Stuck";
    preset->HandleButtonPress(MessengerButton::kSendTo);
    EXPECT_EQ(CurrentComposeWindow(), nullptr);
    // "(dummy)" stands where an address book entry would have its note. The mail is the first
    // command, since no messages window was opened to ask for a list.
    EXPECT_EQ(Sent(1), (std::vector<std::string>{"/x^~To: <gm@x> \"Support\" (dummy)^~From: <42@mail.test> "
                                                 "\"Hero of Vale\"^~Subject: Help^~^~Stuck^~"}));
}

// A list built again shows its rows again for other entries: each must be what a row just made
// would be, down to its cells' pictures and its place among the list's children.
TEST_F(MessagesWindow, RowsShownAgainAreAsRowsJustMade) {
    MessagesGump* window = OpenWith(Block(1, "anna", "bob", "0") + Block(2, "anna", "cid") +
                                    Block(3, "anna", "dan", "0") + Block(4, "bob", "eve"));
    MessageListGump& list = *window->List();
    const auto expectAsNew = [&](const char* step) {
        SCOPED_TRACE(step);
        // The reference is a second list built from nothing, with the same selection and bounds as
        // the list under test. Any difference is then something a reused row kept from its former
        // entry.
        auto* fresh = CreateGump<MessageListGump>(nullptr, nullptr);
        fresh->m_selStart = list.m_selStart;
        fresh->m_selEnd = list.m_selEnd;
        fresh->SetBounds(list.m_x, list.m_y, list.m_width, list.m_height, list.m_fromX, list.m_subjectX,
                         list.m_dateX);
        // Equal texts also mean equal row counts, which the loop below needs to index both lists
        // with the same n.
        ASSERT_EQ(RowTexts(list), RowTexts(*fresh));
        // Describes each child by its place in m_rows. A child that is not a row gets
        // m_rows.size(), because std::find then returns the end, so its position among the rows is
        // compared too.
        const auto childOrder = [](const MessageListGump& of) {
            std::vector<std::ptrdiff_t> order;
            for (CGump* child = of.m_firstChild; child != nullptr; child = child->m_next)
                order.push_back(std::find(of.m_rows.begin(), of.m_rows.end(), child) - of.m_rows.begin());
            return order;
        };
        EXPECT_EQ(childOrder(list), childOrder(*fresh));
        for (std::size_t n = 0; n < list.m_rows.size(); ++n) {
            const MessengerRowGump& shown = *Row(list, n);
            const MessengerRowGump& made = *Row(*fresh, n);
            // typeid on a reference gives the dynamic type, so a header reused as a message row,
            // or the reverse, would show here.
            EXPECT_EQ(typeid(shown), typeid(made)) << n;
            EXPECT_EQ(std::vector({shown.m_x, shown.m_y, shown.m_width, shown.m_index}),
                      std::vector({made.m_x, made.m_y, made.m_width, made.m_index}))
                << n;
            const PixelBlock* picture = shown.CurrentFrame();
            // Both rows must have a picture or both must lack one, which makes the dereference
            // below valid for the two of them.
            ASSERT_EQ(picture != nullptr, made.CurrentFrame() != nullptr) << n;
            if (picture != nullptr) {
                EXPECT_EQ(picture->pixels, made.CurrentFrame()->pixels) << n;
            }
            ASSERT_EQ(shown.m_cells.size(), made.m_cells.size()) << n;
            for (std::size_t c = 0; c < shown.m_cells.size(); ++c) {
                const HTMLBox& a = *shown.m_cells[c];
                const HTMLBox& b = *made.m_cells[c];
                EXPECT_EQ(std::vector<std::uint32_t>({static_cast<std::uint32_t>(a.m_x),
                                                      static_cast<std::uint32_t>(a.m_width), a.m_flags,
                                                      a.m_textColour}),
                          std::vector<std::uint32_t>({static_cast<std::uint32_t>(b.m_x),
                                                      static_cast<std::uint32_t>(b.m_width), b.m_flags,
                                                      b.m_textColour}))
                    << n << " " << c;
                EXPECT_EQ(a.m_frames[0]->pixels, b.m_frames[0]->pixels) << n << " " << c;
            }
        }
        DeleteGump(fresh);
    };
    Press(*Row(list, 0));
    // Two headers and anna's three messages.
    ASSERT_EQ(list.m_rows.size(), 5u);
    expectAsNew("the group opened, its first message selected");
    // The read states flip: the rows shown again change their style.
    Receive(u"/s  " + Block(1, "anna", "bob") + Block(2, "anna", "cid", "0") + Block(3, "anna", "dan") +
                Block(4, "bob", "eve", "0"),
            [] {
                // Message 1 was unread in the first list, so this turns true only with the new
                // one. The count stays at four and could not tell the two lists apart.
                const std::optional<MessengerMessage> first = CopyMessengerMessage(0);
                return first && first->read != 0;
            });
    expectAsNew("the read states flipped");
    Press(*Row(list, 2));
    EXPECT_EQ(list.m_selStart, 1);
    expectAsNew("another message selected");
    Press(*Row(list, 0));
    ASSERT_EQ(list.m_rows.size(), 2u);
    expectAsNew("the group closed");
}

TEST_F(MessagesWindow, TheAddressListScrollsByWholeRowsUpToItsRange) {
    std::u16string book = u"/b  ";
    // The names run from n100 to n139, all of one length, so their order as text is the same as
    // their order as numbers.
    for (int i = 0; i < 40; ++i) {
        const std::string line = "<a" + std::to_string(i) + "> \"n" + std::to_string(100 + i) + "\" ()\n";
        book += std::u16string(line.begin(), line.end());
    }
    Receive(book + u".\n", [] { return MessengerAddressCount() == 40; });
    // Built directly with its own size, so the test needs no messages window.
    AddressBookGump* book_ = CreateGump<AddressBookGump>(nullptr, nullptr, 0, 0, 400, 400);
    AddressListGump& list = *book_->List();
    // The division drops a partly visible row: the list makes rows for what fits whole, not for
    // all 40 entries.
    const std::int32_t shown = (list.m_bottom - list.m_top) / kMessengerRowHeight;
    EXPECT_EQ(static_cast<std::int32_t>(list.m_rows.size()), shown);
    EXPECT_EQ(list.m_scrollRange, MessengerScrollRange(40, list.m_top, list.m_bottom, 0));
    ASSERT_NE(list.m_scrollBar, nullptr);
    // The bar's down button steps the list.
    list.ScrollStep(1, *list.m_scrollBar);
    EXPECT_EQ(list.m_scrollOffset, kMessengerRowHeight);
    // A hundred steps are more than the 40 entries need, so the offset must stop at the range
    // instead of running past it.
    for (int i = 0; i < 100; ++i) list.HandleScrollStep(1, nullptr);
    EXPECT_EQ(list.m_scrollOffset, list.m_scrollRange);
    EXPECT_EQ(list.m_scrollOffset % kMessengerRowHeight, 0);
    // The position comes as a fraction, here 1 of 2, and is rounded down to whole rows. A range of
    // 522 would give 261, then 261 / 18 = 14 rows, so an offset of 252.
    list.HandleScrollPos(1, 2, nullptr);
    EXPECT_EQ(list.m_scrollOffset, list.m_scrollRange / 2 / kMessengerRowHeight * kMessengerRowHeight);
    // A total of 0 has no fraction to compute; the call leaves the offset as it was.
    list.HandleScrollPos(1, 0, nullptr);
    EXPECT_EQ(list.m_scrollOffset, list.m_scrollRange / 2 / kMessengerRowHeight * kMessengerRowHeight);
    // The first row shown is the entry at the offset.
    auto* first = static_cast<MessengerRowGump*>(list.m_rows.front());
    EXPECT_EQ(first->m_index, list.m_scrollOffset / kMessengerRowHeight);
    CGumpManager::SetFocus(&list);
    // Key 27 is Escape, which makes the list give up the keyboard focus.
    list.HandleKey(27);
    EXPECT_NE(CGumpManager::focusGump, &list);
}

TEST_F(MessagesWindow, TheMessagesWindowKeepsItsMinimumAndItsDesktopRecord) {
    MessagesGump* window = OpenMessageList();
    EXPECT_EQ(window->m_x, 120);
    EXPECT_EQ(window->m_height, 400);
    // Both sizes are below the minimum and are raised separately, the width to 400 and the height
    // to 300.
    window->Resize(200, 100, 0);
    EXPECT_EQ(window->m_width, 400);
    EXPECT_EQ(window->m_height, 300);
    EXPECT_EQ(MessengerDesktopHooks().messages(), window);
    EXPECT_EQ(OpenMessageList(), window) << "a singleton";
    // The second opening returns the existing window but still asks the server for a fresh list.
    EXPECT_EQ(Sent(2), (std::vector<std::string>{"/s ^~", "/s ^~"}));
}

}  // namespace

namespace {

TEST_F(MessagesWindow, TheMessagesWindowWithAnOpenGroupIsDrawn) {
    GraphicManager::startup();
    DisplayWindow() = DisplayWindowState{};
    CGumpManager::CreateDrawDC(640, 480);
    MessagesGump* window = OpenWith(Block(81, "anna", "bob") + Block(82, "anna", "cid", "0") +
                                    Block(83, "anna", "dan") + Block(84, "bob", "eve", "0"));
    Press(*Row(*window->List(), 0));
    // Selects message index 1, so the picture shows an open group with its selection away from the
    // first message.
    Press(*Row(*window->List(), 2));
    ASSERT_EQ(window->List()->m_selStart, 1);
    std::vector<std::uint16_t> pixels = DrawScreen();
    ASSERT_EQ(pixels.size(), std::size_t{640} * 480);
    // The screen is one array of 640-pixel lines, so the index is y * 640 + x: the window's top
    // left corner at x 120, y 90.
    EXPECT_EQ(pixels[static_cast<std::size_t>(90 * 640 + 120)], datagen::kPieceMark) << "the frame's corner";
    EXPECT_NE(std::find(pixels.begin(), pixels.end(), std::uint16_t{0x2D6B}), pixels.end())
        << "the selection";
    const plat::Surface16 picture{640, 480, 640, pixels};
    // The picture is written out for viewing; the test checks that the writing succeeded, not the
    // file's content.
    EXPECT_TRUE(
        velmor::harness::writePng(velmor::harness::frameDumpPath("messenger_messages"), picture).ok());
    // The display state is global, so it is put back for the tests that follow.
    DisplayWindow() = DisplayWindowState{};
}

TEST_F(MessagesWindow, ANewMessageWithItsPlaceholdersIsDrawn) {
    // One-line boxes are as tall as two box edges and a line; the sample's one-line frame has
    // 10-pixel corners, which would cover the line, so this picture takes 4-pixel ones.
    std::vector<datagen::Item> gumps = datagen::SampleGumpArtItems();
    // The nine old pieces are taken out before the new ones go in, so that each number occurs once
    // in the file written below.
    std::erase_if(gumps, [](const datagen::Item& item) { return item.number >= 3000 && item.number <= 3008; });
    const std::vector<datagen::Item> oneLine = datagen::FrameArtItems(3000, 4, 24, false);
    gumps.insert(gumps.end(), oneLine.begin(), oneLine.end());
    datagen::WriteGumpArt(install, gumps);
    // The art cache is restarted after the files are rewritten, so that it reads the new frame
    // pieces and not those it already holds.
    CDHDCache::shutdown();
    CDHDCache::startup();
    CDHDCache::Init();
    GraphicManager::startup();
    DisplayWindow() = DisplayWindowState{};
    CGumpManager::CreateDrawDC(640, 480);
    MessagesGump* window = OpenWith(Block(81, "anna", "bob"));
    window->HandleButtonPress(MessengerButton::kNew);
    auto* compose = dynamic_cast<ComposeMessageGump*>(CurrentComposeWindow());
    ASSERT_NE(compose, nullptr);
    EXPECT_EQ(*compose->m_toBox->Text(), kRecipientPlaceholder);
    EXPECT_EQ(Narrow(*compose->m_subjectBox->Text()), Narrow(kSubjectPlaceholder));
    // Only the beginning is compared, so the run may hold more text after the placeholder.
    EXPECT_EQ(Narrow(compose->m_bodyBox->Document()->Runs()[0].text).substr(0, kBodyPlaceholder.size()),
              Narrow(kBodyPlaceholder));
    std::vector<std::uint16_t> pixels = DrawScreen();
    ASSERT_EQ(pixels.size(), std::size_t{640} * 480);
    EXPECT_EQ(pixels[static_cast<std::size_t>(compose->m_y * 640 + compose->m_x)], datagen::kPieceMark)
        << "the compose window's corner, in front of the messages window";
    const plat::Surface16 picture{640, 480, 640, pixels};
    EXPECT_TRUE(
        velmor::harness::writePng(velmor::harness::frameDumpPath("messenger_compose"), picture).ok());
    DisplayWindow() = DisplayWindowState{};
}

}  // namespace

namespace {

TEST_F(MessagesWindow, ALoadedBodyRepliesAtOnceAndTheQuoteTurnedOffStaysOut) {
    MessagesGump* window = OpenWith(Block(9, "anna", "bob", "0"));
    Receive(u"/b  <bob@x> \"bob\" (Shard B)\n.\n", [] { return MessengerAddressCount() == 1; });
    Press(*Row(*window->List(), 0));
    window->HandleButtonPress(MessengerButton::kReply);
    Receive(u"/r  9\r\n\r\nold\r\n.\r\n", [] { return CurrentComposeWindow() != nullptr; });
    // Closes the first reply so that the second press has to open a new window, this time with the
    // body already loaded.
    CurrentComposeWindow()->Close();
    // The body is here now: no second "/r".
    window->HandleButtonPress(MessengerButton::kReply);
    auto* compose = dynamic_cast<ComposeMessageGump*>(CurrentComposeWindow());
    ASSERT_NE(compose, nullptr);
    // Tab moves on to the body box, which clears its hint. The box's own text is then empty while
    // the document keeps the quote as a further run.
    compose->HandleTab();
    EXPECT_TRUE(compose->m_bodyBox->Text()->empty()) << "the hint is gone, the quote kept";
    ASSERT_GE(compose->m_bodyBox->Document()->Runs().size(), 2u);
    compose->m_bodyBox->Document()->Runs()[0].text = u"Hi";
    compose->HandleButtonPress(MessengerButton::kToggle);
    compose->HandleButtonPress(MessengerButton::kSendTo);
    // "/j 9 1" appears twice because each of the two reply windows marks the message as read. The
    // mail ends after "Hi" with no <BQ> part, since the quote was turned off before sending.
    EXPECT_EQ(Sent(5, 1), (std::vector<std::string>{"/r 9^~", "/j 9 1^~", "/j 9 1^~",
                                                    "/x^~To: <bob@x> \"bob\" (Shard B)^~From: <42@mail.test> "
                                                    "\"Hero of Vale\"^~Subject: Re: s9^~^~Hi^~"}));
}

}  // namespace
