// Saving the desktop.
#include "shared/base/ui/DesktopSave.h"

#include <algorithm>
#include <memory>

#include "platform/Clock.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/net/CGMSSock.h"
#include "shared/base/net/ChatPackets.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/WorldActionPackets.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/DisplayWindow.h"
#include "shared/base/resources/ConfigOptions.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/resources/LoginState.h"
#include "shared/base/resources/SettingsFile.h"
#include "shared/base/resources/SkillData.h"
#include "shared/base/resources/config.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpFactory.h"
#include "shared/base/ui/MacroManager.h"

namespace {

// Without a current connection the first record in the list decides. The result 0 means that no
// player is known, and callers test for it before they compare serials or send requests.
std::uint32_t PlayerSerial() {
    const std::shared_ptr<CClientSock>& main = Connections::CurrentConnection();
    for (const std::unique_ptr<ShardConnection>& record : Connections::List())
        if (record && (!main || record->connection == main)) return record->playerSerial;
    return 0;
}

// A packet that could not be built, or one with no connection to carry it, is dropped silently, so
// callers need no checks of their own.
void SendToShard(velmor::Result<Packet> packet) {
    const std::shared_ptr<CClientSock>& main = Connections::CurrentConnection();
    if (main && packet.ok()) main->Send(packet.value());
}

// Without the hook the answer is 0, which the collecting code treats as a window that shows no
// object.
std::uint32_t Shown(const CGump& gump) {
    return DesktopHooks().shownObject ? DesktopHooks().shownObject(gump) : 0;
}

// Fills only the fields common to most windows. Callers add size, serial, page or value, and set
// minimised back to 0 for types that do not store it.
DesktopRecord At(DesktopType type, const CGump& gump) {
    DesktopRecord rec;
    rec.type = type;
    rec.x = gump.m_x;
    rec.y = gump.m_y;
    rec.minimised = gump.m_minimized ? 1 : 0;
    return rec;
}

}  // namespace

// The character's own folder goes first, whatever the slot. Otherwise slots 0 to 4 map to the
// endings qz1 to qz5, so slot 3 gives desktop.qz4. Any other slot has no path, and SaveDesktopFile
// then gives up.
std::optional<std::string> DesktopSavePath() {
    if (PerCharacterFolder()) return PerCharacterPath("desktop.qzs");
    const int slot = LoginState().characterSlot;
    if (slot < 0 || slot > 4) return std::nullopt;
    return SettingsPath("desktop.qz" + std::to_string(slot + 1));
}

// One record shared by saving and restoring: RestoreDesktopFile stores the file's chat record
// here, and CollectDesktop updates it from an open chat window. An x of -1 marks a place not yet
// set.
DesktopRecord& SavedChatPlace() {
    static DesktopRecord place = [] {
        DesktopRecord rec;
        rec.type = DesktopType::Chat;
        rec.x = -1;
        return rec;
    }();
    return place;
}

DesktopMessengerHooks& MessengerDesktopHooks() {
    static DesktopMessengerHooks hooks;
    return hooks;
}

// Keeps one place for each of the three window types, with x = -1 until one is set. A type other
// than GMChat or Messages gets the browser's place, so callers should pass just these three.
DesktopRecord& SavedMessengerPlace(DesktopType type) {
    auto never = [](DesktopType of) {
        DesktopRecord rec;
        rec.type = of;
        rec.x = -1;
        return rec;
    };
    static DesktopRecord browser = never(DesktopType::Browser), messages = never(DesktopType::Messages),
                         gmChat = never(DesktopType::GMChat);
    if (type == DesktopType::GMChat) return gmChat;
    return type == DesktopType::Messages ? messages : browser;
}

