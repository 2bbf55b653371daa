// The application object: start-up and shut-down, the frame tick, paths, character data,
// targeting, war mode and typed keys.
#include "shared/base/app/CApp.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>

#include "core/ByteReader.h"
#include "platform/Clock.h"
#include "platform/InstallConfig.h"
#include "platform/MessageBox.h"
#include "shared/base/app/MainWindow.h"
#include "shared/base/chat/MessengerBrowser.h"
#include "shared/base/chat/Speech.h"
#include "shared/base/foundation/CursorTimerLock.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/gumps/MapGump.h"
#include "shared/base/gumps/StatusGump.h"
#include "shared/base/handlers/TargetHandlers.h"
#include "shared/base/login/ShardSwitch.h"
#include "shared/base/media/MusicManager.h"
#include "shared/base/media/SoundManager.h"
#include "shared/base/net/CGMSSock.h"
#include "shared/base/net/SendService.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/TargetState.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/resources/ConfigOptions.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/resources/LoginState.h"
#include "shared/base/resources/SettingsFile.h"
#include "shared/base/resources/config.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/CInputWindow.h"
#include "shared/base/ui/GumpService.h"
#include "shared/base/ui/InputControl.h"
#include "shared/base/ui/InputLineService.h"
#include "shared/base/ui/MacroService.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/ui/MouseService.h"
#include "shared/base/ui/UiSends.h"
#include "shared/base/world/FightingStyle.h"
#include "shared/base/world/MultiPreviewService.h"
#include "shared/base/world/ObjectService.h"
#include "shared/base/world/WalkService.h"
#include "shared/base/world/WeatherService.h"

namespace {

constexpr std::uint32_t kFastStepMs = 32;   // the fast step runs when more than this passed
constexpr std::uint32_t kWorldStepMs = 76;  // the world step runs when at least this passed
// After any change the gate keeps drawing this long: what a click or key starts with a delay
// of its own (a double click's timeout, a hover's popup) is drawn with no notice of its own.
constexpr std::uint32_t kRedrawSettleMs = 1000;
constexpr std::int64_t kKeepAliveSeconds = 60;

void SetDefaultCharData(CAppState& app) {
    app.charSpeechHues.fill(kDefaultSpeechHue);
    app.charEmoteHues.fill(kDefaultEmoteHue);
}

void OutOfMemory() {
    // A failed allocation inside this handler must not come back here.
    std::set_new_handler(nullptr);
    try {
        if (Config().fullScreen) LeaveFullScreen();
    } catch (const std::bad_alloc&) {
    }
    plat::messageBox(
        "There is not enough memory to continue execution.  If you do not have virtual memory enabled, this "
        "could be the problem. Otherwise, you may be low on disk space, or may need to increase the amount "
        "of "
        "space allocated for virtual memory.",
        "Out of memory", plat::BoxButtons::Ok, plat::BoxIcon::Error);
    std::exit(1);
}

// The fast step's game clock: 20 tick-seconds a minute, 60 minutes an hour, 24 hours.
bool AdvanceGameClock(CAppState& app, std::uint32_t now) {
    if (now - app.lastClockSecond < 1000) return false;
    app.lastClockSecond = now;
    if (++app.tickSecond >= 20) {
        app.tickSecond = 0;
        if (++app.minute >= 60) {
            app.minute = 0;
            if (++app.hour > 23) app.hour = 0;
        }
    }
    return true;
}

void KeepAlive(CAppState& app, std::int64_t wallSecond) {
    const auto& connection = Connections::CurrentConnection();
    const bool connected = LoginState().inWorld || (connection && connection->GameMode());
    if (!connected) {
        app.lastKeepAlive = wallSecond;
        return;
    }
    if (wallSecond - app.lastKeepAlive > kKeepAliveSeconds) {
        app.lastKeepAlive = wallSecond;
        Sends().SendKeepAlive();
    }
}

// Which "chardata.mul" to use: the per-character copy when the names are set, else the one
// in the settings folder.
std::string CharDataPath(bool perCharacter) {
    return perCharacter ? PerCharacterPath("chardata.mul") : SettingsPath("chardata.mul");
}

// The options window reads and sets the current character's hues and saves them.
CharacterDataLink CharacterDataLinkOf() {
    return {
        .hue = [](CharacterHue which) -> std::int32_t {
            return which == CharacterHue::Speech ? CApp::state().speechHue : CApp::state().emoteHue;
        },
        .setHue =
            [](CharacterHue which, std::uint16_t hue) {
                CAppState& app = CApp::state();
                const auto slot = static_cast<std::size_t>(std::clamp(LoginState().characterSlot, 0, 4));
                if (which == CharacterHue::Speech)
                    app.speechHue = app.charSpeechHues[slot] = hue;
                else
                    app.emoteHue = app.charEmoteHues[slot] = hue;
            },
        .save = [] { CApp::SaveCharData(); },
    };
}

}  // namespace

