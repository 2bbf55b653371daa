// The conference chat window driven by the server's chat messages and by the user: the lists,
// the menus' choices, typed lines with their command words, the dialogs' answers and closing;
// every request checked byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shared/base/chat/ChatDialog.h"
#include "shared/base/chat/GMChatGump.h"
#include "shared/base/chat/GMChatSession.h"
#include "shared/base/chat/StaffChat.h"
#include "shared/base/chat/ChatGump.h"
#include "shared/base/chat/ChatText.h"
#include "shared/base/handlers/ChatHandlers.h"
#include "shared/base/net/ChatPackets.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/PacketDispatch.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/LanguageManager.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/ChatControls.h"
#include "shared/base/ui/ChatScrollBar.h"
#include "shared/base/ui/DesktopSave.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/MouseManager.h"
#include "support/ClientFixture.h"
#include "support/PacketRecorder.h"
#include "support/ScreenCapture.h"
#include "support/datagen/FontsUnicode.h"
#include "support/harness/Png.h"

namespace {
using testsupport::HexBytes;

std::vector<std::uint8_t> Message(std::uint16_t number, std::u16string_view first, std::u16string_view second,
                                  std::string_view language = "ENU") {
    velmor::ByteWriter w;
    w.u16be(number);
    w.bytes(std::vector<std::uint8_t>{std::uint8_t(language[0]), std::uint8_t(language[1]),
                                      std::uint8_t(language[2]), 0});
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
        // The sample install's art: borders, arrows, buttons and the minimised picture.
        CDHDCache::SetSettings({true, 0, false});
        CDHDCache::SetExiting(false);
        CDHDCache::startup();
        CDHDCache::Init();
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
        SavedChatPlace() = DesktopRecord{DesktopType::Chat, -1};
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
        ChatTranslation() = m_translation;
        SavedChatPlace() = DesktopRecord{DesktopType::Chat, -1};
        GetLoginLink().inGame = false;
        Connections::shutdown();
        LanguageManager::shutdown();
        LanguageManager::setSources({});
        CDHDCache::shutdown();
        ClientFixture::TearDown();
    }
    void Receive(std::uint16_t number, std::u16string_view first, std::u16string_view second = u"",
                 std::string_view language = "ENU") {
        const auto body = Message(number, first, second, language);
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
    static void Click(CGump& control) {
        control.HandleLButtonDown(1, 1);
        control.HandleLButtonUp(1, 1);
    }

    std::shared_ptr<CClientSock> m_main;
    ChatTranslationHooks m_translation = ChatTranslation();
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

    // A name range is drawn in its own colour, the rest of the line in the text's.
    auto* box = std::make_unique<ChatTextBox>(&Window()).release();
    box->SetGeometry(0, 0, 200, 40);
    const auto count = [&](std::uint16_t colour) {
        return std::count(box->m_frames[0]->pixels.begin(), box->m_frames[0]->pixels.end(), colour);
    };
    box->AddLine(u"Ann: hi", 0x001F, 0x7C00, 0, 2, {});
    const auto named = count(0x7C00), plain = count(0x001F);
    EXPECT_GT(named, 0);
    EXPECT_GT(plain, 0);
    box->UpdateLine(u"Ann: hi", 0x001F, 0x7C00, 5, 99);  // a range past the end is cut
    EXPECT_GT(count(0x7C00), 0);
    EXPECT_LT(count(0x7C00), named);
    box->UpdateLine(u"Ann: hi", 0x001F, 0x7C00, -1, -1);
    EXPECT_EQ(count(0x7C00), 0);
    EXPECT_EQ(count(0x001F), named + plain);
    DeleteGump(box);

    Window().Resize(100, 150, 0);
    EXPECT_EQ(Window().GetSplitWidth(), 34);
    EXPECT_EQ(Window().GetSplitHeight(), 90);
    Window().Resize(400, 300, 0);
    Window().Resize(250, 200, 1);
    EXPECT_EQ(Window().GetSplitWidth(), 250);
    EXPECT_EQ(Window().GetSplitHeight(), 200);
}

TEST_F(ChatGumpTest, TheWindowOpensAtItsSavedPlaceAndTheDesktopKeepsItsSplitter) {
    const auto chatRecord = [] {
        for (const DesktopRecord& rec : CollectDesktop().records)
            if (rec.type == DesktopType::Chat) return rec;
        return DesktopRecord{};
    };
    // Never saved: the top left corner at 640 x 480 with the default splitter, which the
    // desktop then keeps with the window's place.
    Receive(1005, u"Ann");
    EXPECT_EQ(Window().m_x, 0);
    EXPECT_EQ(Window().m_width, 640);
    EXPECT_EQ(Window().GetSplitWidth(), 440);
    EXPECT_EQ(Window().GetSplitHeight(), 360);
    Window().Move(20, 10, false);
    Window().Resize(300, 250, 1);
    DesktopRecord rec = chatRecord();
    EXPECT_EQ(std::vector<std::int32_t>(
                  {rec.x, rec.y, rec.width, rec.height, rec.chatA, rec.chatB, rec.minimised, rec.open}),
              std::vector<std::int32_t>({20, 10, 640, 480, 340, 230, 0, 1}));
    DeleteGump(&Window());
    EXPECT_EQ(chatRecord().open, 0);
    EXPECT_EQ(chatRecord().chatA, 340);

    struct Case {
        std::int32_t chatA, chatB, minimised;
        std::int32_t splitWidth, splitHeight;
    };
    // A splitter the saved size cannot hold keeps the default.
    for (const Case& c : {Case{150, 100, 0, 250, 200}, Case{120, 60, 1, 280, 240}, Case{0, 0, 0, 200, 180},
                          Case{400, 300, 0, 200, 180}, Case{-5, 9999, 0, 200, 180}}) {
        SCOPED_TRACE(c.chatA);
        DesktopRecord saved{DesktopType::Chat, 40, 30, 400, 300};
        saved.chatA = c.chatA;
        saved.chatB = c.chatB;
        saved.minimised = c.minimised;
        SavedChatPlace() = saved;
        Receive(1005, u"Ann");
        ChatGump& window = Window();
        EXPECT_EQ(window.IsMinimised(), c.minimised != 0);
        if (window.IsMinimised()) window.Restore();
        EXPECT_EQ(std::vector<std::int32_t>({window.m_x, window.m_y, window.m_width, window.m_height,
                                             window.GetSplitWidth(), window.GetSplitHeight()}),
                  std::vector<std::int32_t>({40, 30, 400, 300, c.splitWidth, c.splitHeight}));
        DeleteGump(&window);
    }
}

TEST_F(ChatGumpTest, TextBoxesFillTheirBackgroundsColourOrTiledArt) {
    auto& c = Config();
    c.chatColorConferenceMenuBackground = 0x0421;
    c.chatColorCommandMenuBackground = -2700;  // tiled art
    c.chatColorInputBackground = 0x7C00;
    c.chatColorUserListBackground = -9999;        // no such art: colour 0
    c.chatColorTextBackground = 0x8000 | 0x03E0;  // kept to 15 bits
    Receive(1005, u"Ann");
    std::int32_t artW = 0, artH = 0;
    ASSERT_TRUE(GetGumpArtSize(2700, artW, artH));
    // The bottom right pixel of each box, where no text reaches.
    const auto corner = [](const ChatTextBox& box) {
        const PixelBlock& frame = *box.m_frames[0];
        return frame.pixels[static_cast<std::size_t>(box.m_height - 1) * frame.width +
                            static_cast<std::size_t>(box.m_width - 1)];
    };
    ChatGump& window = Window();
    const ChatTextBox& tiled = window.CommandHeader();
    EXPECT_EQ(corner(window.ConferenceHeader()), 0x0421);
    EXPECT_EQ(corner(tiled), GetGumpArtPixel(2700, (tiled.m_width - 1) % artW, (tiled.m_height - 1) % artH));
    EXPECT_EQ(corner(window.Input()), 0x7C00);
    EXPECT_EQ(corner(window.UserList()), 0);
    EXPECT_EQ(window.UserList().m_background, 0);
    EXPECT_EQ(corner(window.MainText()), 0x03E0);
    window.HandleButtonPress(0);
    ASSERT_NE(window.ConferencePopup(), nullptr);
    EXPECT_EQ(corner(window.ConferencePopup()->List()), 0x0421);
}

TEST_F(ChatGumpTest, AClickOnALineOfAnotherLanguageAsksForItsTranslation) {
    struct Asked {
        std::u16string speaker, text;
        TranslationCallback callback = nullptr;
        void* userData = nullptr;
    };
    std::vector<Asked> asked;
    // As the link does: the user's language is English, whatever the letters' case.
    ChatTranslation().setSourceLanguage = [](const std::string& language) {
        return language != "ENU" && language != "enu";
    };
    ChatTranslation().request = [&](const char16_t* speaker, const char16_t* text,
                                    TranslationCallback callback, void* userData) {
        asked.push_back({speaker ? speaker : u"(none)", text, callback, userData});
        return 7;
    };
    Receive(1005, u"Ann");
    Receive(37, u"0Bob", u"hola", "ESP");
    Receive(37, u"0Cid", u"hi", "ENU");
    ChatTextBox& main = Window().MainText();
    ASSERT_EQ(main.m_lines.size(), 3u);
    EXPECT_EQ(main.m_lines[1].text, u"Bob: hola");
    // Releases over each line, in window coordinates.
    const auto releaseOver = [&](std::int32_t line) {
        for (std::int32_t y = 0; y < main.m_height; ++y)
            if (main.GetLineAtMouse(y) == line) {
                Window().HandleLButtonDown(main.m_x + 5, main.m_y + y);
                Window().HandleLButtonUp(main.m_x + 5, main.m_y + y);
                return;
            }
        ADD_FAILURE() << "no row of line " << line;
    };
    releaseOver(0);  // the welcome line has no language
    releaseOver(2);  // the user's own language
    EXPECT_TRUE(asked.empty());
    releaseOver(1);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].speaker, u"Bob");
    EXPECT_EQ(asked[0].text, u"hola");
    asked[0].callback(asked[0].userData, 0, u"Bob", u"hello");
    ASSERT_EQ(main.m_lines.size(), 4u);
    EXPECT_EQ(main.m_lines[3].text, u"Bob: hello");
    EXPECT_EQ(main.m_lines[3].colour, ChatColour(Config().chatColorText));
    EXPECT_EQ(main.m_lines[3].nameStart, -1);
    EXPECT_EQ(main.m_lines[3].tag, LanguageManager::getUserLanguageCodeString());
    releaseOver(3);  // the translation itself is not offered again
    EXPECT_EQ(asked.size(), 1u);
    // With automatic translation the click asks nothing.
    Config().translationServerAutomatic = true;
    releaseOver(1);
    EXPECT_EQ(asked.size(), 1u);
    // An answer arriving after the window closed is dropped.
    DeleteGump(&Window());
    asked[0].callback(asked[0].userData, 0, u"Bob", u"late");

    // The translation's line: the name and a colon only with a name; nothing without a box or text.
    auto* box = std::make_unique<ChatTextBox>(nullptr).release();
    ChatTextBox::OnTranslation(nullptr, u"Ann", u"x");
    ChatTextBox::OnTranslation(box, nullptr, nullptr);
    ChatTextBox::OnTranslation(box, u"", u"");
    EXPECT_TRUE(box->m_lines.empty());
    ChatTextBox::OnTranslation(box, nullptr, u"only text");
    ChatTextBox::OnTranslation(box, u"Ann", nullptr);
    ASSERT_EQ(box->m_lines.size(), 2u);
    EXPECT_EQ(box->m_lines[0].text, u"only text");
    EXPECT_EQ(box->m_lines[1].text, u"Ann: ");
    DeleteGump(box);
}