namespace {

// The GM chat window's, the browser's and the messages window's records: the open window's
// place, else the one saved last; nothing for a window never saved nor open.
void CollectMessengerWindows(DesktopFile& file) {
    const DesktopMessengerHooks& hooks = MessengerDesktopHooks();
    for (const DesktopType type : {DesktopType::GMChat, DesktopType::Browser, DesktopType::Messages}) {
        const std::function<CGump*()>& find = type == DesktopType::GMChat    ? hooks.gmChat
                                              : type == DesktopType::Browser ? hooks.browser
                                                                             : hooks.messages;
        DesktopRecord& saved = SavedMessengerPlace(type);
        // A hook that was not set counts as a closed window, so the place saved last is still
        // written.
        const CGump* open = find ? find() : nullptr;
        if (open != nullptr) {
            // A minimised window keeps its open place for the restore.
            saved.x = open->m_minimized ? open->m_keptX : open->m_x;
            saved.y = open->m_minimized ? open->m_keptY : open->m_y;
            saved.width = open->m_width;
            saved.height = open->m_height;
            saved.minimised = open->m_minimized ? 1 : 0;
        }
        // The flag is renewed on each save, also for a closed window. Its old place is then
        // written with open = 0, and restoring keeps the place without opening the window.
        saved.open = open != nullptr ? 1 : 0;
        if (saved.x != -1) file.records.push_back(saved);
    }
}

// Containers and spellbooks by depth below the player: a parent is written, and so reopened,
// before the windows inside it, and the pass goes a level deeper only while the level above
// had a container window.
void CollectContainers(DesktopFile& file) {
    const DesktopWorldHooks& hooks = DesktopHooks();
    if (!hooks.depthInPlayer) return;
    // A depth past the number of open windows can hold none.
    std::int32_t windows = 0;
    for (CGump* gump = CGumpManager::firstGump; gump; gump = gump->m_next) ++windows;
    // With a backpack at depth 1 and a pouch inside it at depth 2, the first pass writes the
    // backpack and the second the pouch. The restore queue keeps this order, so the pouch is asked
    // for after the backpack.
    for (std::int32_t depth = 1; depth <= windows; ++depth) {
        bool container = false;
        for (CGump* gump = CGumpManager::firstGump; gump; gump = gump->m_next) {
            // A gump that answers to both tests is written as a spellbook, because this flag
            // chooses the record type.
            const bool book = gump->IsSpellbookGump();
            if (!gump->IsContainerGump() && !book) continue;
            const std::uint32_t serial = Shown(*gump);
            if (serial == 0 || hooks.depthInPlayer(serial) != depth) continue;
            DesktopRecord rec = At(book ? DesktopType::Spellbook : DesktopType::Container, *gump);
            rec.serial = serial;
            // The record keeps the page in a byte: a book past page 255 reopens at its last
            // spread that fits.
            if (book && hooks.bookPage) rec.page = static_cast<std::uint8_t>(std::clamp(hooks.bookPage(*gump), 0, 255));
            // A spellbook does not count here: a level that holds nothing but books ends the walk.
            container = container || !book;
            file.records.push_back(rec);
        }
        if (!container) break;
    }
}

}  // namespace

