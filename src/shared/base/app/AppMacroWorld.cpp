// The macro actions' reach into the running client.
#include "shared/base/app/AppMacroWorld.h"

#include <algorithm>
#include <string>

#include "shared/base/app/CApp.h"
#include "shared/base/app/MainWindow.h"
#include "shared/base/chat/MessagesGump.h"
#include "shared/base/chat/MessengerStore.h"
#include "shared/base/chat/SpeechDisplay.h"
#include "shared/base/chat/SpeechLists.h"
#include "shared/base/foundation/ExitingFlag.h"
#include "shared/base/gumps/ContainerGump.h"
#include "shared/base/gumps/GameWindowService.h"
#include "shared/base/gumps/PaperdollGump.h"
#include "shared/base/gumps/PartyChatGump.h"
#include "shared/base/gumps/PartyGump.h"
#include "shared/base/gumps/SkillGump.h"
#include "shared/base/gumps/SpellbookGump.h"
#include "shared/base/gumps/StatusGump.h"
#include "shared/base/handlers/TargetHandlers.h"
#include "shared/base/net/ChatPackets.h"
#include "shared/base/net/ExtendedPackets.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/TargetState.h"
#include "shared/base/net/WorldActionPackets.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/DesktopSave.h"
#include "shared/base/ui/GumpService.h"
#include "shared/base/ui/ModalBoxes.h"
#include "shared/base/ui/OptionsGump.h"
#include "shared/base/ui/TextManager.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/DirtyRect.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/MapManager.h"
#include "shared/base/world/WalkService.h"
#include "shared/base/world/objects.h"

namespace {

// The text command that opens the player's spellbook.
constexpr std::uint8_t kTextCommandSpellbook = 0x43;

std::uint32_t LayerSerial(std::int32_t layer) {
    const CPlayerMobile* player = ThePlayer();
    // 0 stands for no item throughout this class: no player, a layer out of range and an empty
    // layer all give it.
    if (player == nullptr || layer < 0 || layer >= kLayerCount) return 0;
    const CObj* item = player->m_layers[static_cast<std::size_t>(layer)];
    return item != nullptr ? item->Serial() : 0;
}

std::uint32_t PlayerSerialOrNone() {
    const CPlayerMobile* player = ThePlayer();
    // 0 before the player exists, so the gump lookups below can be made at any time.
    return player != nullptr ? player->Serial() : 0;
}

// Overlaps the game view (in world-screen pixels).
bool InGameView(const CDrawItem& item) {
    const ClipRect b = item.Bounds();
    const std::int32_t left = World().viewX, top = World().viewY;
    // Edges that merely touch count as overlapping: with viewX at 100, an item whose right edge is
    // 100 is still in view.
    return b.right >= left && b.left <= left + GraphicManager::GetGamePlayWidth() && b.bottom >= top &&
           b.top <= top + GraphicManager::GetGamePlayHeight();
}

}  // namespace

bool AppMacroWorld::InGame() {
    return GetLoginLink().inGame;
}

bool AppMacroWorld::TargetCursorUp() {
    return CApp::state().targeting;
}

void AppMacroWorld::EndTargeting() {
    LeaveTargetingMode();
    // The flags belong to the cursor that has just been ended, so they must not be left for the
    // next one.
    PendingTarget().cursorFlags = 0;
}

void AppMacroWorld::Walk(std::int32_t direction) {
    Walking().WalkFromKey(direction);
}

void AppMacroWorld::ToggleWarMode() {
    RequestWarMode(-1);
}