CAppState& CApp::state() {
    static CAppState app;
    return app;
}

void CApp::ResetTickTimes(std::uint32_t now) {
    CAppState& app = state();
    app.lastFastStep = app.lastClockSecond = app.lastWorldStep = now;
    SpeechBudgetState().lastDecayTick = now;
    app.lastKeepAlive = plat::wallSeconds();
}

void CApp::startup() {
    QZReport::message("CApp::startup: begin.\n");
    CAppState& app = state();
    if (app.started) return;
    std::set_new_handler(OutOfMemory);
    app = CAppState{};
    ResetPlayerSettings();
    SetDefaultCharData(app);
    UnlockCursorTimer();  // a fresh client starts with the cursor timer free
    LinkCharacterData(CharacterDataLinkOf());

    const plat::InstallConfig install = plat::loadInstallConfig();
    if (!install.installPath || install.installPath->empty()) {
        plat::messageBox(
            "Velmor Online does not appear to be installed correctly on your system.\n\nPlease re-install QZ "
            "by "
            "running the setup.exe program located on your QZ CD-ROM",
            "ERROR", plat::BoxButtons::Ok, plat::BoxIcon::Error);
        return;
    }
    app.installPath = *install.installPath;
    if (app.installPath.back() != '/') app.installPath += '/';
    if (install.cdPath) Config().cdromDataPath = *install.cdPath;

    Config().nextLoginKey = 0;
    LoginState().characterSlot = 0;
    readConfig("qz.cfg", true);
    readConfig(Config().loginServerFile.empty() ? "login.cfg" : Config().loginServerFile, false);

    LoadCharData();
    LoadSpeechKeywords();

    ResetFightingStyle();
    ClearLoginServerTables();
    SpeechCostCounter = 0;
    ResetTickTimes(plat::tickMs());

    // Bit i when "map<i>.mul" exists; number 1 is never tested: it follows bit 0.
    app.mapFilesMask = 0;
    for (std::uint32_t i = 0; i < 16; ++i) {
        if (i == 1) {
            if (app.mapFilesMask != 0) app.mapFilesMask += 2;
            continue;
        }
        std::error_code error;
        if (std::filesystem::exists(get_HDpath("map" + std::to_string(i) + ".mul"), error))
            app.mapFilesMask |= 1u << i;
    }
    LoginState().mapFilesPresent = static_cast<std::uint16_t>(app.mapFilesMask);
    // The drawn frame redraws the speech line through this, and the display makes its
    // drawing surface through the gump manager.
    GraphicManagerHooks().redrawInputWindow = RedrawInputWindow;
    GraphicManagerHooks().createDrawDC = [](std::int32_t width, std::int32_t height) {
        Gumps().CreateDrawDC(width, height);
    };
    InstallGumpPass();
    app.started = true;
}

void CApp::shutdown() {
    QZReport::message("CApp::shutdown: begin.\n");
    CAppState& app = state();
    if (app.started) {
        ClearLoginServerTables();
        LoginState().loginServers.clear();
        LoginState().backupLoginServers.clear();
        app.started = false;
    }
    std::set_new_handler(nullptr);
    GraphicManagerHooks().redrawInputWindow = nullptr;
    GraphicManagerHooks().createDrawDC = nullptr;
    GraphicManagerHooks().drawAllGumps = nullptr;
    GraphicManagerHooks().createMapGump = nullptr;
    TheMapGumpHooks() = MapGumpHooks{};
    GraphicManagerHooks().drawCursor = nullptr;
    GraphicManagerHooks().restoreCursorBackground = nullptr;
    EntryTargeting() = EntryTargetHooks{};
    // Lines still queued at exit go unsent.
    DropSpeechQueue();
    SpeechOutHooks() = SpeechHooks{};
    UiSpeech() = UiSpeechHooks{};
    GetShardSwitchHooks().sendSpeech = nullptr;
    ResetMessengerHistory();
    LinkCharacterData({});
    app = CAppState{};
    ResetPlayerSettings();
    SetDefaultCharData(app);
    UnlockCursorTimer();
}

