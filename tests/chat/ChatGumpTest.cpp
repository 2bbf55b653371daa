// The conference chat window driven by the server's chat messages and by the user: the lists,
// the menus' choices, typed lines with their command words, the dialogs' answers and closing;
// every request checked byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/base/chat/ChatDialog.h"
#include "shared/base/chat/ChatGump.h"
#include "shared/base/chat/ChatText.h"
#include "shared/base/handlers/ChatHandlers.h"
#include "shared/base/net/ChatPackets.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/LanguageManager.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/ChatControls.h"
#include "support/ClientFixture.h"
#include "support/PacketRecorder.h"

namespace {
using testsupport::HexBytes;

std::vector<std::uint8_t> Message(std::uint16_t number, std::u16string_view first,
                                  std::u16string_view second) {
    velmor::ByteWriter w;
    w.u16be(number);
    w.bytes(std::vector<std::uint8_t>{'E', 'N', 'U', 0});
    for (char16_t c : first) w.u16be(c);
    w.u16be(0);
    for (char16_t c : second) w.u16be(c);
    w.u16be(0);
    return w.take();
}

class ChatGumpTest : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        LanguageSources sources;
        sources.systemLanguageCode = [] { return std::string("enu"); };
        sources.configuredLanguageCode = [] { return std::string(); };
        sources.configureTranslationLink = [] {};
        LanguageManager::setSources(sources);
        LanguageManager::startup();
        Config().translationServerAutomatic = false;
        m_main = std::make_shared<CClientSock>();
        Connections::CurrentConnection() = m_main;
        GetLoginLink().inGame = true;
        InstallChatWindow();
        GetChatDialogHooks().open = [this](CGump*, std::int32_t id, std::u16string_view first,
                                           std::u16string_view, std::u16string_view) {
            dialogs.push_back(std::to_string(id) + " " + std::string(first.begin(), first.end()));
        };
    }
    void TearDown() override {
        if (auto* window = dynamic_cast<ChatGump*>(CurrentChatWindow())) DeleteGump(window);
        GetChatWindowHooks() = {};
        GetChatDialogHooks() = {};
        GetLoginLink().inGame = false;
        Connections::shutdown();
        LanguageManager::shutdown();
        LanguageManager::setSources({});
        ClientFixture::TearDown();
    }
    void Receive(std::uint16_t number, std::u16string_view first, std::u16string_view second = u"") {
        const auto body = Message(number, first, second);
        ASSERT_TRUE(HandleChatMessage(velmor::ByteReader(body)).ok());
    }
    ChatGump& Window() {
        auto* window = dynamic_cast<ChatGump*>(CurrentChatWindow());
        EXPECT_NE(window, nullptr);
        return *window;
    }
    // The chat text request for `text` as the server must see it.
    static std::string Request(std::u16string_view text) {
        std::string language = LanguageManager::getUserLanguageCodeString();
        language.resize(3);
        velmor::ByteWriter w;
        w.u8(0xB3);
        w.u16be(static_cast<std::uint16_t>(9 + 2 * text.size()));
        w.text(language);
        w.u8(0);
        for (char16_t c : text) w.u16be(c);
        w.u16be(0);
        return HexBytes(w.span());
    }
    // What was sent since the last call.
    std::string Sent() {
        const std::string all = HexBytes(m_main->SendBuffer());
        std::string fresh = all.substr(m_seen);
        m_seen = all.size();
        return fresh;
    }
    void Type(std::u16string_view keys) {
        for (char16_t k : keys) Window().HandleKey(k);
    }

    std::shared_ptr<CClientSock> m_main;
    std::size_t m_seen = 0;
    std::vector<std::string> dialogs;
};

TEST_F(ChatGumpTest, OpeningKeepsOneWindowAndConferencesJoinAtOnceOrWaitForThePassword) {
    Receive(1005, u"Ann");
    ChatGump* first = &Window();
    EXPECT_EQ(first->ChatName(), u"Ann");
    EXPECT_EQ(first->MainText().GetText(), u"Welcome to the chat");
    EXPECT_EQ(first->ConferenceHeader().GetText(), u"Conferences");
    Receive(1005, u"Anna");
    EXPECT_EQ(&Window(), first);
    EXPECT_EQ(first->ChatName(), u"Anna");
    EXPECT_EQ(Sent(), "");  // no "X" for the kept window

    Receive(1000, u"Lobby", u"0");
    Receive(1000, u"Secret", u"1");
    Receive(1000, u"Lobby", u"0");
    ASSERT_EQ(Window().Conferences().size(), 3u);
    EXPECT_EQ(Window().Conferences()[1].second, u"/join \"Lobby\"$");
    EXPECT_EQ(Window().Conferences()[2].second, u"/join \"Secret\" ");
    Window().ChooseConference(u"Lobby");
    EXPECT_EQ(Sent(), Request(u"b\"Lobby\""));
    EXPECT_EQ(Window().Input().GetText(), u"");
    Window().ChooseConference(u"Secret");
    EXPECT_EQ(Sent(), "");
    EXPECT_EQ(Window().Input().GetText(), u"/join \"Secret\" ");
    EXPECT_EQ(Window().Input().Caret(), 15);
    Type(u"pw\r");
    EXPECT_EQ(Sent(), Request(u"b\"Secret\" pw"));
    // The first entry opens the new-conference dialog and sends nothing itself.
    Window().ChooseConference(u"New conference");
    EXPECT_EQ(dialogs, (std::vector<std::string>{"-1 New conference"}));
    EXPECT_EQ(Sent(), "");
    Window().AnswerDialog(-1, u"Room", u"");
    EXPECT_EQ(Sent(), Request(u"cRoom"));
    Window().AnswerDialog(-1, u"Room", u"pw");
    EXPECT_EQ(Sent(), Request(u"cRoom{pw}"));
    Receive(1001, u"Lobby");
    Receive(1001, u"Nowhere");
    EXPECT_EQ(Window().Conferences().size(), 2u);
}