// Builds the whole file in memory from the live windows and the remembered places. The gump list
// gives the first records, then come chat, messenger windows, main window, containers and the help
// text. Besides reading, it updates the remembered chat and messenger places.
DesktopFile CollectDesktop() {
    DesktopFile file;
    file.player = PlayerSerial();
    bool chatOpen = false;
    for (CGump* gump = CGumpManager::firstGump; gump; gump = gump->m_next) {
        // The chain gives a gump at most one record, by the first test it passes. Paperdolls and
        // status windows of other characters match here but are left out, since restoring can ask
        // only for the player's own.
        if (gump->IsPaperdollGump()) {
            if (file.player != 0 && Shown(*gump) == file.player)
                file.records.push_back(At(DesktopType::Paperdoll, *gump));
        } else if (gump->IsStatusGump()) {
            // Its minimised flag is the bar form.
            if (file.player != 0 && Shown(*gump) == file.player)
                file.records.push_back(At(DesktopType::Status, *gump));
        } else if (gump->IsTextGump()) {
            DesktopRecord rec = At(DesktopType::Text, *gump);
            rec.width = gump->m_width;
            rec.height = gump->m_height;
            file.records.push_back(rec);
        } else if (gump->IsSkillGump()) {
            DesktopRecord rec = At(DesktopType::Skills, *gump);
            rec.width = gump->m_width;
            rec.height = gump->m_height;
            file.records.push_back(rec);
        } else if (gump->IsOptionsGump()) {
            file.records.push_back(At(DesktopType::ClientCfg, *gump));
        } else if (gump->IsFightingGump()) {
            file.records.push_back(At(DesktopType::Fighting, *gump));
        } else if (gump->IsSpellIconGump() && GumpFactoryTable().spellOfIcon) {
            DesktopRecord rec = At(DesktopType::SpellIcon, *gump);
            // The spell icon record has no minimised field, so the value set by At is cleared to
            // keep unused fields at 0.
            rec.minimised = 0;
            rec.value = static_cast<std::uint8_t>(GumpFactoryTable().spellOfIcon(*gump));
            file.records.push_back(rec);
        } else if (gump->IsChatGump() && !chatOpen) {
            // Not written here: its place is kept and written with the chat record below; a
            // minimised window keeps the place it opens at.
            DesktopRecord& chat = SavedChatPlace();
            // The shared record is changed in place, so the position outlives the chat window and
            // goes into later saves after it is closed. Just the first chat window in the list is
            // used.
            chat.x = gump->m_minimized ? gump->m_keptX : gump->m_x;
            chat.y = gump->m_minimized ? gump->m_keptY : gump->m_y;
            chat.width = gump->m_width;
            chat.height = gump->m_height;
            chat.minimised = gump->m_minimized ? 1 : 0;
            chatOpen = true;
        } else if (gump->IsRadarGump()) {
            DesktopRecord rec = At(DesktopType::Radar, *gump);
            rec.minimised = 0;
            // RestoreDesktopFile reverses this: value 1 opens gump 5010 and any other value 5011.
            rec.value = gump->m_artId == 5010 ? 1 : 0;
            file.records.push_back(rec);
        }
    }
    // This is a copy, so the open flag goes into the file without changing the remembered place.
    // The record is written even when chat has no place yet, with x still -1.
    DesktopRecord chat = SavedChatPlace();
    chat.open = chatOpen ? 1 : 0;
    file.records.push_back(chat);
    CollectMessengerWindows(file);
    const DisplayWindowState& display = DisplayWindow();
    DesktopRecord window;
    window.type = DesktopType::Window;
    window.viewX = display.viewX;
    window.viewY = display.viewY;
    // Without a window the position stays (0, 0), while the sizes below still come from the
    // display state.
    if (display.window) {
        const plat::Point where = display.window->position();
        window.x = where.x;
        window.y = where.y;
    }
    window.width = display.clientWidth;
    window.height = display.clientHeight;
    file.records.push_back(window);
    CollectContainers(file);
    DesktopRecord help;
    help.type = DesktopType::HelpText;
    help.x = -1;
    file.records.push_back(help);
    return file;
}

bool SaveDesktopFile() {
    // Player serial, open windows and container depths are taken from the running game, so outside
    // it the old file is left alone.
    if (!GetLoginLink().inGame) return false;
    // Macros and options are saved before the path is known, so they are kept even when the
    // character has no desktop path and the function returns false.
    TheMacros().SaveMacros();
    SaveConfigOptions();
    const std::optional<std::string> path = DesktopSavePath();
    if (!path) return false;
    if (!MakeParentFolders(*path)) {
        QZReport::error(
            "CGumpManager::SaveDesktop: cannot make the folder of '%s'; the desktop is not saved.\n",
            path->c_str());
        return false;
    }
    // The character's folder exists now, so the groups go into the character's own file.
    SaveSkillGroups();
    const std::vector<std::uint8_t> bytes = WriteDesktopFile(CollectDesktop());
    // Only a replaced file counts as success; any other outcome is logged below and gives false.
    const bool written = WriteSettingsFile(*path, {reinterpret_cast<const char*>(bytes.data()),
                                                   bytes.size()}) == WriteOutcome::Replaced;
    // The hook runs whether or not the desktop could be written, but not after the early returns
    // above.
    if (DesktopHooks().afterSave) DesktopHooks().afterSave();
    if (written) return true;
    QZReport::error("CGumpManager::SaveDesktop: cannot write '%s'; the old desktop is kept.\n",
                    path->c_str());
    return false;
}

// Holds the links from this code to the game world. Each may be unset, so every use tests the hook
// before calling it, and new uses must do the same.
DesktopWorldHooks& DesktopHooks() {
    static DesktopWorldHooks hooks;
    return hooks;
}

// The single restore state, filled by RestoreDesktopFile, advanced by UpdateDesktopRestoreQueue
// and used up by the two placing functions at the end.
DesktopRestore& TheDesktopRestore() {
    static DesktopRestore restore;
    return restore;
}