namespace {

bool AnyConnectionOpen() {
    for (const auto& record : Connections::List())
        if (record->connection && record->connection->IsOpen()) return true;
    const auto& current = Connections::CurrentConnection();
    const auto& staff = GMSLink::Connection();
    return (current && current->IsOpen()) || (staff && staff->IsOpen());
}

// The frame gate: whether this world step draws. When in doubt it draws: in the world (which
// moves on its own), while any connection is open (packets change what gumps show), while a
// gump animates, and for a while after any notice or any change of the gumps' looks.
bool FrameWanted(CAppState& app, std::uint32_t now) {
    if (!app.skipUnchangedFrames) return true;
    bool changed = GraphicManager::TakeRedrawRequest();
    const std::uint64_t print = CGumpManager::LooksPrint();
    if (print != app.looksPrint) changed = true;
    app.looksPrint = print;
    if (LoginState().inWorld || GraphicManager::DeathFadeStep() != 0 || AnyConnectionOpen() ||
        CGumpManager::FrameMustDraw())
        changed = true;
    if (changed) app.lastLooksChange = now;
    if (now - app.lastLooksChange < kRedrawSettleMs) return true;
    ++app.skippedFrames;
    return false;
}

}  // namespace

void CApp::Update(bool skipDrawing) {
    CAppState& app = state();
    const std::uint32_t now = plat::tickMs();
    const std::int64_t wallSecond = plat::wallSeconds();

    if (now - app.lastFastStep > kFastStepMs) {
        app.lastFastStep = now;
        const bool clockAdvanced = AdvanceGameClock(app, now);
        Mouse().Update();
        Gumps().Update();
        if (clockAdvanced) Objects().ExpireSavedBarks();
    }

    if (now - app.lastWorldStep >= kWorldStepMs) {
        app.lastWorldStep = now;
        DecaySpeechBudget(now);
        Walking().WalkPathStep();
        MusicManager::Update();
        SoundManager::Update();
        Walking().UpdateWalking();
        Objects().UpdateMovement();
        Weather().Update();
        Macros().UpdateMacro();
        if (app.mapCountdown > 0) --app.mapCountdown;
        if (!skipDrawing && FrameWanted(app, now)) GraphicManager::DrawFrame();
        KeepAlive(app, wallSecond);
        if (!Gumps().DesktopRestored()) Gumps().UpdateRestoreQueue();
    }
}

void CApp::LoadPlayerFile() {
    // The player object belongs to the object model, which creates it when it exists.
}

std::string CApp::get_HDpath(const std::string& name) {
    const std::string& hd = FileManager::getHDPath();
    if (hd.empty()) return "./" + name;
    if (hd.back() == '/' || hd.back() == '\\') return hd + name;
    return hd + "/" + name;
}

std::string CApp::get_CDpath(const std::string& name) {
    const std::string& cd = FileManager::getCDPath();
    if (cd.empty())
        QZReport::fatal(
            "CApp::get_CDpath: currently no code support for this hardware version of the client.\n");
    if (cd.back() == '/') return cd + name;
    return cd + "/" + name;
}

void CApp::LoadCharData() {
    CAppState& app = state();
    SetDefaultCharData(app);
    std::optional<std::string> bytes;
    if (HaveCharacterNames()) bytes = ReadSettingsFile(CharDataPath(true));
    if (!bytes) bytes = ReadSettingsFile(CharDataPath(false));
    if (!bytes) {
        QZReport::print("CApp::LoadCharData: cannot open file '%s'.\n", "chardata.mul");
        return;
    }
    // Five speech hues, then five emote hues; a short file keeps the defaults it lacks.
    velmor::ByteReader reader(bytes->data(), bytes->size());
    std::array<std::uint16_t, 10> hues{};
    std::size_t read = 0;
    for (; read < hues.size(); ++read) {
        auto hue = reader.readU16LE();
        if (!hue) break;
        hues[read] = *hue;
    }
    if (read < hues.size())
        QZReport::warning("CApp::LoadCharData: '%s' holds %zu of 10 hues; the rest keep their defaults.\n",
                          "chardata.mul", read);
    for (std::size_t i = 0; i < read; ++i)
        (i < 5 ? app.charSpeechHues[i] : app.charEmoteHues[i - 5]) = hues[i];
    const int slot = std::clamp(LoginState().characterSlot, 0, 4);
    app.speechHue = app.charSpeechHues[slot];
    app.emoteHue = app.charEmoteHues[slot];
}

