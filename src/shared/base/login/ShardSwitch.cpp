// Shard connections and switching.
#include "shared/base/login/ShardSwitch.h"

#include <iterator>
#include <memory>

#include "shared/base/foundation/QZReport.h"
#include "shared/base/foundation/UnicodeFunctions.h"
#include "shared/base/login/LoginFlow.h"
#include "shared/base/login/LoginWindowService.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/LoginPackets.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/ui/CInputWindow.h"
#include "shared/base/ui/PopupMenuGump.h"
#include "shared/base/ui/UiSends.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/MapManager.h"
#include "shared/base/world/Season.h"
#include "shared/base/world/WalkService.h"
#include "shared/base/world/objects.h"

namespace {
// Lets one client hold connections to several shards while showing the world of one. A menu id is
// a position in Connections::List() plus one, and every choice is turned back into a
// ShardConnection record before anything acts on it. A switch runs from SwitchShard, through the
// menu or directly by id, to SwitchToRecord, which clears the world and then lets SwitchToShard
// put the record's saved state in place. Building the menu also saves the live player into the
// current record, so that state is there when the player comes back. InstallShardCommands connects
// all this to the input line and the login link, and RemoveShardCommands takes it out again.
constexpr std::int32_t kDefaultViewRange = 18;
constexpr std::size_t kMaxTitle = 63;

// Ids count from 1: with three records, id 1 is the first and 3 the last, while 0, negative ids
// and 4 give null. The id is only good for the list as it stands now, since a removed record
// shifts those behind it.
ShardConnection* RecordOfId(std::int32_t id) {
    if (id <= 0) return nullptr;
    auto& list = Connections::List();
    if (static_cast<std::size_t>(id) > list.size()) return nullptr;
    return std::next(list.begin(), id - 1)->get();
}

// Without a player the record keeps its earlier values. The player's serial is not among the
// fields written here, although SwitchToShard reads it from the record.
void SaveInto(ShardConnection& record) {
    const CPlayerMobile* player = ThePlayer();
    if (player == nullptr) return;
    record.x = player->m_x;
    record.y = player->m_y;
    record.z = static_cast<std::int8_t>(player->m_z);
    record.direction = player->m_direction;
    record.viewRange = player->GetViewRange();
    record.mapNumber = MapManager::State().mapNumber;
    record.season = static_cast<std::uint8_t>(CurrentSeason());
    record.playerState = player->m_shardState;
}
}  // namespace

ShardSwitchHooks& GetShardSwitchHooks() {
    static ShardSwitchHooks hooks;
    return hooks;
}

void ConnectToShard(const std::string& name) {
    // The name is compared without regard to case and against records still logging in too, so a
    // second request for the same shard stops here before a socket is made.
    for (const auto& record : Connections::List()) {
        if (EqualsNoCase(record->name, name)) {
            LoginWindows().SystemMessage(0, "You are already connected to that shard!");
            return;
        }
    }
    auto connection = std::make_shared<CClientSock>();
    connection->m_autoShardLogin = true;
    // ShardMenuItems reads this flag: until it turns true the shard is listed as "(connecting)"
    // and greyed.
    connection->m_inWorld = false;
    connection->SetGameMode(false);
    const LoginLink& link = GetLoginLink();
    connection->Connect(link.connectAddress, link.connectPort);
    ShardConnection& record = Connections::Append(connection);
    record.name = name;
    record.playerSerial = 0xFFFFFFFF;
    // SwitchToShard hands this value to the player as it is, so a record that SaveInto has not
    // filled yet needs a usable range.
    record.viewRange = kDefaultViewRange;
    record.switchOnLogin = -1;
    connection->Send(BuildAccountLoginPacket(link.accountName, link.accountPassword, link.loginKey));
}

void ConnectToShardByName(const std::string& name) {
    ConnectToShard(name);
}

void SaveShardState() {
    if (ShardConnection* record = Connections::Find(Connections::CurrentConnection().get()))
        SaveInto(*record);
}

namespace {
// Besides listing the records this saves the live player into the current one. Each record gets an
// item, even a greyed one, which keeps the ids in step with RecordOfId.
std::vector<ShardMenuItem> ShardMenuItems(bool greyCurrent) {
    std::vector<ShardMenuItem> items;
    std::int32_t id = 0;
    const CClientSock* current = Connections::CurrentConnection().get();
    for (const auto& record : Connections::List()) {
        ++id;
        ShardMenuItem item{record->name, false, id};
        // The null test matters when there is no current connection: a record without a connection
        // would otherwise compare equal and receive the player's state.
        if (record->connection.get() == current && current != nullptr) {
            SaveInto(*record);
            item.greyed = greyCurrent;
        }
        if (!record->connection || !record->connection->m_inWorld) {
            item.text += " (connecting)";
            item.greyed = true;
        }
        items.push_back(std::move(item));
    }
    return items;
}

// A null record is the normal result of a dismissed menu or an id out of range. Picking the shard
// already shown leaves the world alone. The clearing has to come first, because it resets the view
// range that SwitchToShard then sets from the record.
void SwitchToRecord(ShardConnection* record) {
    if (record == nullptr || !record->connection) return;
    if (record->connection == Connections::CurrentConnection()) return;
    ClearWorldForShardSwitch();
    SwitchToShard(*record);
}

// Only marks the record; its connection and its place in the list are untouched here.
void CloseRecord(ShardConnection* record) {
    if (record != nullptr) record->closeRequested = true;
}

// Asks the menu and hands the chosen record (null when dismissed) to `then`: at once through
// the menu hook, else when the pop-up menu answers. A record that went away while the menu
// was open is not chosen, even when another one took its place in the list.
void AskShardMenu(bool greyCurrent, std::function<void(ShardConnection*)> then) {
    const std::vector<ShardMenuItem> items = ShardMenuItems(greyCurrent);
    // With the hook the answer comes within this call, so the ids still match the list and
    // RecordOfId is enough.
    if (const auto& choose = GetShardSwitchHooks().chooseFromMenu) {
        then(RecordOfId(choose(items)));
        return;
    }
    // The connections are noted in the order of the item ids, so id 2 looks at connections[1]
    // whatever has happened to the list since. They are weak so that an open menu does not keep a
    // closed connection alive; an expired one leaves the record null.
    std::vector<std::weak_ptr<CClientSock>> connections;
    for (const auto& record : Connections::List()) connections.push_back(record->connection);
    std::vector<PopupMenuItem> lines;
    for (const ShardMenuItem& item : items) lines.push_back({item.text, item.greyed, item.id});
    OpenPopupMenu(std::move(lines),
                  [connections = std::move(connections), then = std::move(then)](std::int32_t id) {
                      ShardConnection* record = nullptr;
                      if (id > 0 && static_cast<std::size_t>(id) <= connections.size())
                          if (const auto connection = connections[static_cast<std::size_t>(id - 1)].lock())
                              record = Connections::Find(connection.get());
                      // The player may have moved while the menu was open: the shard being
                      // left keeps where the answer found them.
                      SaveShardState();
                      then(record);
                  });
}
}  // namespace