// The server's open-chat packet: its one byte is read and nothing is done; a body without it
// is refused, without a read past its end.
TEST_F(ChatGumpTest, TheServersOpenChatReadsItsByteAndDoesNothing) {
    Connections::Append(m_main);
    PacketContext context{PacketId::OpenChat,
                          *m_main,
                          *Connections::Find(m_main.get()),
                          Connections::CurrentConnection(),
                          Connections::RetiredConnection(),
                          GetLoginLink()};
    const std::vector<std::uint8_t> none, one{7};
    EXPECT_FALSE(HandleOpenChatPacket(context, velmor::ByteReader(none)).ok());
    EXPECT_TRUE(HandleOpenChatPacket(context, velmor::ByteReader(one)).ok());
    EXPECT_EQ(CurrentChatWindow(), nullptr);
    EXPECT_EQ(Sent(), "");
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
    // Fill the line close to its limit at once: each key redraws the whole line, and a
    // thousand of them cost minutes under the sanitizers.
    input.AppendText(std::u16string(ChatTextBox::kMaxEditUnits - 20, u'x'));
    for (int i = 0; i < 100; ++i) Window().HandleKey(u'x');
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

TEST_F(ChatGumpTest, TheWindowButtonsMinimiseCloseAndOpenTheResizeFrame) {
    std::vector<ResizeFrameRequest> frames;
    GetResizeFrameHooks().open = [&](ResizeFrameRequest request) { frames.push_back(std::move(request)); };
    Receive(1005, u"Ann");
    ChatGump& window = Window();
    // Borders 4 pixels thick, the window's buttons and grips 10 x 10.
    EXPECT_EQ(window.CloseButton().m_x, 640 - 10 - 4);
    EXPECT_EQ(window.CloseButton().m_y, 4);
    EXPECT_EQ(window.MinimiseButton().m_x, 640 - 20 - 4);
    EXPECT_EQ(window.ResizeGrip().m_x, 640 - 10 - 4);
    EXPECT_EQ(window.ResizeGrip().m_y, 480 - 10 - 4);
    EXPECT_EQ(window.SplitGrip().m_x, window.GetSplitWidth() - 10);
    EXPECT_EQ(window.SplitGrip().m_y, window.GetSplitHeight() - 10);
    EXPECT_EQ(window.CommandHeader().m_x + window.CommandHeader().m_width, window.MinimiseButton().m_x);

    Click(window.ResizeGrip());
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].window, &window);
    EXPECT_EQ(frames[0].width, 640);
    EXPECT_EQ(frames[0].minWidth, 93);
    EXPECT_EQ(frames[0].minHeight, 98);
    EXPECT_EQ(frames[0].maxWidth, std::max(CGumpManager::WindowWidth(), 93));  // to the game window's edge
    EXPECT_EQ(frames[0].maxHeight, std::max(CGumpManager::WindowHeight(), 98));
    EXPECT_EQ(frames[0].splitter, 0);
    frames[0].release(400, 300);
    EXPECT_EQ(window.m_width, 400);
    EXPECT_EQ(window.m_height, 300);
    EXPECT_EQ(window.CloseButton().m_x, 400 - 10 - 4);

    Click(window.SplitGrip());
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].width, window.GetSplitWidth() + 5);
    EXPECT_EQ(frames[1].height, window.GetSplitHeight() + 4);
    EXPECT_EQ(frames[1].minWidth, 39);
    EXPECT_EQ(frames[1].maxWidth, 400 - 60);
    EXPECT_EQ(frames[1].maxHeight, 300 - 8);
    EXPECT_EQ(frames[1].splitter, 1);
    frames[1].release(250, 200);
    EXPECT_EQ(window.GetSplitWidth(), 250);
    EXPECT_EQ(window.GetSplitHeight(), 200);
    EXPECT_EQ(window.SplitGrip().m_x, 240);

    Click(window.MinimiseButton());
    EXPECT_TRUE(window.IsMinimised());
    window.Restore();
    EXPECT_FALSE(window.IsMinimised());
    EXPECT_EQ(Sent(), "");
    Click(window.CloseButton());
    EXPECT_EQ(CurrentChatWindow(), nullptr);
    EXPECT_EQ(Sent(), Request(u"X"));
    // A frame released after its window closed touches nothing.
    frames[0].release(500, 400);
    GetResizeFrameHooks() = {};
}