void AppMacroWorld::OpenWindow(MacroWindow window) {
    CPlayerMobile* player = ThePlayer();
    // Some windows open here at once. For others, such as the spellbook and the backpack, only a
    // request goes to the server and this method opens nothing itself. A value without a case does
    // nothing.
    switch (window) {
        case MacroWindow::Configuration:
            Gumps().OpenGump(GumpKind::Options);
            break;
        case MacroWindow::Paperdoll:
            RequestOwnPaperdoll();
            break;
        case MacroWindow::Status:
            if (player == nullptr) break;
            // The window is opened first and the player's values are requested after it, so it can
            // be on screen before the answer arrives.
            CGumpManager::OpenGump(player, 8, nullptr, false, true);
            Send(BuildStatusRequestPacket(StatusRequestType::Status, player->Serial()));
            break;
        case MacroWindow::Journal:
            Gumps().OpenGump(GumpKind::Journal);
            break;
        case MacroWindow::Skills:
            if (player == nullptr) break;
            Send(BuildStatusRequestPacket(StatusRequestType::Skills, player->Serial()));
            // No skill window is opened here; the flag records that one was asked for. The desktop
            // hook requestSkillWindow sets the same flag.
            SetSkillGumpRequested(true);
            break;
        case MacroWindow::Spellbook:
            Send(BuildTextCommandPacket(kTextCommandSpellbook, ""));
            break;
        case MacroWindow::Chat:
            // An existing chat window is only brought forward. Without one the server is asked to
            // open chat, provided the connection is there and open.
            if (CGump* chat = FindGumpByName(MacroWindow::Chat, 0, 0)) {
                chat->BringToFront(false);
            } else if (const std::shared_ptr<CClientSock>& main = Connections::CurrentConnection();
                       main && main->IsOpen()) {
                Send(BuildOpenChatPacket(u""));
            }
            break;
        case MacroWindow::Backpack:
            // The backpack is opened like any other container, by a double click on it; without a
            // backpack nothing is sent.
            if (const std::uint32_t backpack = LayerSerial(kBackpackLayer); backpack != 0)
                Send(BuildDoubleClickPacket(backpack));
            break;
        case MacroWindow::Overview:
            Gumps().OpenGump(GumpKind::Radar);
            break;
        case MacroWindow::Mail:
            OpenMessageList();
            break;
        case MacroWindow::PartyManifest:
            OpenPartyGump();
            break;
        case MacroWindow::PartyChat:
            OpenPartyChatGump();
            break;
    }
}

void AppMacroWorld::CloseWindow(MacroWindow window) {
    // The window is looked up with the serials of the player and the backpack, each 0 when there
    // is none. If it is not open, nothing happens.
    if (CGump* gump = FindGumpByName(window, PlayerSerialOrNone(), LayerSerial(kBackpackLayer)))
        DeleteGump(gump);
}

void AppMacroWorld::MinimizeWindow(MacroWindow window, bool minimize) {
    CGump* gump = nullptr;
    switch (window) {
        // The windows their own code keeps one of.
        case MacroWindow::Mail:
            gump = CurrentMessagesWindow();
            break;
        case MacroWindow::PartyManifest:
            gump = CGumpManager::partyGump;
            break;
        case MacroWindow::PartyChat:
            gump = CGumpManager::partyChatGump;
            break;
        default:
            gump = FindGumpByName(window, PlayerSerialOrNone(), LayerSerial(kBackpackLayer));
            break;
    }
    if (gump == nullptr) return;
    // A second minimise would keep the minimised place as the window's own.
    if (minimize && !gump->m_minimized)
        gump->Minimize();
    else if (!minimize && gump->m_minimized)
        gump->Restore();
}

void AppMacroWorld::SystemMessage(std::string_view text) {
    // The copy is needed because a string_view need not end in a null character and the call takes
    // a C string. The temporary lives until the call returns.
    ShowSystemMessage(0, 3, std::string(text).c_str());
}

void AppMacroWorld::Bark(std::string_view text) {
    // Shown the same way as SystemMessage, with the same arguments.
    ShowSystemMessage(0, 3, std::string(text).c_str());
}

void AppMacroWorld::ToggleCircleOfTransparency() {
    Config().useCircleTrans = !Config().useCircleTrans;
    // The setting changes how the world is drawn, so the whole screen is marked for repainting at
    // once.
    DirtyFullScreen();
}

bool AppMacroWorld::ToggleAlwaysRun() {
    Config().alwaysRun = !Config().alwaysRun;
    // Returns the new state, so the caller can report it without reading the settings.
    return Config().alwaysRun;
}