// The items are built before the hook is looked at, so the current shard's state is saved even
// when 0 is returned for want of a hook.
std::int32_t ChooseShardMenu(bool greyCurrent) {
    const std::vector<ShardMenuItem> items = ShardMenuItems(greyCurrent);
    const auto& choose = GetShardSwitchHooks().chooseFromMenu;
    return choose ? choose(items) : 0;
}

// Only -1 opens the menu, with the current shard greyed. Other ids go through RecordOfId, so 0 or
// one past the end does nothing.
void SwitchShard(std::int32_t id) {
    if (id == -1)
        AskShardMenu(true, SwitchToRecord);
    else
        SwitchToRecord(RecordOfId(id));
}

void SwitchShardOfSocket(std::int32_t socketHandle) {
    if (socketHandle < 0) return;  // a connection without a socket is nobody's target
    std::int32_t id = 0;
    for (const auto& record : Connections::List()) {
        ++id;
        if (record->connection && record->connection->Handle() == socketHandle) {
            SwitchShard(id);
            return;
        }
    }
}

void ClearWorldForShardSwitch() {
    CObjectManager::ReleaseAll();
    if (CPlayerMobile* player = ThePlayer()) player->ResetViewRange();
    MapManager::ResetBlocks();
    Walking().ResetWalkState();
}

// Expects the world to be cleared already. The current connection changes first because the
// teleport speech further down must go out to the new shard.
void SwitchToShard(ShardConnection& record) {
    LoginWindows().SystemMessage(0, "Switching server!");
    QZReport::print("Switching Server!\n");
    Connections::CurrentConnection() = record.connection;
    if (CPlayerMobile* player = ThePlayer()) {
        player->m_serial = record.playerSerial;
        player->SetViewRange(record.viewRange);
        player->m_shardState = record.playerState;
    }
    SetSeason(record.season);
    // Only the low byte of the map number is used: 0x101 would select map 1.
    MapManager::SetMap(record.mapNumber & 0xFF);
    // For x 1400, y 1600 and z -5 this gives "=tp (1400 1600 -5)". The z is a signed byte, which
    // std::to_string widens to int and so prints as a number, not as a character.
    const std::string teleport = "=tp (" + std::to_string(record.x) + " " + std::to_string(record.y) + " " +
                                 std::to_string(record.z) + ")";
    if (const auto& speak = GetShardSwitchHooks().sendSpeech)
        speak(teleport);
    else
        UiSends().SayAsciiSpeech(teleport, 0);
    std::string title = GetLoginLink().accountName + " (" + record.name + ")";
    if (title.size() > kMaxTitle) title.resize(kMaxTitle);
    LoginWindows().SetTitle(title);
}

// Passes false so that the current shard can be picked as well; it is greyed only when switching.
void CloseShardConnection() {
    AskShardMenu(false, CloseRecord);
}

void InstallShardCommands() {
    InputWindowHooks& hooks = CInputWindow::Hooks();
    hooks.connectToShardByName = [](const std::string& name) { ConnectToShardByName(name); };
    hooks.closeShardConnection = [] { CloseShardConnection(); };
    hooks.switchShard = [](std::int32_t id) { SwitchShard(id); };
    LoginLink& link = GetLoginLink();
    link.chooseServer = [](int useBackup) { ChooseServer(useBackup != 0); };
    link.verifyAccount = [](const std::string& account, const std::string& password, std::uint8_t key) {
        VerifyAccount(account, password, key);
    };
    link.clearWorldForShardSwitch = ClearWorldForShardSwitch;
    link.switchToShard = [](ShardConnection& record) { SwitchToShard(record); };
}

// Clears the same seven hooks that InstallShardCommands sets; a hook added there needs its line
// here.
void RemoveShardCommands() {
    InputWindowHooks& hooks = CInputWindow::Hooks();
    hooks.connectToShardByName = nullptr;
    hooks.closeShardConnection = nullptr;
    hooks.switchShard = nullptr;
    LoginLink& link = GetLoginLink();
    link.chooseServer = nullptr;
    link.verifyAccount = nullptr;
    link.clearWorldForShardSwitch = nullptr;
    link.switchToShard = nullptr;
}