TEST_F(ChatGumpTest, ScrollBarsFollowTheBoxesAndScrollThem) {
    Receive(1005, u"Ann");
    ChatGump& window = Window();
    ChatTextBox& text = window.MainText();
    ChatScrollBar& bar = window.MainScrollBar();
    for (int i = 0; i < 60; ++i) window.AddMainLine(u"line", 1);
    const std::int32_t range = text.ScrollRange();
    ASSERT_GT(range, 5 * 18);
    EXPECT_EQ(text.m_scroll, range);
    EXPECT_EQ(bar.m_thumb->m_y, bar.m_thumb->m_maxY);  // the view at the bottom

    // The up arrow repeats while held: one step at the press, more after the delay.
    bar.m_upButton->HandleLButtonDown(1, 1);
    EXPECT_EQ(text.m_scroll, range - 18);
    for (int tick = 0; tick < 6; ++tick) bar.m_upButton->HandleMouseTick();
    bar.m_upButton->HandleLButtonUp(1, 1);
    EXPECT_EQ(text.m_scroll, range - 36);
    EXPECT_LT(bar.m_thumb->m_y, bar.m_thumb->m_maxY);
    // A scrolled-up view stays where it is when lines arrive.
    window.AddMainLine(u"more", 1);
    EXPECT_EQ(text.m_scroll, range - 36);

    // The track below the thumb repeats the down arrow until the button is released.
    const std::int32_t below = bar.m_thumb->m_y + bar.m_thumb->m_height + 1;
    bar.HandleLButtonDown(1, below);
    EXPECT_EQ(text.m_scroll, range - 18);
    for (int tick = 0; tick < 6; ++tick) bar.HandleMouseTick();
    bar.HandleLButtonUp(1, below);
    EXPECT_EQ(text.m_scroll, range);
    for (int tick = 0; tick < 6; ++tick) bar.HandleMouseTick();
    EXPECT_EQ(text.m_scroll, range);

    // Dragging the thumb to the top shows the first line; the user list's bar is its own.
    bar.m_thumb->HandleLButtonDown(1, 1);
    bar.m_thumb->HandleMouseDrag(1, -1000);
    bar.m_thumb->HandleLButtonUp(1, -1000);
    EXPECT_EQ(text.m_scroll, 0);
    window.UserScrollBar().m_downButton->HandleLButtonDown(1, 1);
    window.UserScrollBar().m_downButton->HandleLButtonUp(1, 1);
    EXPECT_EQ(text.m_scroll, 0);
    // A short list has nothing to scroll: an arrow leaves it at its foot.
    EXPECT_EQ(window.UserList().m_scroll, window.UserList().MaxScroll());
    // A bar without a range leaves the view.
    text.ScrollLine(true);
    text.ScrollTo(7, 0);
    EXPECT_EQ(text.m_scroll, 18);
}