void CApp::SaveCharData() {
    const CAppState& app = state();
    velmor::ByteWriter writer;
    for (std::uint16_t hue : app.charSpeechHues) writer.u16le(hue);
    for (std::uint16_t hue : app.charEmoteHues) writer.u16le(hue);
    const std::string bytes(reinterpret_cast<const char*>(writer.data().data()), writer.data().size());
    if (HaveCharacterNames()) {
        const std::string path = CharDataPath(true);
        if (MakeParentFolders(path) && WriteSettingsFile(path, bytes) != WriteOutcome::Failed) return;
    }
    if (WriteSettingsFile(CharDataPath(false), bytes) == WriteOutcome::Failed)
        QZReport::warning("CApp::SaveCharData: cannot open file '%s' with mode '%s'.\n", "chardata.mul",
                          "wb");
}

void EnterTargetingMode() {
    CApp::state().targeting = true;
    Mouse().SetCursorKind(CursorKind::Target);
}

void LeaveTargetingMode() {
    CApp::state().targeting = false;
    CApp::state().targetCommandPending = false;
    CStatusGump::TargetCursorEnded();
    Mouse().SetCursorKind(CursorKind::Pointer);
    MultiPreview().Cancel();
}

void SendTargetedCommand(const char* word, int kind, std::int32_t value) {
    CAppState& app = CApp::state();
    app.targetCommandWord = word ? word : "";
    app.targetCommandKind = kind;
    app.targetCommandValue = value;
    if (kind == 0) {
        app.targetCommandPending = true;
        CompleteTargetedCommand({});
    } else if (kind == 1 || kind == 2) {
        Mouse().SetCursorForTarget(TargetKind::TargetedCommand);
        app.targetCommandPending = true;
        EnterTargetingMode();
    }
}

bool TargetedCommandPending() {
    return CApp::state().targetCommandPending;
}

void CompleteTargetedCommand(const TargetChoice& target) {
    CAppState& app = CApp::state();
    if (!app.targetCommandPending) return;
    const std::string& word = app.targetCommandWord;
    const std::int32_t value = app.targetCommandValue;
    char text[300] = {};
    bool send = false;
    std::uint8_t type = value ? 0x2F : 0x27;
    switch (app.targetCommandKind) {
        case 0:
            if (value)
                std::snprintf(text, sizeof text, "%d", value);
            else
                std::snprintf(text, sizeof text, "%s", word.c_str());
            send = true;
            break;
        case 1:
            if (!target.location) break;
            if (value)
                std::snprintf(text, sizeof text, "%d %d %d %d", value, target.x, target.y, target.z);
            else
                std::snprintf(text, sizeof text, "%s %d %d %d", word.c_str(), target.x, target.y, target.z);
            send = true;
            break;
        case 2: {
            if (!target.object || !target.mobile) break;
            const auto serial = static_cast<std::int32_t>(target.serial);
            if (value)
                std::snprintf(text, sizeof text, "%d %d", value, serial);
            else
                std::snprintf(text, sizeof text, "%s %d", word.c_str(), serial);
            send = true;
            break;
        }
        default:
            break;
    }
    if (send) SendTextCommand(type, text);
    LeaveTargetingMode();
}

void RequestWarMode(int mode) {
    CAppState& app = CApp::state();
    if (Objects().PlayerIsGhost()) Sends().SendDeathStatus();
    if (mode == -1) mode = PlayerAtWar() ? 0 : 1;
    app.pendingWarMode = mode;
    const FightingStyle& style = TheFightingStyle();
    Sends().SendWarMode(static_cast<std::uint8_t>(mode), {style.style, style.value1, style.value2});
    Objects().FreeObjLinkList();
    Gumps().ClearMarkedItem();
}