namespace {

struct ChosenDesktop {
    std::vector<std::uint8_t> bytes;
    bool defaultDesktop = false;
};

// Tries the character's own file, then the slot's file, then the default desktop. Only a file that
// cannot be read leads on to the next: once bytes are chosen, a bad header or a wrong player makes
// RestoreDesktopFile give up without trying another.
std::optional<ChosenDesktop> ChooseDesktopFile() {
    auto read = [](const std::string& path) -> std::optional<std::vector<std::uint8_t>> {
        const std::optional<std::string> text = ReadSettingsFile(path);
        if (!text) return std::nullopt;
        return std::vector<std::uint8_t>(text->begin(), text->end());
    };
    if (PerCharacterFolder())
        if (auto bytes = read(PerCharacterPath("desktop.qzs")))
            return ChosenDesktop{std::move(*bytes), false};
    const int slot = LoginState().characterSlot;
    if (slot >= 0 && slot <= 4)
        if (auto bytes = read(SettingsPath("desktop.qz" + std::to_string(slot + 1))))
            return ChosenDesktop{std::move(*bytes), false};
    std::vector<std::uint8_t> bytes;
    if (FileManager::load("desktop.nwb", bytes) <= 0) return std::nullopt;
    return ChosenDesktop{std::move(bytes), true};
}

// The game view's offset: none in full screen; else the saved one, kept inside the window.
void RestoreViewOffset(const DesktopRecord& rec) {
    DisplayWindowState& display = DisplayWindow();
    const bool full = Config().fullScreen;
    // The inner max keeps the upper limit at 0 when the client area has no size. In a client area
    // 800 wide, a saved offset of 900 becomes 799.
    display.viewX = full ? 0 : std::clamp(rec.viewX, 0, std::max(display.clientWidth - 1, 0));
    display.viewY = full ? 0 : std::clamp(rec.viewY, 0, std::max(display.clientHeight - 1, 0));
}

void PlaceOpened(CGump* gump, const DesktopRecord& rec) {
    if (!gump) return;
    // The place is set before Minimize, so the window is minimised from its saved position. One
    // that is already minimised is just moved.
    gump->m_x = rec.x;
    gump->m_y = rec.y;
    if (rec.minimised && !gump->m_minimized) gump->Minimize();
}

}  // namespace