TEST_F(ChatGumpTest, TheMinimisedPictureRestoresOnADoubleClickAndDragsOnAHeldPress) {
    Receive(1005, u"Ann");
    ChatGump& window = Window();
    Click(window.MinimiseButton());
    ASSERT_TRUE(window.IsMinimised());
    const std::int32_t x = window.m_x, y = window.m_y;
    // The picture is a ring: its middle is no part of it, its edge takes every point itself.
    EXPECT_EQ(window.GetGumpAt(0, 0, nullptr), &window);
    EXPECT_FALSE(window.HitTest(20, 15));
    EXPECT_FALSE(window.HitTest(40, 0));
    Receive(39, u"Bob", u"psst");
    Receive(39, u"Bob", u"again");
    EXPECT_TRUE(window.NewMessageMark());
    const std::uint16_t marked = window.m_frames[1]->pixels[0];

    // A press held past the double-click time drags the picture; its release restores nothing.
    window.HandleLButtonDown(2, 2);
    clock.advance(MouseManager::GetDoubleClickTime() + 1);
    window.HandleMouseTick();
    EXPECT_EQ(window.ClickState(), 0);
    window.HandleMouseDrag(12, 7);
    window.HandleLButtonUp(12, 7);
    EXPECT_TRUE(window.IsMinimised());
    EXPECT_EQ(window.m_x, x + 10);
    EXPECT_EQ(window.m_y, y + 5);
    // Two presses in time restore the window and clear the mark.
    window.HandleLButtonDown(2, 2);
    window.HandleLButtonUp(2, 2);
    EXPECT_TRUE(window.IsMinimised());
    window.HandleLButtonDown(2, 2);
    window.HandleLButtonUp(2, 2);
    EXPECT_FALSE(window.IsMinimised());
    EXPECT_FALSE(window.NewMessageMark());
    EXPECT_NE(window.m_frames[1]->pixels[0], marked);

    // The open window is hit on its parts only; a release on it puts the caret in the input.
    EXPECT_TRUE(window.HitTest(1, 1));
    EXPECT_FALSE(window.HitTest(window.m_width + 5, 5));
    window.Input().OnLoseFocus();
    window.HandleLButtonUp(window.m_width - 2, window.m_height / 2);
    EXPECT_EQ(window.Input().Caret(), 0);
    EXPECT_EQ(Sent(), "");
}