MacroTarget AppMacroWorld::LastTarget() {
    // The leading colons pick the global function; without them this would name the method itself.
    const LastTargetRecord& last = ::LastTarget();
    MacroTarget target;
    // A plain cast, so the record's kind and MacroTarget::Kind have to keep the same numbers.
    target.kind = static_cast<MacroTarget::Kind>(last.kind);
    target.serial = last.serial;
    target.x = last.x;
    target.y = last.y;
    target.z = last.z;
    target.graphic = last.graphic;
    return target;
}

std::optional<MacroPlayer> AppMacroWorld::Player() {
    const CPlayerMobile* player = ThePlayer();
    // Callers have to test the result: there is no player until the world has one.
    if (player == nullptr) return std::nullopt;
    MacroPlayer out;
    out.serial = player->Serial();
    // A copy in the field types of MacroPlayer. It does not follow the player's later moves, so
    // ask again instead of keeping it.
    out.x = static_cast<std::uint16_t>(player->m_x);
    out.y = static_cast<std::uint16_t>(player->m_y);
    out.z = static_cast<std::int16_t>(player->m_z);
    out.body = player->m_graphic;
    return out;
}

std::int32_t AppMacroWorld::LastSkill() {
    return LastSkillUsed();
}

std::int32_t AppMacroWorld::LastSpell() {
    return LastSpellCast();
}

std::uint32_t AppMacroWorld::LastObject() {
    return CObjectManager::LastObjectSerial();
}

bool AppMacroWorld::ObjectExists(std::uint32_t serial) {
    return CObjectManager::FindObj(serial) != nullptr;
}

void AppMacroWorld::UseObject(std::uint32_t serial) {
    // A serial that no longer names an object is ignored, so a macro may pass one it remembered
    // earlier.
    if (CObj* object = CObjectManager::FindObj(serial)) CObjectManager::UseObj(object);
}

void QuitGame() {
    // Has to come first: saving asks the desktop hooks about open windows and the objects they
    // show, and the next two calls remove both.
    SaveDesktopFile();
    ClearWorld();
    CGumpManager::CloseAllButWorldView();
    ExitProgram(0);
}

void AppMacroWorld::AskQuit() {
    // Only one modal box at a time: while any is open, a second request to quit is dropped.
    if (CGumpManager::modalGump != nullptr) return;
    // The first callback runs on yes and ends the program through QuitGame; the second runs on no
    // and only removes the box.
    CreateGump<CYesNoGump>(
        nullptr, "Quit         Velmor Online?", [](CYesNoGump&) { QuitGame(); },
        [](CYesNoGump& box) { DeleteGump(&box); }, 0);
}

void AppMacroWorld::RequestAllNames() {
    const CPlayerMobile* player = ThePlayer();
    for (CMobile* m = WorldLists().mobiles.Front(); m != nullptr; m = m->m_mobileLinks.next) {
        // Leaves out the player, mobiles with the 0x80 status bit set and those without a graphic.
        if (m == player || (m->m_statusFlags & 0x80) != 0 || m->m_graphic == 0) continue;
        // One single-click packet for each mobile in view, so a crowded screen sends many at once.
        if (InGameView(*m)) Send(BuildSingleClickPacket(m->Serial()));
    }
    for (CItem* item = WorldLists().objects.Front(); item != nullptr; item = item->m_objectLinks.next) {
        // Of the items only corpses are asked for; everything else lying in view is passed over.
        if (dynamic_cast<const CCorpse*>(item) == nullptr) continue;
        if (InGameView(*item)) Send(BuildSingleClickPacket(item->Serial()));
    }
}

std::vector<std::uint32_t> AppMacroWorld::Mobiles() {
    std::vector<std::uint32_t> serials;
    // Serials, not pointers, so the list stays usable after a mobile is gone; ObjectExists tells
    // whether one still is there. The player is not filtered out here, unlike in RequestAllNames.
    for (const CMobile* m = WorldLists().mobiles.Front(); m != nullptr; m = m->m_mobileLinks.next)
        serials.push_back(m->Serial());
    return serials;
}