// The result tells whether the main window was saved maximised, not whether the restore worked: a
// missing, broken or foreign file gives false as well.
bool RestoreDesktopFile() {
    LoadSkillGroups();
    LoadSkillNames();
    std::optional<ChosenDesktop> chosen = ChooseDesktopFile();
    if (!chosen) return false;
    if (chosen->defaultDesktop) Config().newbieDesktop = true;
    const velmor::Result<DesktopFile> file = ReadDesktopFile(chosen->bytes);
    if (!file.ok()) {
        QZReport::warning("CGumpManager::LoadDesktop: %s; the default desktop stays\n",
                          file.error().message.c_str());
        return false;
    }
    // The default desktop is accepted whatever player its header names; a saved one must belong to
    // the current player.
    if (file.value().player != PlayerSerial() && !chosen->defaultDesktop) {
        QZReport::warning("CGumpManager::LoadDesktop: the desktop of another character is ignored\n");
        return false;
    }
    const DesktopWorldHooks& hooks = DesktopHooks();
    // This comes before the records are walked, because the main window case and RestoreViewOffset
    // read Config().fullScreen.
    if (chosen->defaultDesktop && Config().fullScreen && hooks.leaveFullScreen) hooks.leaveFullScreen();
    const bool ghost = hooks.playerIsGhost && hooks.playerIsGhost();
    const std::uint32_t backpack = hooks.backpack ? hooks.backpack() : 0;
    const std::uint32_t player = PlayerSerial();
    std::vector<CGump*> restored;
    bool maximised = false;
    // Windows the client can make itself are opened and placed here and collected in `restored`.
    // Those that need a server answer are only asked for, or left to the restore queue, and are
    // placed when they open, through PlaceRestoredWindow or PlaceRestoredGump.
    for (const DesktopRecord& rec : file.value().records) {
        CGump* gump = nullptr;
        switch (rec.type) {
            case DesktopType::Text:
                gump = CGumpManager::OpenGump(nullptr, 7, nullptr, false, false);
                if (!gump)
                    QZReport::warning(
                        "CGumpManager::LoadDesktop, case 'DSK_TEXT': Prevented client crash by testing for "
                        "return "
                        "value from 'CGumpManager::OpenGump(NULL,7,NULL,FALSE);'. It is NULL!\n");
                // The size is set before PlaceOpened, which may minimise the window.
                if (gump) gump->Resize(rec.width, rec.height, 0);
                break;
            case DesktopType::ClientCfg:
                gump = CGumpManager::OpenGump(nullptr, 5000, nullptr, false, false);
                if (!gump)
                    QZReport::warning(
                        "CGumpManager::LoadDesktop, case 'DSK_CLIENTCFG': Prevented client crash by testing "
                        "for "
                        "return value from 'CGumpManager::OpenGump(NULL,5000,NULL,FALSE);'. It is NULL!\n");
                break;
            case DesktopType::Paperdoll:
                // The server's paperdoll answer opens it; its place waits in the table.
                if (!ghost && player != 0) SendToShard(BuildDoubleClickPacket(player | 0x80000000u));
                break;
            case DesktopType::Status:
                // The form is passed when the window is made, and the status request goes out even
                // if there is no hook to open the window.
                if (hooks.openPlayerStatus) gump = hooks.openPlayerStatus(rec.minimised == 1);
                if (player != 0) SendToShard(BuildStatusRequestPacket(StatusRequestType::Status, player));
                break;
            case DesktopType::Skills:
                if (player != 0) SendToShard(BuildStatusRequestPacket(StatusRequestType::Skills, player));
                if (hooks.requestSkillWindow) hooks.requestSkillWindow();
                break;
            case DesktopType::Chat: {
                // The place is kept even if chat stays closed, so the next save can write it
                // again.
                SavedChatPlace() = rec;
                bool chatShown = false;
                for (CGump* open = CGumpManager::firstGump; open; open = open->m_next)
                    chatShown = chatShown || open->IsChatGump();
                // Chat is asked for only if it was open at the save and no chat window exists yet,
                // which avoids a second one.
                if (rec.open && !chatShown) SendToShard(BuildOpenChatPacket(u""));
                break;
            }
            case DesktopType::GMChat:
                // It reopens when the staff chat asks for a GM chat.
                SavedMessengerPlace(rec.type) = rec;
                break;
            case DesktopType::Browser:
            case DesktopType::Messages: {
                // Stored before the tests below, so CollectMessengerWindows can write the place
                // again even when the window is not opened now.
                SavedMessengerPlace(rec.type) = rec;
                const DesktopMessengerHooks& messenger = MessengerDesktopHooks();
                const bool browser = rec.type == DesktopType::Browser;
                const std::function<CGump*()>& find = browser ? messenger.browser : messenger.messages;
                const std::function<void()>& open = browser ? messenger.openBrowser : messenger.openMessages;
                const auto& staff = GMSLink::Connection();
                // Opening needs the saved open flag, a hook to open with, no such window already
                // there and an open staff connection.
                if (rec.open && open && !(find && find() != nullptr) && staff && staff->IsOpen()) open();
                break;
            }
            case DesktopType::Radar:
                gump = CGumpManager::OpenGump(nullptr, rec.value == 1 ? 5010 : 5011, nullptr, false, false);
                break;
            case DesktopType::Fighting:
                // Minimised, it is made at (0, 0) and its picture put at the saved place; it
                // becomes the one fighting-style window.
                if (GumpFactoryTable().fighting) {
                    const bool minimised = rec.minimised == 1;
                    std::unique_ptr<CGump> made =
                        GumpFactoryTable().fighting(minimised ? 0 : rec.x, minimised ? 0 : rec.y);
                    CGump* fighting = made.release();
                    fighting->AddTo(nullptr);
                    if (minimised) {
                        fighting->Minimize();
                        fighting->m_x = rec.x;
                        fighting->m_y = rec.y;
                    }
                    // `gump` stays null in this case, so the shared placing after the switch is
                    // skipped; the window has to be added here to be held on the screen at the
                    // end.
                    restored.push_back(fighting);
                }
                break;
            case DesktopType::SpellIcon:
                if (GumpFactoryTable().spellIcon) {
                    gump = GumpFactoryTable().spellIcon(rec.x, rec.y, rec.value).release();
                    if (gump) gump->AddTo(nullptr);
                }
                break;
            case DesktopType::WindowOld:
            case DesktopType::Window:
                // Only the newer window type stores this flag. If a file holds several window
                // records, the last one decides the result.
                maximised = rec.type == DesktopType::Window && rec.maximised == 1;
                if (!Config().fullScreen && hooks.placeMainWindow) hooks.placeMainWindow(rec);
                // Comes after the main window is placed, because the offset is limited by the
                // current client size.
                RestoreViewOffset(rec);
                break;
            default:
                break;
        }
        // The status window's minimised flag is its form, given when it was made.
        if (gump && rec.type == DesktopType::Status) {
            gump->m_x = rec.x;
            gump->m_y = rec.y;
            restored.push_back(gump);
        } else if (gump) {
            PlaceOpened(gump, rec);
            restored.push_back(gump);
        }
    }
    // Load receives all the records and picks out the types it needs. Its time must come from the
    // same clock as in UpdateDesktopRestoreQueue, since the two are subtracted.
    TheDesktopRestore().Load(file.value().records, chosen->defaultDesktop, backpack, ghost,
                             plat::wallSeconds());
    // Held on the screen only now: the main window's record comes after the windows'.
    for (CGump* gump : restored)
        ClampPlace(gump->m_x, gump->m_y, gump->m_width, gump->m_height, CGumpManager::WindowWidth(),
                   CGumpManager::WindowHeight());
    return maximised;
}

