// The program entry of the Velmor Online client: the start-up in its fixed order, the
// single-instance and colour checks, the main loop and the shut-down through the exit list.
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "platform/Clock.h"
#include "platform/InstallConfig.h"
#include "platform/MessageBox.h"
#include "platform/NamedLock.h"
#include "platform/Platform.h"
#include "platform/Window.h"
#include "shared/base/app/AppMacroWorld.h"
#include "shared/base/app/AppWorldServices.h"
#include "shared/base/app/AutoLogin.h"
#include "shared/base/app/CApp.h"
#include "shared/base/app/HandlerAppLink.h"
#include "shared/base/app/IntroMovie.h"
#include "shared/base/app/MainLoop.h"
#include "shared/base/app/MainWindow.h"
#include "shared/base/app/WalkingStart.h"
#include "shared/base/chat/ChatDialog.h"
#include "shared/base/chat/ChatGump.h"
#include "shared/base/chat/GMChatGump.h"
#include "shared/base/chat/GMChatSession.h"
#include "shared/base/chat/MessagesGump.h"
#include "shared/base/chat/MessengerBrowser.h"
#include "shared/base/chat/MessengerService.h"
#include "shared/base/chat/Speech.h"
#include "shared/base/chat/SpeechFilter.h"
#include "shared/base/chat/StaffChat.h"
#include "shared/base/foundation/ExitList.h"
#include "shared/base/foundation/ExitingFlag.h"
#include "shared/base/foundation/MemoryManager.h"
#include "shared/base/foundation/MonochromeMonitor.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/foundation/Services.h"
#include "shared/base/gumps/Credits.h"
#include "shared/base/gumps/GameWindowService.h"
#include "shared/base/gumps/ItemWindows.h"
#include "shared/base/gumps/LoginScreens.h"
#include "shared/base/gumps/PartyGump.h"
#include "shared/base/gumps/StatusGump.h"
#include "shared/base/gumps/TargetGump.h"
#include "shared/base/gumps/TextGump.h"
#include "shared/base/handlers/PacketHandlers.h"
#include "shared/base/handlers/TargetHandlers.h"
#include "shared/base/login/LoginWindowService.h"
#include "shared/base/login/ShardSwitch.h"
#include "shared/base/media/MovieSoundOutput.h"
#include "shared/base/media/MusicManager.h"
#include "shared/base/media/SoundManager.h"
#include "shared/base/net/CGMSSock.h"
#include "shared/base/net/ClientSendService.h"
#include "shared/base/net/PacketTable.h"
#include "shared/base/net/SendService.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/render/SkipDrawHandler.h"
#include "shared/base/render/hue.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/CVersionManager.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/DefManager.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/resources/LanguageManager.h"
#include "shared/base/resources/SkillData.h"
#include "shared/base/resources/config.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/CInputWindow.h"
#include "shared/base/ui/GumpManagerService.h"
#include "shared/base/ui/GumpService.h"
#include "shared/base/ui/InputLineService.h"
#include "shared/base/ui/InputWindowService.h"
#include "shared/base/ui/MacroManager.h"
#include "shared/base/ui/MissileGump.h"
#include "shared/base/ui/ModalBoxes.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/ui/MouseService.h"
#include "shared/base/ui/OptionsGump.h"
#include "shared/base/ui/StandInGumps.h"
#include "shared/base/ui/TextManager.h"
#include "shared/base/ui/WeatherManager.h"
#include "shared/base/world/BodyTable.h"
#include "shared/base/world/CDrawItem.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/CircleTrans.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/Lighting.h"
#include "shared/base/world/MapManager.h"
#include "shared/base/world/MapManagerService.h"
#include "shared/base/world/Multi.h"
#include "shared/base/world/MultiPreview.h"
#include "shared/base/world/MultiPreviewService.h"
#include "shared/base/world/ObjLink.h"
#include "shared/base/world/ObjectService.h"
#include "shared/base/world/Regions.h"
#include "shared/base/world/WalkService.h"
#include "shared/base/world/Walking.h"
#include "shared/base/world/WeatherService.h"
#include "shared/base/world/WorldMediaService.h"
#include "shared/base/world/WorldServices.h"
#include "shared/base/world/animedit.h"