void AppMacroWorld::ShowLastTargetGump(std::uint32_t serial) {
    GameWindows().OpenLastTargetGump(serial);
}

void AppMacroWorld::SaveDesktop() {
    SaveDesktopFile();
}

void AppMacroWorld::ClearRestoreQueue() {
    TheDesktopRestore().ClearRestoreQueue();
}

void AppMacroWorld::SendWresDisarm() {
    SendWresDisarmPacket();
}

void AppMacroWorld::SendWresStun() {
    SendWresStunPacket();
}

std::uint32_t AppMacroWorld::ItemOnLayer(std::uint8_t layer) {
    return LayerSerial(layer);
}

std::uint32_t AppMacroWorld::Backpack() {
    return LayerSerial(kBackpackLayer);
}

void AppMacroWorld::HoldAsDragged(std::uint32_t serial) {
    // As in UseObject, an unknown serial does nothing.
    if (CObj* item = CObjectManager::FindObj(serial)) CObjectManager::HoldAsDragged(*item);
}

void InstallDesktopHooks() {
    // Gives the desktop code its access to the world, the gumps and the main window through
    // callbacks. The lambdas capture nothing and look up the player and the objects at each call,
    // so they can be installed before a player exists and stay valid when the player changes.
    DesktopWorldHooks& hooks = DesktopHooks();
    hooks.afterSave = [] {
        ResetMessengerMessages();
        ResetMessengerAddresses();
    };
    hooks.insidePlayer = [](std::uint32_t serial) {
        const CObj* object = CObjectManager::FindObj(serial);
        const CPlayerMobile* player = ThePlayer();
        // False as well when the object or the player is not there.
        return object != nullptr && player != nullptr && object->IsInside(player);
    };
    hooks.backpack = [] { return LayerSerial(kBackpackLayer); };
    hooks.playerIsGhost = [] {
        const CPlayerMobile* player = ThePlayer();
        return player != nullptr && player->IsGhost();
    };
    hooks.shownObject = [](const CGump& gump) -> std::uint32_t {
        // The serial of the object a window shows, found by the window's type; 0 for other types
        // and for a paperdoll or container whose object is gone. Status windows and spellbooks
        // give the serial they hold themselves, so no object is needed for them.
        const CObj* object = nullptr;
        if (const auto* paperdoll = dynamic_cast<const CPaperdollGump*>(&gump))
            object = paperdoll->Mobile();
        else if (const auto* status = dynamic_cast<const CStatusGump*>(&gump))
            return status->m_serial;
        else if (const auto* container = dynamic_cast<const CContainerGump*>(&gump))
            object = container->Container();
        else if (const auto* book = dynamic_cast<const CSpellbookGump*>(&gump))
            return book->Serial();
        return object != nullptr ? object->Serial() : 0;
    };
    hooks.bookPage = [](const CGump& gump) -> std::int32_t {
        const auto* book = dynamic_cast<const CSpellbookGump*>(&gump);
        // 0 for a window that is not a spellbook; showBookPage ignores such a window.
        return book != nullptr ? book->Spread() : 0;
    };
    hooks.showBookPage = [](CGump& gump, std::int32_t page) {
        if (auto* book = dynamic_cast<CSpellbookGump*>(&gump)) book->ShowPage(page);
    };
    hooks.depthInPlayer = [](std::uint32_t serial) -> std::int32_t {
        const CObj* object = CObjectManager::FindObj(serial);
        const CPlayerMobile* player = ThePlayer();
        // 0 means not carried by the player, so it cannot be confused with a real depth, which
        // starts at 1.
        if (object == nullptr || player == nullptr || !object->IsInside(player)) return 0;
        // IsInside found the player along the chain, so the walk ends there.
        std::int32_t depth = 0;
        // Counts the object itself and each container up to the player. The backpack gives 1, an
        // item in it 2, and an item in a bag in the backpack 3.
        for (const CObj* link = object; link != nullptr && link != player; link = link->Parent()) ++depth;
        return depth;
    };
    hooks.openPlayerStatus = [](bool barForm) -> CGump* {
        CPlayerMobile* player = ThePlayer();
        if (player == nullptr) return nullptr;
        // Opens the window without sending the status request that OpenWindow sends.
        CGump* gump = CGumpManager::OpenGump(player, 8, nullptr, false, false);
        // The bar form is the minimised status window; one that is minimised already is left
        // alone.
        if (gump != nullptr && barForm && !gump->m_minimized) gump->Minimize();
        return gump;
    };
    hooks.requestSkillWindow = [] { SetSkillGumpRequested(true); };
    hooks.placeMainWindow = [](const DesktopRecord& saved) {
        const DisplayWindowState& display = DisplayWindow();
        // Without a main window there is nothing to place, and the desktop size below is read
        // through it.
        if (!display.window) return;
        // A copy, because clamping changes the record and the saved one is const.
        DesktopRecord window = saved;
        const plat::Size desktop = display.window->display().desktopSize();
        // Fits the saved place to the present desktop, which may be smaller than the one it was
        // saved on.
        ClampWindowRecord(window, desktop.width, desktop.height);
        SetMainWindowSize(window.x, window.y, window.width, window.height);
    };
    hooks.leaveFullScreen = [] { LeaveFullScreen(); };
}