TEST_F(ChatGumpTest, TypedLinesCommandMenuAndUserClicks) {
    Receive(1005, u"Ann");
    Type(u"/JOIN x\r");
    EXPECT_EQ(Sent(), Request(u"bx"));
    Type(u"/who Bob\r");  // "/w " comes first and shadows "/who "
    EXPECT_EQ(Sent(), Request(u"jho Bob"));
    Type(u"hello\r");
    EXPECT_EQ(Sent(), Request(u"ahello"));

    // Entry 2's word needs no argument; entry 0 and 3 ask, with the prompts 96 and 98.
    Window().ChooseCommand(2);
    EXPECT_EQ(Sent(), Request(u"u"));
    Window().ChooseCommand(0);
    Window().ChooseCommand(3);
    EXPECT_EQ(dialogs, (std::vector<std::string>{"1 Argument 96?", "7 Argument 98?"}));
    Window().AnswerDialog(1, u"Bob", u"");
    EXPECT_EQ(Sent(), "");
    EXPECT_EQ(Window().Input().GetText(), u"/msg Bob ");
    Type(u"hi\r");
    EXPECT_EQ(Sent(), Request(u"eBob hi"));
    Window().AnswerDialog(7, u"Bob", u"");
    EXPECT_EQ(Sent(), Request(u"jhois Bob"));  // "/whois " is shadowed by "/w " too

    Receive(1006, u"1Bob");
    Receive(1006, u"0Eve$");
    Window().ClickUser(u"Eve$");  // a name is text: its "$" sends nothing
    EXPECT_EQ(Window().Input().GetText(), u"/msg Eve$ ");
    EXPECT_EQ(Sent(), "");
    Window().ClickUser(u"Bob");
    EXPECT_EQ(Window().Input().GetText(), u"/msg Eve$ Bob");
    Receive(3, u"Bob");
    Receive(3, u"Nobody");
    ASSERT_EQ(Window().UserList().m_lines.size(), 1u);
    EXPECT_EQ(Window().UserList().m_lines[0].text, u"Eve$");
}

TEST_F(ChatGumpTest, LinesTakeTheirColoursAndTheWindowItsSplitter) {
    Receive(1005, u"Ann");
    Receive(37, u"1Ann", u"hi");
    Receive(37, u"1Bob", u"yo");
    const auto& lines = Window().MainText().m_lines;
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].text, u"Ann: hi");
    EXPECT_EQ(lines[1].colour, ChatColour(Config().chatColorSelfText));
    EXPECT_EQ(lines[1].nameStart, 0);
    EXPECT_EQ(lines[1].nameEnd, 2);
    EXPECT_EQ(lines[2].colour, ChatColour(Config().chatColorOpsText));
    EXPECT_EQ(lines[2].tag, "ENU");
    Receive(1009, u"Lobby");
    EXPECT_EQ(Window().ConferenceHeader().GetText(), u"Lobby");
    EXPECT_EQ(Window().ConferenceHeader().m_lines.size(), 1u);
    EXPECT_EQ(Window().MainText().GetText(), u"You are in Lobby.");

    Window().Resize(100, 150, 0);
    EXPECT_EQ(Window().GetSplitWidth(), 34);
    EXPECT_EQ(Window().GetSplitHeight(), 90);
    Window().Resize(400, 300, 0);
    Window().Resize(250, 200, 1);
    EXPECT_EQ(Window().GetSplitWidth(), 250);
    EXPECT_EQ(Window().GetSplitHeight(), 200);
}

TEST_F(ChatGumpTest, ClosingSendsXInTheGameAndNothingOutsideIt) {
    Receive(1005, u"Ann");
    Receive(1004, u"");
    EXPECT_EQ(CurrentChatWindow(), nullptr);
    EXPECT_EQ(Sent(), Request(u"X"));
    Receive(1005, u"Ann");
    GetLoginLink().inGame = false;
    DeleteGump(&Window());
    EXPECT_EQ(Sent(), "");
}