bool PlayerAtWar() {
    return Objects().PlayerWarFlag().value_or(CApp::state().playerWarFlag);
}

void SetWarMode(bool war) {
    CAppState& app = CApp::state();
    if (app.pendingWarMode == static_cast<int>(war)) app.pendingWarMode = -1;
    app.playerWarFlag = war;
    Objects().ApplyPlayerWarFlag(war);
    Gumps().RedrawWarModeGumps();
}

void SendTextCommand(std::uint8_t type, const char* text) {
    Sends().SendTextCommand(type, text);
}

void HandleTypedKey(int code) {
    // The walk keys -1..-8 map to directions.
    static constexpr int kWalkDirection[8] = {7, 0, 1, 6, 2, 5, 4, 3};
    if (code <= -1 && code >= -8) {
        Walking().WalkFromKey(kWalkDirection[-code - 1]);
        return;
    }
    if (code == 27) {
        if (InputLine().PromptPending()) {
            InputLine().SendPromptResponse(0, "");
            return;
        }
        if (CApp::state().targeting) {
            SendTargetCancelPacket();
            return;
        }
        code = 9;
    }
    if (Gumps().HasFocusGump()) {
        Gumps().FocusGumpHandleKey(static_cast<std::uint32_t>(code));
        return;
    }
    if (code == 9) return;
    InputLine().OnChar(static_cast<std::uint32_t>(code));
}

void InstallGumpPass() {
    // The gumps are drawn over the world, and the frame presented, by the gump manager; the
    // cursor goes into the presented frame unless the system shows it as a colour cursor.
    GraphicManagerHooks().drawAllGumps = [](const ClipRect& r) { CGumpManager::DrawAllGumps(r, true); };
    GraphicManagerHooks().drawCursor = MouseManager::DrawCursor;
    // The world view is made hidden before the main menu; a world click with a target cursor up
    // goes to the routine the target request installed.
    GraphicManagerHooks().createMapGump = CreateWorldViewGump;
    TheMapGumpHooks().targetUp = [] { return InstalledTargetResponse() != nullptr; };
    TheMapGumpHooks().targetPick = [](CDrawItem* pick) {
        if (TargetResponse routine = InstalledTargetResponse()) routine(pick);
    };
    TheMapGumpHooks().targetCancel = SendTargetCancelPacket;
    TheMapGumpHooks().modifiers = [] { return MainWindow().modifiers; };
    TheMapGumpHooks().leaveTarget = [] {
        LeaveTargetingMode();
        PendingTarget().cursorFlags = 0;
        MouseManager::SetCursorForTarget(0);
    };
    GraphicManagerHooks().restoreCursorBackground = MouseManager::RestoreCursorBackground;
    // Pasted characters go the way typed ones do; emotes take the application's style.
    CInputWindow::Hooks().typedKey = [](std::int32_t code) { HandleTypedKey(code); };
    CInputWindow::Hooks().emoteHue = [] { return CApp::state().emoteHue; };
    CInputWindow::Hooks().emoteFont = [] { return CApp::state().emoteFont; };
    // The typed line and macros speak through the speech budget, in the character's style.
    SpeechOutHooks().style = [] {
        const CAppState& app = CApp::state();
        return SpeechStyle{app.speechHue, app.speechFont, app.emoteHue, app.emoteFont};
    };
    InstallSpeechEntryPoints();
    // The shard switch's teleport line goes at once, outside the budget.
    GetShardSwitchHooks().sendSpeech = [](const std::string& text) { SendAsciiSpeech(text, 0); };
    CGumpManager::Hooks().redrawInputLine = [] {
        InputLine().Redraw(CApp::state().speechHue, CApp::state().speechFont);
    };
    // An entry that picks a mobile raises the target cursor with its own response routine.
    EntryTargeting().targeting = [] { return CApp::state().targeting; };
    EntryTargeting().start = [](TargetResponse pick) {
        InstallTargetResponse(pick);
        EnterTargetingMode();
    };
    EntryTargeting().end = LeaveTargetingMode;
}

void RedrawInputWindow() {
    if (!Config().frameCounter) return;
    InputLine().Redraw(CApp::state().speechHue, CApp::state().speechFont);
}