void InstallOptionsFilterLists() {
    FilterListHooks& hooks = FilterLists();
    hooks.ignored = [] {
        // The options window gets copies, so its edits do not touch the live list until
        // saveIgnored hands them back.
        std::vector<IgnoredSpeaker> speakers;
        for (const SpeechIgnoreEntry& entry : SpeechIgnoreList.entries)
            speakers.push_back({entry.name, entry.serial});
        return speakers;
    };
    hooks.saveIgnored = [](std::vector<IgnoredSpeaker> speakers) {
        // The list handed over replaces the old one entirely, so a speaker missing from it is no
        // longer ignored.
        SpeechIgnoreList.entries.clear();
        for (IgnoredSpeaker& speaker : speakers) {
            // Speakers past the limit are dropped, so the first kMaxEntries of the list win.
            if (SpeechIgnoreList.entries.size() >= SpeechIgnoreListType::kMaxEntries) break;
            // The name can be moved because the vector was passed by value and is not used again.
            SpeechIgnoreList.entries.push_back({std::move(speaker.name), speaker.serial});
        }
        // The save logs its own failure and keeps the old file.
        SaveSpeechFilterList(1);
    };
    hooks.obsceneWords = [] {
        std::vector<std::u16string> words;
        // The count is kept within the table, so a wrong one cannot lead the loop past the last
        // slot.
        const std::int32_t count = std::clamp(ObsceneWordList.count, 0, SpeechProfanityListType::kMaxWords);
        for (std::int32_t w = 0; w < count; ++w) {
            const auto& slot = ObsceneWordList.words[static_cast<std::size_t>(w)];
            // A slot is a fixed array. The word ends at the first null character, or at the end of
            // the slot when it fills all of it.
            words.emplace_back(slot.data(), std::find(slot.begin(), slot.end(), u'\0') - slot.begin());
        }
        return words;
    };
    hooks.saveObsceneWords = [](std::vector<std::u16string> words) {
        // Cleared first, since AddObsceneWord adds to what is there; without this the removed
        // words would stay.
        ObsceneWordList = {};
        // Past the 80th word nothing more is added.
        for (const std::u16string& word : words) AddObsceneWord(ObsceneWordList, word);
        // 0 saves the obscene words and 1, in saveIgnored, the ignored speakers.
        SaveSpeechFilterList(0);
    };
}

void InstallAppMacroWorld() {
    // Static because SetMacroWorld is given its address: the object must outlive this call.
    // Calling again hands over the same object.
    static AppMacroWorld world;
    SetMacroWorld(&world);
}