TEST_F(ChatGumpTest, TheInputLineKeysAndItsLimits) {
    Receive(1005, u"Ann");
    ChatTextBox& input = Window().Input();
    input.ShowCaret();
    Type(u"abc");
    Window().HandleKey(0xE025);  // left
    Window().HandleKey(8);       // backspace: "ac"
    Window().HandleKey(0xE024);  // home
    Window().HandleKey(0xE02E);  // delete: "c"
    Window().HandleKey(9);       // tab: nothing
    EXPECT_EQ(input.GetText(), u"c");
    EXPECT_EQ(input.Caret(), 0);
    Window().HandleKey(0xE023);
    EXPECT_EQ(input.Caret(), 1);
    for (int i = 0; i < 1100; ++i) Window().HandleKey(u'x');
    EXPECT_EQ(input.GetText().size(), ChatTextBox::kMaxEditUnits);
    input.SetText(u"/list$");
    EXPECT_EQ(Sent(), Request(u"u"));
    EXPECT_EQ(input.GetText(), u"");
    Window().OnLoseFocus();
    EXPECT_EQ(input.Caret(), -1);

    // One line kept: a new one replaces it.
    ChatTextBox& header = Window().CommandHeader();
    header.AddLine(u"one", 1, 1, -1, -1, {});
    header.AddLine(u"two", 1, 1, -1, -1, {});
    ASSERT_EQ(header.m_lines.size(), 1u);
    EXPECT_EQ(header.GetText(), u"two");
}

// The dialogs as they open: the name prompt at the top level, the window's as its children.
class ChatDialogTest : public ChatGumpTest {
protected:
    void SetUp() override {
        ChatGumpTest::SetUp();
        InstallChatDialogs();
    }
    static ChatDialog* DialogIn(CGump* first) {
        for (CGump* g = first; g != nullptr; g = g->m_next)
            if (auto* dialog = dynamic_cast<ChatDialog*>(g)) return dialog;
        return nullptr;
    }
    void Keys(ChatDialog& dialog, std::u16string_view keys) {
        for (char16_t k : keys) dialog.HandleKey(k);
    }
};

TEST_F(ChatDialogTest, TheNamePromptSendsOpenChatEvenWithAnEmptyName) {
    Receive(1003, u"");
    ChatDialog* prompt = DialogIn(CGumpManager::firstGump);
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->m_x, 320 - ChatDialog::kWidth / 2);
    prompt->HandleKey(27);  // Escape only takes the focus away
    EXPECT_EQ(DialogIn(CGumpManager::firstGump), prompt);
    EXPECT_EQ(prompt->ActiveEntry(), nullptr);
    prompt->HandleLButtonUp(5, 5);
    prompt->HandleKey(13);
    EXPECT_EQ(DialogIn(CGumpManager::firstGump), nullptr);
    EXPECT_EQ(Sent(), HexBytes(BuildOpenChatPacket(u"")->bytes()));
    // A right click cancels: nothing is sent.
    Receive(1003, u"");
    ASSERT_NE(DialogIn(CGumpManager::firstGump), nullptr);
    DialogIn(CGumpManager::firstGump)->HandleRButtonUp(1, 1);
    EXPECT_EQ(DialogIn(CGumpManager::firstGump), nullptr);
    EXPECT_EQ(Sent(), "");
}

TEST_F(ChatDialogTest, TheWindowsDialogsAnswerItOrEndCancelledWithIt) {
    Receive(1005, u"Ann");
    Window().ChooseConference(u"New conference");
    ChatDialog* dialog = DialogIn(Window().m_firstChild);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Id(), -1);
    Keys(*dialog, u"Room");
    dialog->HandleLButtonUp(5, dialog->m_height - 5);  // below the first entry: the second one
    Keys(*dialog, u"pw\r");
    EXPECT_EQ(DialogIn(Window().m_firstChild), nullptr);
    EXPECT_EQ(Sent(), Request(u"cRoom{pw}"));
    // A one-field dialog is lower; its answer goes into the input line.
    Window().ChooseConference(u"New conference");
    const std::int32_t twoFields = DialogIn(Window().m_firstChild)->m_height;
    DialogIn(Window().m_firstChild)->HandleButtonPress(0);
    Window().ChooseCommand(0);
    dialog = DialogIn(Window().m_firstChild);
    ASSERT_NE(dialog, nullptr);
    EXPECT_LT(dialog->m_height, twoFields);
    Keys(*dialog, u"Bob");
    dialog->HandleButtonPress(1);
    EXPECT_EQ(Window().Input().GetText(), u"/msg Bob ");
    EXPECT_EQ(Sent(), "");
    // The window's deletion ends an open dialog as cancelled: only the "X" goes out.
    Window().ChooseCommand(3);
    ASSERT_NE(DialogIn(Window().m_firstChild), nullptr);
    Keys(*DialogIn(Window().m_firstChild), u"Eve");
    DeleteGump(&Window());
    EXPECT_EQ(Sent(), Request(u"X"));
}

}  // namespace
