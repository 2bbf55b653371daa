// The main loop.
#include "shared/base/app/MainLoop.h"

#include <vector>

#include "platform/Clock.h"
#include "platform/Window.h"
#include "shared/base/app/AutoLogin.h"
#include "shared/base/app/CApp.h"
#include "shared/base/app/MainWindow.h"
#include "shared/base/media/SoundManager.h"
#include "shared/base/net/CGMSSock.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/LanguageTranslationServer.h"

namespace {

// Runs the client's passes: events first, then connections and auto-login, then the frame gate,
// with a sleep between passes. m_reference is the tick count from which the next frame is timed;
// FrameGate moves it forward and Wait sleeps only for what is left of the interval. Sockets are
// gathered afresh for each sleep, so a packet can end it early. Any step can end the loop by
// setting quitPosted in MainWindow().
void CollectSockets(std::vector<plat::PollEntry>& sockets) {
    for (const auto& record : Connections::List()) {
        if (!record->connection || !record->connection->IsOpen()) continue;
        sockets.push_back(record->connection->WaitEntry());
    }
    const auto& staff = GMSLink::Connection();
    if (staff && staff->IsOpen()) {
        plat::PollEntry entry;
        entry.handle = staff->Handle();
        entry.wantRead = true;
        sockets.push_back(entry);
    }
}

}  // namespace

MainLoop::MainLoop(plat::Window& window, Tick tick, AfterEvent afterEvent)
    : m_window(window), m_tick(std::move(tick)), m_afterEvent(std::move(afterEvent)) {
    if (!m_tick) m_tick = [](bool skipDrawing) { CApp::Update(skipDrawing); };
    if (!m_afterEvent) m_afterEvent = [] { LanguageTranslationServer::Packet::update(); };
    m_reference = plat::tickMs();
}

int MainLoop::Run() {
    while (RunPass()) Wait();
    return MainWindow().quitCode;
}

bool MainLoop::PumpEvents() {
    // A quit signal that came before the window existed has no event of its own.
    if (plat::quitSignalled() && !MainWindow().quitPosted) {
        plat::Event quit;
        quit.type = plat::EventType::Quit;
        MainWindowProc(quit);
    }
    plat::Event event;
    // quitPosted is tested before each poll, so events queued behind a quit are not handled.
    while (!MainWindow().quitPosted && m_window.pollEvent(event)) {
        // The accelerator's command is dispatched first; the key itself still goes on.
        if (auto command = TranslateAccelerator(event)) {
            plat::Event commandEvent;
            commandEvent.type = plat::EventType::Command;
            commandEvent.command = *command;
            commandEvent.timeMs = event.timeMs;
            MainWindowProc(commandEvent);
        }
        MainWindowProc(event);
        SoundManager::Update();
        m_afterEvent();
    }
    return !MainWindow().quitPosted;
}

bool MainLoop::RunPass() {
    if (!PumpEvents()) return false;
    PollConnectionList();
    StepAutoLogin();
    if (GMSLink::Connection()) GMSLink::Connection()->SelectPoll();
    SoundManager::Update();
    FrameGate();
    // Checked again because a packet handler or the tick may have asked to quit during this pass.
    return !MainWindow().quitPosted;
}

void MainLoop::FrameGate() {
    const std::uint32_t interval = CApp::state().frameInterval;
    const std::uint32_t now = plat::tickMs();
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    const std::uint32_t elapsed = now - m_reference;
    if (elapsed < interval) return;
    if (elapsed < 2 * interval) {
        m_tick(false);
        // Adding the interval instead of taking the present time keeps a late frame from delaying
        // the next: at interval 50 and reference 1000, a frame at 1060 sets 1050, so the next is
        // due at 1100.
        m_reference += interval;
        return;
    }
    // Two intervals behind: at most one undrawn catch-up tick, then start again from now.
    if (Config().frameSkipping) m_tick(true);
    m_tick(false);
    m_reference = now;
}

void MainLoop::Wait() {
    const std::uint32_t interval = CApp::state().frameInterval;
    const std::uint32_t elapsed = plat::tickMs() - m_reference;
    // The frame is already due, and the subtraction below would wrap to a very long wait.
    if (elapsed >= interval) return;
    m_sockets.clear();
    CollectSockets(m_sockets);
    m_window.waitForActivity(m_sockets, interval - elapsed);
    ++m_wakeUps;
}