TEST_F(ChatGumpTest, TheMenusDropDownAndTheirEntriesAct) {
    Receive(1005, u"Ann");
    ChatGump& window = Window();
    Click(window.ConferenceArrow());
    ChatListPanel* conferences = window.ConferencePopup();
    ASSERT_NE(conferences, nullptr);
    EXPECT_EQ(conferences->m_parent, &window);
    EXPECT_EQ(conferences->m_x, 0);
    EXPECT_EQ(conferences->List().GetText(), u"New conference");
    Click(window.ConferenceArrow());  // a second press closes it
    EXPECT_EQ(window.ConferencePopup(), nullptr);
    // A release on the command header opens the command menu at the splitter.
    window.HandleLButtonUp(window.CommandHeader().m_x + 2, window.CommandHeader().m_y + 2);
    ChatListPanel* commands = window.CommandPopup();
    ASSERT_NE(commands, nullptr);
    EXPECT_EQ(commands->m_x, window.GetSplitWidth());
    ASSERT_EQ(commands->List().m_lines.size(), ChatGump::kCommandCount);
    // Entry 2 needs no argument: it is sent at once and the menu closes.
    commands->List().HandleLButtonUp(5, 2 * 18 + 5);
    EXPECT_EQ(Sent(), Request(u"u"));
    EXPECT_EQ(window.CommandPopup(), nullptr);
    // Entry 0 asks for its argument; a right click only closes the menu.
    Click(window.CommandArrow());
    window.CommandPopup()->List().HandleLButtonUp(5, 5);
    EXPECT_EQ(dialogs, (std::vector<std::string>{"1 Argument 96?"}));
    Click(window.ConferenceArrow());
    Click(window.CommandArrow());
    ASSERT_NE(window.ConferencePopup(), nullptr);
    ASSERT_NE(window.CommandPopup(), nullptr);  // both open at once
    window.CommandPopup()->HandleRButtonUp(1, 1);
    EXPECT_EQ(window.CommandPopup(), nullptr);
    window.ConferencePopup()->List().HandleLButtonUp(5, 5);
    EXPECT_EQ(dialogs.back(), "-1 New conference");
    EXPECT_EQ(window.ConferencePopup(), nullptr);

    // A click on a user's line starts a private message; with text in the input only the name.
    Receive(1006, u"0Bob");
    window.UserList().HandleLButtonUp(5, 5);
    EXPECT_EQ(window.Input().GetText(), u"/msg Bob ");
    window.UserList().HandleLButtonUp(5, 5);
    EXPECT_EQ(window.Input().GetText(), u"/msg Bob Bob");
    window.UserList().HandleLButtonUp(5, 200);  // below the last line: nothing
    EXPECT_EQ(window.Input().GetText(), u"/msg Bob Bob");
    EXPECT_EQ(Sent(), "");

    // Twenty items show eleven rows and scroll; two are as high as the bar needs.
    std::vector<ChatListPanel::Item> items(20, {u"item", u""});
    std::int32_t thumb = 0, bw = 0, arrowW = 0, arrowH = 0;
    GetGumpArtSize(254, bw, thumb);
    GetGumpArtSize(252, arrowW, arrowH);
    auto* tall = std::make_unique<ChatListPanel>(&window, items, 1, nullptr, nullptr).release();
    EXPECT_EQ(tall->m_height, 11 * 18 + 2 * 4);
    EXPECT_GT(tall->List().ScrollRange(), 0);
    EXPECT_EQ(tall->List().m_scroll, 0);
    tall->ScrollBar().m_downButton->HandleLButtonDown(1, 1);
    tall->ScrollBar().m_downButton->HandleLButtonUp(1, 1);
    EXPECT_EQ(tall->List().m_scroll, 18);
    window.Resize(200, 150, 0);
    tall->FitToOwner();
    EXPECT_EQ(tall->m_height, 150 - arrowH - 4);
    DeleteGump(tall);
    auto* small =
        std::make_unique<ChatListPanel>(&window, std::span(items).first(2), 1, nullptr, nullptr).release();
    EXPECT_EQ(small->m_height, std::max(2 * 18 + 2 * 4, thumb + 2 * 4 + 2 * arrowH));
    DeleteGump(small);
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
    Keys(*DialogIn(Window().m_firstChild), u"Room");
    Click(DialogIn(Window().m_firstChild)->CancelButton());
    EXPECT_EQ(DialogIn(Window().m_firstChild), nullptr);
    EXPECT_EQ(Sent(), "");
    Window().ChooseCommand(0);
    dialog = DialogIn(Window().m_firstChild);
    ASSERT_NE(dialog, nullptr);
    EXPECT_LT(dialog->m_height, twoFields);
    Keys(*dialog, u"Bob");
    // OK at the bottom right, left of cancel, both inside the border.
    EXPECT_EQ(dialog->CancelButton().m_x, ChatDialog::kWidth - 10 - 4);
    EXPECT_EQ(dialog->CancelButton().m_y, dialog->m_height - 10 - 4);
    EXPECT_EQ(dialog->OkButton().m_x, dialog->CancelButton().m_x - 10);
    EXPECT_EQ(dialog->OkButton().m_y, dialog->CancelButton().m_y);
    Click(dialog->OkButton());
    EXPECT_EQ(Window().Input().GetText(), u"/msg Bob ");
    EXPECT_EQ(Sent(), "");
    // The window's deletion ends an open dialog as cancelled: only the "X" goes out.
    Window().ChooseCommand(3);
    ASSERT_NE(DialogIn(Window().m_firstChild), nullptr);
    Keys(*DialogIn(Window().m_firstChild), u"Eve");
    DeleteGump(&Window());
    EXPECT_EQ(Sent(), Request(u"X"));
}