void UpdateDesktopRestoreQueue() {
    // Connects the queue to the live game. It has no state of its own, so a new one for each call
    // is enough.
    struct HookedWorld final : DesktopRestore::World {
        bool InGame() override { return GetLoginLink().inGame; }
        bool InsidePlayer(std::uint32_t serial) override {
            // Without the hook every serial counts as gone, so the queue drops them one per turn
            // and asks for nothing.
            return DesktopHooks().insidePlayer && DesktopHooks().insidePlayer(serial);
        }
        void RequestOpen(std::uint32_t serial) override {
            // With no connection nothing is sent, but the serial stays at the front and is tried
            // again after the interval.
            if (const std::shared_ptr<CClientSock>& main = Connections::CurrentConnection())
                main->Send(BuildDoubleClickPacket(serial));
        }
    } world;
    TheDesktopRestore().UpdateRestoreQueue(world, plat::wallSeconds());
}

// Gives true when the serial was waited for, even if `gump` is null; the queue entry is used up in
// both cases.
bool PlaceRestoredGump(std::uint32_t serial, CGump* gump) {
    const DesktopRecord* rec = TheDesktopRestore().PlaceRestoredGump(serial);
    if (!rec) return false;
    if (gump) {
        PlaceOpened(gump, *rec);
        if (gump->IsSpellbookGump()) {
            if (DesktopHooks().showBookPage) DesktopHooks().showBookPage(*gump, rec->page);
        } else if (TheDesktopRestore().fromDefaultDesktop()) {
            // For containers of the default desktop this replaces the saved place just set.
            // Spellbooks take the branch above and keep theirs.
            gump->PlaceBesideGameArea();
        }
        // Clamping comes last so that it applies to whichever place was chosen above.
        ClampPlace(gump->m_x, gump->m_y, gump->m_width, gump->m_height, CGumpManager::WindowWidth(),
                   CGumpManager::WindowHeight());
    }
    return true;
}

// Places the paperdoll or skills window when it opens. The saved record is taken out of the table,
// so the next opening finds none and gives false, unless the file held another record of that
// type.
bool PlaceRestoredWindow(DesktopType type, CGump* gump) {
    const std::optional<DesktopRecord> rec = TheDesktopRestore().TakeSavedWindow(type);
    if (!rec) return false;
    if (gump) {
        // Only the skills record has a size; a paperdoll's is 0 and must not be applied. Resizing
        // comes first so that ClampPlace works with the final size.
        if (type == DesktopType::Skills) gump->Resize(rec->width, rec->height, 0);
        PlaceOpened(gump, *rec);
        ClampPlace(gump->m_x, gump->m_y, gump->m_width, gump->m_height, CGumpManager::WindowWidth(),
                   CGumpManager::WindowHeight());
    }
    return true;
}