namespace {

// Reads the command line, starts the platform, brings the client up step by step, runs the main
// loop and takes everything down again. The start-up is a table of steps, each paired with an exit
// handler that is registered once the step has succeeded. A step that refuses sets g_exitCode and
// ends the start-up, and the exit list then undoes only what was registered before it. The order
// of the rows matters, since later steps use the window, hooks and managers that earlier ones set
// up. After a normal run WinMain first releases the objects that have no exit handler and then
// runs the exit list.
constexpr const char* kUsage =
    "usage: velmor [options]\n"
    "  --headless      run without a window (also VELMOR_HEADLESS=1); stop it with SIGINT or SIGTERM\n"
    "  --install DIR   the folder of the game's data files and settings (also VELMOR_INSTALL)\n"
    "  --cd DIR        the folder of the game's CD data (also VELMOR_CD)\n"
    "  --logdir DIR    the folder of the log files (also VELMOR_LOGDIR)\n"
    "  --auto-login[=ACCOUNT]\n"
    "                  log in through the login screens by itself: the account (else the remembered\n"
    "                  one), its password from the secret store, the default shard and character\n"
    "  --help          this text\n";

std::optional<plat::NamedLock> g_instanceLock;  // "QzClientApp", held for the life of the process
// Null until CheckColorMode creates it, and null again after CloseMappingAndTimer, so code that
// may run outside that span has to test it.
std::unique_ptr<plat::Window> g_window;
// Made in StartMainWindow, before the steps that create the connection objects, and released by
// WinMain after the client connections are gone.
std::unique_ptr<CNetInfo> g_netInfo;
// Returned only when a start-up step refuses; after a normal run the main loop's own code is used.
int g_exitCode = 0;

// The managers that other layers reach through the service hub. Those not built yet answer
// with their null services; each takes its slot in FillServiceHub when it lands.
CGumpManagerService g_gumps;
// The hub holds plain pointers to these objects. As globals they outlive the exit list, so the
// pointers stay valid until ClearServiceHub runs.
MouseManagerService g_mouse;
InputWindowService g_inputLine;
AppWorldServices g_worldServices;
WeatherManagerService g_weather;
ClientSendService g_sends;
ItemWindowGameWindows g_gameWindows;
StaffChatMessenger g_messenger;
NullLoginWindowService g_loginWindows;
HandlerAppLink g_appLink;

// Fills the exit column of steps that register a place in the exit list but have nothing to undo.
void NoOp() {}
// Registered in main before any start-up step, so that the platform outlasts the managers:
// handlers run from the last registered to the first.
void StopPlatform() {
    plat::shutdown();
}
// The exit handler of step 17: the cursor timer, the instance mapping and the window.
void CloseMappingAndTimer() {
    // The timer stops while the window still exists, and the window's state goes before the window
    // object it was created from. Releasing the lock lets another copy pass CheckInstanceMapping.
    KillCursorTimer();
    g_instanceLock.reset();
    DestroyMainWindowState();
    g_window.reset();
}
void StopQZReport() {
    QZReport::stop();
}

// A step either goes on (true) or ends the start-up with g_exitCode.
using StepFunction = bool (*)();

// A step whose start cannot refuse.
template <void (*Start)()>
bool Always() {
    // The start function is a template argument, so each use becomes a plain function that fits
    // StepFunction, and the table needs no separate wrapper for every manager.
    Start();
    return true;
}

bool StartQZReport() {
    QZReport::start();
    QZReport::print("reached winmain!\n");
    return true;
}

// Runs near the top of the table because later steps reach one another through the hub. Only
// pointers and hooks are set here; many managers behind them start later, CGumpManager for one, so
// having a pointer in the hub does not mean that its manager is running.
bool FillServiceHub() {
    Services& hub = ServiceHub();
    hub.gumps = &g_gumps;
    hub.mouse = &g_mouse;
    hub.macros = &TheMacros();
    InstallAppMacroWorld();
    InstallDesktopHooks();
    InstallOptionsFilterLists();
    hub.inputLine = &g_inputLine;
    hub.objects = &ObjectManagerService();
    hub.world = &g_worldServices;
    hub.walking = &ThePlayerWalkService();
    hub.weather = &g_weather;
    hub.multiPreview = &TheMultiPreviewService();
    hub.sends = &g_sends;
    hub.mediaWorld = &TheWorldMediaService();
    hub.maps = &TheMapManagerService();
    hub.gameWindows = &g_gameWindows;
    hub.messenger = &g_messenger;
    // Set long before CreateStaffChatConnection makes the connection, so the handler is in place
    // when the first line arrives.
    GMSLink::SetLineHandler(HandleGMSLine);
    InstallStaffChatWindows();
    InstallGMChatWindow();
    InstallMessengerBrowser();
    InstallMessengerWindows();
    InstallChatWindow();
    InstallChatDialogs();
    // The hub begins with the null service; the login screens are installed by their own step
    // further down the table.
    hub.loginWindows = &g_loginWindows;
    hub.app = &g_appLink;
    InstallHtmlBoxAppHooks();
    return true;
}

// The light files, and the circle of transparency following its settings.
void StartLighting() {
    thelightthingie::startup();
    WatchCircleTransSettings();
}
void StopLighting() {
    // The reverse of StartLighting: the settings are let go first, so that a change to them cannot
    // reach lighting that has already shut down.
    ForgetCircleTransSettings();
    thelightthingie::shutdown();
}

// The gump manager, and the stand-ins of the game windows it makes by kind.
void StartGumpManager() {
    // The manager has to be up before the window kinds are registered with it.
    CGumpManager::startup();
    RegisterOptionsGump();
    InstallEffects();
    RegisterItemWindows();
    RegisterCommunityWindows();
    RegisterPartyWindows();
    RegisterStandInGumps();
    InstallModalBoxes();
    // The three status gump hooks capture nothing and read the application's state at each call,
    // so they need no update when targeting or the modifier keys change.
    TheStatusGumpHooks().targeting = [] { return CApp::state().targeting; };
    TheStatusGumpHooks().targetMobile = [](std::uint32_t serial) {
        // The answer goes out before targeting mode is left, while the state of the pending target
        // is still there.
        SendTargetResponsePacket(CObjectManager::FindObj(serial));
        LeaveTargetingMode();
    };
    TheStatusGumpHooks().altDown = [] { return (MainWindow().modifiers & plat::ModAlt) != 0; };
}

// The login screens behind the login window service, with what they ask of the main window.
void StartLoginScreens() {
    // The screens and the credits reach the window, the music and the clock only through the hooks
    // filled here, and StopLoginScreens empties them again.
    InstallLoginScreens();
    LoginScreenHooks& hooks = GetLoginScreenHooks();
    hooks.setTitle = [](const std::string& title) { SetMainWindowTitle(title.c_str()); };
    hooks.ensureWindowed = EnsureWindowed;
    hooks.reenterFullScreen = [] {
        // Leaves and enters full screen again only when the setting asks for it; a windowed client
        // is not touched.
        if (!Config().fullScreen) return;
        LeaveFullScreen();
        EnterFullScreen();
    };
    hooks.sizeWindowForLogin = [] {
        // In full screen the size is left alone; in a window it goes back to 640 by 480, the size
        // the window was created with.
        if (!Config().fullScreen) SetMainWindowSize(0, 0, 640, 480);
    };
    hooks.drawNow = [] { CGumpManager::DrawAllGumps({0, 0, 640, 480}, true); };
    hooks.showCredits = ShowCredits;
    CreditsHooks& credits = GetCreditsHooks();
    credits.sleep = plat::sleepMs;
    credits.tick = plat::tickMs;
    credits.present = PresentBackBuffer;
    credits.playSong = [](std::int32_t song) { MusicManager::PlaySong(song, true, false); };
    credits.stopMusic = MusicManager::Stop;
    credits.quit = [] { ExitProgram(1); };
    // Takes at most one event per call and reduces it to a number: 1 for quit, 2 for a key or
    // mouse button, 3 for the end of the music, 0 for the rest. Since 0 means an empty queue as
    // well as an event of no interest, it does not tell the caller that the queue is drained. The
    // event taken is used up in either case.
    credits.nextEvent = [] {
        plat::Event event;
        if (!g_window || !g_window->pollEvent(event)) return 0;
        switch (event.type) {
            case plat::EventType::Quit:
                return 1;
            case plat::EventType::KeyDown:
            case plat::EventType::MouseDown:
            case plat::EventType::MouseUp:
                return 2;
            case plat::EventType::MusicEnded:
                return 3;
            default:
                return 0;
        }
    };
}
void StopLoginScreens() {
    // Assigning fresh hook objects drops every callback at once, including those added later,
    // before the screens themselves are removed.
    GetLoginScreenHooks() = LoginScreenHooks{};
    GetCreditsHooks() = CreditsHooks{};
    RemoveLoginScreens();
}

void StopGumpManager() {
    // The effects were installed on top of the running manager, so they are removed while it is
    // still up.
    RemoveEffects();
    CGumpManager::shutdown();
}

// Only looks whether the lock is held and does not take it. Finding another copy counts as a
// normal end with exit code 0, unlike the instance check further down, which gives 1. At this
// point only the platform, QZReport and service handlers are registered, so a refusal undoes just
// those three.
bool CheckWindowExists() {
    if (!plat::NamedLock::isHeld(kWindowLockName)) return true;
    plat::messageBox("Another copy of QZ is already running!", "Error", plat::BoxButtons::Ok,
                     plat::BoxIcon::Information);
    g_exitCode = 0;
    return false;
}

bool StartMonochromeMonitor() {
    MonochromeMonitor::Global().init();
    MonochromeMonitor::Global().setMode(2);  // scrolling
    return true;
}

// Set by the first exit handler: the data-file cache and the music player refuse work.
void SetExitingEverywhere() {
    SetExitingFlag();
    CDHDCache::SetExiting(true);
}

bool StartDefManager() {
    DefManager::startup();  // a missing remap file ends the program inside
    return true;
}

bool StartCWinApp() {
    QZReport::message("CWinApp::startup(): begin.\n");
    return true;
}

bool CheckInstanceMapping() {
    // Takes the lock and tests it in one step, so of two copies starting at the same moment only
    // one gets through. It must stay in the global: a local would release it on return.
    g_instanceLock = plat::NamedLock::tryAcquire("QzClientApp");
    if (g_instanceLock) return true;
    plat::messageBox("Another instance of QZ is already running.", "ERROR", plat::BoxButtons::Ok,
                     plat::BoxIcon::Error);
    g_exitCode = 1;
    return false;
}

bool CheckPatcher() {
    // Only asks whether the patcher holds its lock; the client does not take that name itself.
    if (!plat::NamedLock::isHeld("QzPatchApp")) return true;
    plat::messageBox("An instance of QZ Patch is already running.", "ERROR", plat::BoxButtons::Ok,
                     plat::BoxIcon::Error);
    g_exitCode = 1;
    return false;
}

// The window object exists from here so that the desktop's colour depth can be read; it
// gets its size, title and state in CreateMainWindow.
bool CheckColorMode() {
    std::string why;
    // Later steps use g_window without testing it and rely on this step having refused when the
    // window could not be made.
    g_window = plat::createWindow(kProductTitle, {640, 480}, &why);
    if (!g_window) {
        std::fprintf(stderr, "velmor: %s\n", why.c_str());
        QZReport::error("WinMain: cannot create the main window: %s\n", why.c_str());
        g_exitCode = 1;
        return false;
    }
    // Both ways to fail here end with exit code 1; the window stays in g_window only as long as
    // the process needs it.
    if (CheckColorDepth(g_window->display().desktopBitsPerPixel())) return true;
    g_exitCode = 1;
    return false;
}

// Placed after the colour check because it needs the window's display for the desktop size.
bool LoadFirstScreenData() {
    InstallObscenityFilters();
    LoadSpeechFilterLists();
    DisableWindowResizeOnSmallScreens(g_window->display().desktopSize());
    // The cache settings are handed over before Init so that the cache comes up with the
    // configured size and options. Changing Config() afterwards does not by itself pass them on
    // again.
    CDHDCache::SetSettings({Config().hdUsage, Config().cacheSize, Config().useVerData});
    CDHDCache::Init();
    MouseManager::LoadCursors();
    LoadVersionFile();
    CApp::LoadPlayerFile();
    LoadSkillNames();
    return true;
}

bool StartMainWindow() {
    // Gives the window made in CheckColorMode its final form. The sound output is opened on that
    // window, so it comes after this.
    CreateMainWindow(*g_window);
    // The game draws its own cursor: the system one goes once the window is up.
    if (MainWindow().cursorShown) {
        MainWindow().cursorShown = false;
        g_window->showSystemCursor(false);
    }
    SoundManager::InitDirectSound(g_window.get());
    g_netInfo = std::make_unique<CNetInfo>();
    // This step has no exit handler: WinMain shuts the language manager down and releases
    // g_netInfo after the loop.
    LanguageManager::startup();
    return true;
}

// The long-lived connection objects: the staff chat and the client connection.
bool CreateStaffChatConnection() {
    // Owned by GMSLink and not by the exit list; WinMain resets it once the loop has ended.
    GMSLink::Connection() = std::make_unique<CGMSSock>();
    return true;
}

bool CreateClientConnection() {
    // Shared ownership, because the shard records hold the same connection objects. Switching
    // shards later replaces this pointer with the one from the chosen record.
    Connections::CurrentConnection() = std::make_shared<CClientSock>();
    return true;
}

// The movies' sound joins the sound output that the main window's start opened.
void StopIntro() {
    // The hook goes first, so that no movie can be started through it once the sound output is
    // gone.
    RemoveIntroMovieHook();
    RemoveMovieSoundOutput();
}

bool PlayIntro() {
    // The hook and the sound output are installed even when no movie is shown now, which is why
    // StopIntro can remove both in every case.
    InstallIntroMovieHook();
    InstallMovieSoundOutput();
    if (Config().showIntroAnim || Config().clientFirstLaunch) {
        PlayIntroMovie();
        // The first launch plays the movie even with the intro switched off. The mark is cleared
        // in the settings file for the next run and in memory for this one, and only after the
        // movie, so a client that ends during it shows it again next time.
        if (Config().clientFirstLaunch) {
            saveConfigDirective("ClientFirstLaunch", "no");
            Config().clientFirstLaunch = false;
        }
    }
    return true;
}

bool StartFirstSong() {
    MusicManager::PlaySong(8, true, false);
    QZReport::print("WinMain: just before main program loop.\n");
    return true;
}

// One row of the start-up. Either function may be null: a check has only a start, while the row
// that closes the window and the instance lock has only an exit, covering what several earlier
// rows set up.
struct StartStep {
    const char* name;
    StepFunction start;       // null: nothing to start
    ExitList::Function exit;  // registered right after the step; null: nothing registered
};

// The start-up, in its fixed order. Managers whose issues have not landed join this table
// in their places when they do.
const StartStep kStartSteps[] = {
    {"QZReport", StartQZReport, StopQZReport},
    {"services", FillServiceHub, ClearServiceHub},
    {"window check", CheckWindowExists, nullptr},
    {"MemoryManager", Always<MemoryManager::start>, MemoryManager::shutdown},
    {"CDrawItemRegistry", Always<CDrawItemRegistry::Create>, CDrawItemRegistry::Clear},
    {"DefManager", StartDefManager, DefManager::shutdown},
    {"no-op", nullptr, NoOp},
    {"MonochromeMonitor", StartMonochromeMonitor, nullptr},
    {"FileManager", Always<FileManager::startup>, FileManager::shutdown},
    {"MouseManager", Always<MouseManager::startup>, MouseManager::shutdown},
    {"GraphicManager", Always<GraphicManager::startup>, GraphicManager::shutdown},
    {"ClearDrawMap", Always<ClearDrawMap>, NoOp},
    {"DrawManager", Always<DrawManager::startup>, NoOp},
    {"TextManager", Always<TextManager::startup>, TextManager::shutdown},
    {"MapManager", Always<MapManager::startup>, NoOp},
    {"SkipDrawHandler", Always<SkipDrawHandler::startup>, NoOp},
    {"CVersionManager", Always<CVersionManager::startup>, CVersionManager::shutdown},
    {"HueManager", Always<HueManager::startup>, NoOp},
    // A missing "fonts.mul" ends the program inside.
    {"FontManager", Always<FontManager::startup>, FontManager::shutdown},
    {"CObjectManager", Always<CObjectManager::startup>, CObjectManager::shutdown},
    {"CGumpManager", Always<StartGumpManager>, StopGumpManager},
    {"login screens", Always<StartLoginScreens>, StopLoginScreens},
    {"PacketManager", Always<PacketManager::startup>, PacketManager::shutdown},
    {"packet handlers", Always<RegisterHandlers>, UnregisterHandlers},
    {"shard commands", Always<InstallShardCommands>, RemoveShardCommands},
    {"CWinApp", StartCWinApp, NoOp},  // the COM start of the original has nothing to undo here
    {"CDHDCache", Always<CDHDCache::startup>, CDHDCache::shutdown},
    {"CApp", Always<CApp::startup>, CApp::shutdown},
    {"MusicManager", Always<MusicManager::CMusicManager>, MusicManager::shutdown},
    {"SoundManager", Always<SoundManager::CSoundManager>, SoundManager::shutdown},
    {"PathManager", Always<StartWalking>, StopWalking},
    {"ClearObjLinkList", Always<ClearObjLinkList>, NoOp},
    {"MultiManager", Always<MultiManager::startup>, NoOp},
    {"RegionManager", Always<RegionManager::startup>, RegionManager::shutdown},
    {"WeatherManager", Always<WeatherManager::startup>, WeatherManager::shutdown},
    {"animCrap", Always<animCrap::startup>, NoOp},
    {"thelightthingie", Always<StartLighting>, StopLighting},
    {"BuildBodyTypeTable", Always<BuildBodyTypeTable>, nullptr},
    {"QzClientApp", CheckInstanceMapping, nullptr},
    {"QzPatchApp", CheckPatcher, nullptr},
    {"colour mode", CheckColorMode, nullptr},
    {"instance mapping and cursor timer", nullptr, CloseMappingAndTimer},
    {"multi preview", Always<CreateMultiPreview>, DeleteMultiPreview},
    {"first screen data", LoadFirstScreenData, nullptr},
    {"main window", StartMainWindow, nullptr},
    {"intro", PlayIntro, StopIntro},
    {"staff-chat connection", CreateStaffChatConnection, nullptr},
    {"input window", Always<CreateInputWindow>, DestroyInputWindow},
    {"initial gumps", Always<GraphicManager::CreateInitialGumps>, nullptr},
    {"client connection", CreateClientConnection, nullptr},
    {"first song", StartFirstSong, SetExitingEverywhere},
};

// Runs the start-up table; false when a step refused.
bool RunStartSteps() {
    // A refusing step returns before its own exit handler is registered, so a start function that
    // can fail has to leave nothing behind that relies on that handler. A row without a start goes
    // straight to its registration.
    for (const StartStep& step : kStartSteps) {
        if (step.start && !step.start()) return false;
        if (step.exit) ExitList::Register(step.name, step.exit);
    }
    return true;
}

int WinMain() {
    // The loop is never entered after a refusal; the handlers registered so far run and the
    // refusing step's exit code is returned.
    if (!RunStartSteps()) {
        ExitList::RunAll();
        return g_exitCode;
    }
    MainLoop loop(*g_window);
    // Taken after all start-up steps, so the time spent on loading and the intro lies before the
    // loop's reference.
    loop.SetReference(plat::tickMs());
    // An unchanged picture is not composed and shown again: an idle client sleeps.
    CApp::state().skipUnchangedFrames = true;
    const int code = loop.Run();
    TextManager::CloseJournalLog();

    // Shut-down of the long-lived objects; the exit list then stops the managers.
    LanguageManager::shutdown();
    // CloseMappingAndTimer calls this again from the exit list, which also covers exits that do
    // not pass through here, so it has to bear being called twice.
    KillCursorTimer();
    // Drops the current pointer first; a connection that is also in the shard list lives on until
    // its other owners let go.
    Connections::CurrentConnection().reset();
    Connections::shutdown();
    g_netInfo.reset();
    GMSLink::Connection().reset();
    // Comes last because the connections above are released while the managers are still running.
    ExitList::RunAll();
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    // First of all: a quit signal during start-up then ends the client through the exit
    // list (exit code 0) instead of killing it half-way.
    plat::installQuitSignals();
    bool headless = false;
    // An empty optional means that the option was not given, which setCommandLineInstall and
    // setCommandLineLogDir can tell apart from an empty text.
    std::optional<std::string> install, cd, logDir;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next word as the option's value and moves i past it. When the option is the
        // last word it returns false and leaves i alone, so "--cd" without a folder falls through
        // to the error branch below.
        auto value = [&](std::optional<std::string>& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--headless") {
            headless = true;
        } else if (arg == "--auto-login" || arg.rfind("--auto-login=", 0) == 0) {
            // 13 is the length of "--auto-login=", so "--auto-login=bob" passes "bob", while
            // "--auto-login" and "--auto-login=" both pass an empty text, which stands for the
            // remembered account.
            EnableAutoLogin(arg.size() > 13 ? arg.substr(13) : std::string());
        } else if ((arg == "--install" && value(install)) || (arg == "--cd" && value(cd)) ||
                   (arg == "--logdir" && value(logDir))) {
        } else {
            // Reached by unknown words and by options whose value is missing; both print the usage
            // and return 2 before the platform has started.
            std::fprintf(stderr, "velmor: unknown or incomplete option '%s'\n%s", arg.c_str(), kUsage);
            return 2;
        }
    }
    // The folders are handed over before plat::startup, so they are already known while the
    // platform comes up.
    plat::setCommandLineInstall(install, cd);
    plat::setCommandLineLogDir(logDir);
    std::string why;
    // Either the option or the environment is enough for a run without a window. A failure returns
    // before StopPlatform is registered, so the shut-down is not called for a platform that did
    // not start.
    if (!plat::startup(headless || plat::headlessRequestedByEnvironment(), &why)) {
        std::fprintf(stderr, "velmor: %s\n", why.c_str());
        return 1;
    }
    ExitList::Register("platform", StopPlatform);
    return WinMain();
}