// A box's own drawing: lines at its foot while they fill less of it, 2 pixels in from each
// side, the caret, the highlight under the mouse and the chat font around every measure.
TEST_F(ChatGumpTest, TextBoxesDrawFromTheirFootWithCaretAndHighlight) {
    auto* box = std::make_unique<ChatTextBox>(nullptr).release();
    box->Configure(8, 0);
    box->SetGeometry(10, 20, 120, 100);
    const auto rowsWith = [&](std::uint16_t colour) {
        std::vector<std::int32_t> rows;
        const PixelBlock& frame = *box->m_frames[0];
        for (std::int32_t y = 0; y < box->m_height; ++y)
            for (std::int32_t x = 0; x < box->m_width; ++x)
                if (frame.pixels[static_cast<std::size_t>(y) * frame.width + static_cast<std::size_t>(x)] == colour) {
                    rows.push_back(y);
                    break;
                }
        return rows;
    };
    const auto columnHas = [&](std::int32_t x, std::uint16_t colour) {
        const PixelBlock& frame = *box->m_frames[0];
        for (std::int32_t y = 0; y < box->m_height; ++y)
            if (frame.pixels[static_cast<std::size_t>(y) * frame.width + static_cast<std::size_t>(x)] == colour)
                return true;
        return false;
    };
    box->AddLine(u"Wide Mmmm", 0x001F, 0x001F, -1, -1, {});
    std::vector<std::int32_t> rows = rowsWith(0x001F);
    ASSERT_FALSE(rows.empty());
    EXPECT_GE(rows.front(), 100 - 18);  // one line sits at the foot of the box
    EXPECT_EQ(box->m_scroll, box->MaxScroll());
    EXPECT_EQ(box->GetLineAtMouse(95), 0);
    EXPECT_EQ(box->GetLineAtMouse(5), -1);
    EXPECT_FALSE(columnHas(0, 0x001F));
    EXPECT_FALSE(columnHas(1, 0x001F));
    box->ScrollLine(false);  // too few lines to scroll: they stay at the foot
    EXPECT_EQ(box->m_scroll, box->MaxScroll());

    // A long line wraps at the width less 4, or stays one row without wrapping.
    const std::u16string longLine = u"many words that cannot fit into one row of this narrow box";
    box->SetText(longLine);
    EXPECT_GT(box->GetLastLineHeight(), 18);
    box->m_wrap = false;
    box->SetGeometry(10, 20, 120, 100);
    EXPECT_EQ(box->GetLastLineHeight(), 18);
    EXPECT_GT(box->GetTextWidth(), 120);
    box->SetText(u"");
    EXPECT_EQ(box->GetTextWidth(), 0);
    box->m_wrap = true;

    // The caret: a white underscore after the text, gone with the focus.
    box->SetText(u"ab");
    EXPECT_TRUE(rowsWith(0x7FFF).empty());
    box->ShowCaret();
    EXPECT_FALSE(rowsWith(0x7FFF).empty());
    box->OnLoseFocus();
    EXPECT_TRUE(rowsWith(0x7FFF).empty());
    // Only what the font shows is typed: an unassigned unit is refused.
    box->ShowCaret();
    box->HandleKey(0x0085);
    box->HandleKey(u'c');
    EXPECT_EQ(box->GetText(), u"abc");

    // The line under the mouse of a selectable box is inverted, inside the 2-pixel margins.
    box->OnLoseFocus();
    box->m_selectable = true;
    MouseManager::SetMousePosition(box->m_x + 30, box->m_y + 95);
    box->HandleMouseMove(30, 95);
    const PixelBlock& frame = *box->m_frames[0];
    EXPECT_EQ(frame.pixels[static_cast<std::size_t>(99) * frame.width + 5], 0x7FFF);  // background 0 inverted
    EXPECT_EQ(frame.pixels[static_cast<std::size_t>(99) * frame.width + 1], 0);
    MouseManager::SetMousePosition(0, 0);
    box->HandleMouseMoveAway();
    EXPECT_EQ(frame.pixels[static_cast<std::size_t>(99) * frame.width + 5], 0);

    // Every measure and draw puts the font it found back; the popup's switch picks its font.
    Config().chatFontNumber = 2;
    Config().popupHelpTextFont = 0;
    UnicodeSetFont(1);
    box->AddLine(u"x", 1, 1, -1, -1, {});
    EXPECT_EQ(UnicodeGetFont(), 1);
    {
        const ChatFontScope chat;
        EXPECT_EQ(UnicodeGetFont(), 2);
    }
    {
        const ChatFontSwitch popup;
        const ChatFontScope font;
        EXPECT_EQ(UnicodeGetFont(), 0);
    }
    EXPECT_FALSE(ChatFontOverride());
    EXPECT_EQ(UnicodeGetFont(), 1);

    // Recycling: at eight lines the oldest entered ones go; a view scrolled up keeps its lines.
    for (int i = 0; i < 20; ++i) box->AddLine(u"line " + std::u16string(1, char16_t(u'a' + i)), 1, 1, -1, -1, {});
    ASSERT_EQ(box->m_lines.size(), 8u);
    EXPECT_EQ(box->m_lines.front().text, u"line m");
    EXPECT_EQ(box->m_scroll, box->MaxScroll());
    box->SetScrollPos(18);
    const std::int32_t shown = box->GetLineAtMouse(50);
    box->AddLine(u"newer", 1, 1, -1, -1, {});
    EXPECT_EQ(box->m_lines[static_cast<std::size_t>(box->GetLineAtMouse(50))].text,
              box->m_lines[static_cast<std::size_t>(shown - 1)].text);
    DeleteGump(box);
}

