// The messenger windows' test fixture: a fresh client with the sample art, the staff-chat
// windows installed, and a staff-chat connection to a scripted server on request.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "shared/base/chat/ChatGump.h"
#include "shared/base/chat/ChatWindow.h"
#include "shared/base/chat/GMChatSession.h"
#include "shared/base/chat/HTMLGump.h"
#include "shared/base/chat/MessengerBrowser.h"
#include "shared/base/chat/MessengerDialogs.h"
#include "shared/base/chat/MessengerStore.h"
#include "shared/base/chat/StaffChat.h"
#include "shared/base/net/CGMSSock.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/DisplayWindow.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/DesktopSave.h"
#include "shared/base/ui/HTMLBox.h"
#include "shared/base/ui/HTMLDocument.h"
#include "shared/base/ui/MouseManager.h"
#include "support/ClientFixture.h"
#include "support/datagen/GumpArt.h"
#include "support/harness/Png.h"
#include "support/testshard/StaffChatServer.h"

#include "StaffChatExchange.h"

namespace {

// The result is lossy on purpose of comparison: CR LF at the end of a command reads as "^~", and a
// unit from 0x80 up becomes '?', so a surrogate pair gives two of them.
std::string Narrow(std::u16string_view text) {
    std::string out;
    for (char16_t c : text)
        out.push_back(c == u'\r' ? '^' : c == u'\n' ? '~' : c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

// Sample art: the 2600 frame has 16 x 16 corners, the box edge 2700 is 4 high, word buttons are
// 50 x 16, the close and minimise buttons 10 x 10.
constexpr std::int32_t B = 16, T = 16, E = 2 * 4 + 18;

// Press and release use the control's own coordinates, so its place in the window does not matter.
// The release may delete the control together with its window, as a close button does; a caller
// must not use either afterwards.
[[maybe_unused]] void Click(CGump& control) {
    control.HandleLButtonDown(1, 1);
    control.HandleLButtonUp(1, 1);
}

// A window that keeps the answers of its dialogs; with `closeOnAnswer` it deletes itself in
// its answer, as a window does that the answer closes.
class AnsweringWindow final : public HTMLGump {
public:
    // The answers are held by reference because the window can be gone before the test reads them.
    // The vector must therefore outlive the window.
    AnsweringWindow(std::vector<std::string>& answers, bool closeOnAnswer)
        : HTMLGump(0, 0, 400, 300), m_answers(answers), m_closeOnAnswer(closeOnAnswer) {
        Relayout(400, 300);
    }
    // The answer is recorded first and the flag read before Close(), since no member may be
    // touched once the window has deleted itself. The result false goes with that case.
    bool HandleChildAnswer(std::int32_t answer, std::u16string_view text, std::int32_t value) override {
        m_answers.push_back(std::to_string(answer) + " '" + Narrow(text) + "' " + std::to_string(value));
        if (!m_closeOnAnswer) return true;
        Close();
        return false;
    }

private:
    std::vector<std::string>& m_answers;
    bool m_closeOnAnswer;
};

class MessengerWindow : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        CDHDCache::SetSettings({true, 0, false});
        CDHDCache::SetExiting(false);
        CDHDCache::startup();
        CDHDCache::Init();
        // Lines from the scripted server thus reach the same function that some tests call
        // directly with a line of their own.
        GMSLink::SetLineHandler(HandleGMSLine);
        InstallStaffChatWindows();
        InstallMessengerBrowser();
        Config().messengerWebServer = "http://pages.test/";
    }
    // The windows go first, while the hooks, the chat state and the connections that their closing
    // may use still exist. The rest puts process-wide state back, so that a saved place, a history
    // or a hook from one test does not show up in the next.
    void TearDown() override {
        CGumpManager::shutdown();
        MessengerDesktopHooks() = {};
        SavedMessengerPlace(DesktopType::Browser) = DesktopRecord{DesktopType::Browser, -1};
        ResetMessengerHistory();
        // This hook gets its regular function back instead of being emptied, because the icon test
        // replaces it with a counter of its own.
        MessengerUnreadCountHook() = CountUnreadMessengerMessages;
        GetResizeFrameHooks() = {};
        HTMLBox::Hooks() = {};
        ResetStaffChatState();
        GMSLink::shutdown();
        Connections::shutdown();
        GetLoginLink().inGame = false;
        UnloadUnicodeFont();
        CDHDCache::shutdown();
        ClientFixture::TearDown();
    }
    // A staff-chat connection to `server`, in the game.
    void Connect(testshard::StaffChatServer& server) {
        ASSERT_NE(server.port(), 0);
        auto created = plat::TcpSocket::create();
        ASSERT_TRUE(created.ok());
        m_game = std::move(*created);
        ASSERT_TRUE(m_game.listen(0x7F000001, 0).ok());
        auto main = std::make_shared<CClientSock>();
        ASSERT_EQ(main->Connect(0x7F000001, m_game.localPort()), 1);
        Connections::CurrentConnection() = main;
        GetLoginLink().inGame = true;
        Config().messengerId = 42;
        Config().staffChatServer = "127.0.0.1," + std::to_string(server.port());
        // The id, the "host,port" setting and the open main connection are in place before this
        // call, after which the staff-chat connection is expected to be open.
        GMSLink::EnterWorld();
        ASSERT_TRUE(GMSLink::Connection() && GMSLink::Connection()->IsOpen());
        ASSERT_TRUE(server.Accept(2000));
    }
    template <typename Done>
    bool Exchange(testshard::StaffChatServer& server, Done done) {
        return ExchangeWithStaffChat(server, done);
    }
    static std::vector<std::string> Commands(const testshard::StaffChatServer& server) {
        std::vector<std::string> lines;
        for (const std::u16string& line : server.Lines()) lines.push_back(Narrow(line));
        return lines;
    }
    // The walk follows the manager's own list and does not enter children. The cast also finds
    // derived types: TopLevel<HTMLGump>() counts an AnsweringWindow too.
    template <typename T>
    static std::vector<T*> TopLevel() {
        std::vector<T*> found;
        for (CGump* gump = CGumpManager::firstGump; gump != nullptr; gump = gump->m_next)
            if (auto* typed = dynamic_cast<T*>(gump)) found.push_back(typed);
        return found;
    }

    // What one pass of the gump manager draws on a 640 x 480 screen, taken before the pass puts
    // the saved background back.
    static std::vector<std::uint16_t> DrawScreen() {
        std::vector<std::uint16_t> pixels;
        // The hook runs inside the pass and copies the buffer at that moment. A buffer of another
        // pitch, offset or size leaves the result empty, so callers check its size first. The hook
        // refers to a local and must be cleared before returning.
        GraphicManagerHooks().drawCursor = [&] {
            const BackBuffer& b = GraphicManager::Buffer();
            if (b.pitch == 640 && b.ringOffset == 0 && b.pixels.size() >= std::size_t{640} * 480)
                pixels.assign(b.pixels.begin(), b.pixels.begin() + 640 * 480);
        };
        CGumpManager::DrawAllGumps({0, 0, CGumpManager::WindowWidth(), CGumpManager::WindowHeight()}, true);
        GraphicManagerHooks().drawCursor = nullptr;
        return pixels;
    }

    // Kept as a member so that the listener stays open for the whole test, not just for Connect().
    plat::TcpSocket m_game;
};

}  // namespace