// Lines coming one after another into a full box at its bottom leave the picture a box drawn
// anew shows, also in a font whose glyphs reach past their rows, with name ranges, wrapped
// lines and recycling.
TEST_F(ChatGumpTest, ALineComingIntoAFullBoxLeavesThePictureOfAFullRedraw) {
    datagen::UnicodeGlyphs tall;
    tall[u'T'] = datagen::GlyphFromPicture(1, -5, std::vector<std::string>(28, "###"));
    tall[u'a'] = datagen::GlyphFromPicture(1, 6, {"####", "#..#", "####"});
    tall[u'g'] = datagen::GlyphFromPicture(1, 10, std::vector<std::string>(16, "##"));
    static const std::vector<std::uint8_t> tallFont = datagen::EncodeUnicodeFont(tall);
    const struct {
        const char* name;
        std::span<const std::uint8_t> font;
        std::int32_t background;
    } cases[] = {
        {"sample font", datagen::SampleUnicodeFontFile(), 0},
        {"glyphs past their rows", tallFont, 0x0421},
    };
    const std::u16string texts[] = {u"Ann: hello there", u"Tag Tag", u"aaaa gggg TTTT aaaa gggg TTTT aaaa gggg",
                                    u"g", u"T a g T a g T a g T a g T a g T a g T a g T a g T a g"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UnicodeUseFontData(2, c.font);
        Config().chatFontNumber = 2;
        auto* fast = std::make_unique<ChatTextBox>(nullptr).release();
        auto* full = std::make_unique<ChatTextBox>(nullptr).release();
        for (ChatTextBox* box : {fast, full}) {
            box->Configure(9, 0);
            box->m_background = c.background;
            box->SetGeometry(0, 0, 90, 100);
        }
        for (int i = 0; i < 40; ++i) {
            const std::u16string& text = texts[static_cast<std::size_t>(i * 7 % 5)];
            const std::int32_t nameEnd = i % 3 == 0 ? -1 : 2;
            for (ChatTextBox* box : {fast, full}) box->AddLine(text, 0x7C00, 0x03E0, 0, nameEnd, {});
            full->Redraw();
            ASSERT_TRUE(fast->m_frames[0]->pixels == full->m_frames[0]->pixels) << "line " << i;
        }
        DeleteGump(fast);
        DeleteGump(full);
    }
    UnloadUnicodeFont();
}

// The pictures the chat windows leave: the chat window with its conversation in the line
// types' colours and name ranges, a highlighted user, both menus open and the input with its
// caret; the new-conference dialog with its two fields; the GM chat window.
TEST_F(ChatDialogTest, PicturesOfTheChatWindowItsDialogAndTheGMChatWindow) {
    GraphicManager::startup();
    CGumpManager::startup();
    CGumpManager::CreateDrawDC(640, 480);
    const auto picture = [](const std::string& name) {
        std::vector<std::uint16_t> pixels = testsupport::DrawnScreen();
        EXPECT_EQ(pixels.size(), std::size_t{640} * 480);
        if (pixels.size() != std::size_t{640} * 480) return pixels;
        EXPECT_TRUE(velmor::harness::writePng(velmor::harness::frameDumpPath(name),
                                              plat::Surface16{640, 480, 640, pixels}, plat::PixelFormat::RGB555)
                        .ok());
        return pixels;
    };
    const auto count = [](const std::vector<std::uint16_t>& pixels, std::int32_t colour) {
        return std::count(pixels.begin(), pixels.end(), static_cast<std::uint16_t>(colour & 0x7FFF));
    };

    Receive(1005, u"Ann");
    ChatGump& window = Window();
    Receive(1009, u"Lobby");
    Receive(37, u"0Bob", u"hello everyone");
    Receive(37, u"1Cid", u"the moderator speaks");
    Receive(37, u"2Dee", u"muted but listening");
    Receive(37, u"0Ann", u"my own line");
    Receive(38, u"0Bob", u"an emote");
    Receive(39, u"0Bob", u"a private word");
    Receive(1006, u"1Cid");
    Receive(1006, u"0Bob");
    Receive(1006, u"2Dee");
    for (char16_t c = u'E'; c < u'R'; ++c) Receive(1006, std::u16string(u"0") + c + u"ve");
    Receive(1000, u"Lobby", u"0");
    Receive(1000, u"Guild", u"1");
    Type(u"typing a line");
    window.Input().ShowCaret();
    // The mouse over a user below where the command menu drops, then both menus dropped down.
    ChatTextBox& users = window.UserList();
    std::int32_t userTop = 0;
    for (std::int32_t y = 0; y < users.m_height && userTop == 0; ++y)
        if (users.GetLineAtMouse(y) == 13) userTop = y;
    std::int32_t sx = 5, sy = userTop + 5;
    users.GumpToScreenCoords(sx, sy);
    MouseManager::SetMousePosition(sx, sy);
    users.HandleMouseMove(5, userTop + 5);
    window.HandleButtonPress(0);
    window.HandleButtonPress(1);
    ASSERT_NE(window.ConferencePopup(), nullptr);
    ASSERT_NE(window.CommandPopup(), nullptr);
    const std::vector<std::uint16_t> chat = picture("chat_window");
    const auto& c = Config();
    EXPECT_GT(count(chat, c.chatColorOpsText), 0);
    EXPECT_GT(count(chat, c.chatColorSelfText), 0);
    EXPECT_GT(count(chat, c.chatColorMenuOption), 0);
    EXPECT_GT(count(chat, 0x7FFF), 0);  // the caret

    // The new-conference dialog, two fields, the second one being typed into.
    window.ConferencePopup()->List().HandleLButtonUp(5, 5);
    ChatDialog* dialog = DialogIn(window.m_firstChild);
    ASSERT_NE(dialog, nullptr);
    Keys(*dialog, u"Room");
    dialog->HandleLButtonUp(5, dialog->m_height - 5);
    Keys(*dialog, u"secret");
    const std::vector<std::uint16_t> withDialog = picture("chat_dialog");
    EXPECT_NE(withDialog, chat);
    DeleteGump(&window);

    // The GM chat window, with a line each way.
    InstallGMChatWindow();
    GetStaffChatHooks().openGMChat(42, u"Ann");
    auto* gm = dynamic_cast<GMChatGump*>(CurrentGMChatWindow());
    ASSERT_NE(gm, nullptr);
    HandleGMSLine(std::u16string_view(u"/m 42 Ann how can I help?"));
    for (char16_t key : std::u16string_view(u"my horse is lost")) gm->HandleKey(key);
    const std::vector<std::uint16_t> gmPicture = picture("gm_chat_window");
    EXPECT_GT(count(gmPicture, c.chatColorInput), 0);
    DeleteGump(gm);
    ResetStaffChatState();
    MessengerDesktopHooks() = {};
    GetStaffChatHooks() = {};
    CGumpManager::shutdown();
}

}  // namespace
