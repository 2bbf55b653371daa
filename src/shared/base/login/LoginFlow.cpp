// The steps of a login and the shared pieces of the server list handlers.
#include "shared/base/login/LoginFlow.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/Clock.h"
#include "platform/Net.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/foundation/Random.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/config.h"

namespace {
// Overwritten before it is released, so the text does not linger in freed memory.
void Wipe(std::string& secret) {
    // The fill has to come first: clear() only sets the length to zero and leaves the characters
    // in the buffer, and after it the range would be empty and nothing would be overwritten.
    std::fill(secret.begin(), secret.end(), '\0');
    secret.clear();
}

constexpr std::uint8_t kHeldBackZone = 50;
constexpr std::uint16_t kNegativeIdHue = 995;
constexpr std::int32_t kDefaultViewRange = 18;

void ShowStepBox(const char* text, BoxOwner owner, bool buttonVisible) {
    LoginWindows().ShowStatusBox(text, owner, true, buttonVisible);
}

std::uint32_t AddressOf(int a, int b, int c, int d) {
    return (static_cast<std::uint32_t>(a) << 24) | (static_cast<std::uint32_t>(b) << 16) |
           (static_cast<std::uint32_t>(c) << 8) | static_cast<std::uint32_t>(d);
}
}  // namespace

LoginFlowHooks& GetLoginFlowHooks() {
    static LoginFlowHooks hooks;
    return hooks;
}

// A configured address wins over both lists; otherwise the entry at the stored index supplies the
// address. The index is only read here: ConnectToLoginServer moves it between attempts.
bool ChooseServer(bool useBackup) {
    QZReport::print("File:%s, Function:ChooseServer: begin.\n", "LoginFlow.cpp");
    LoginLink& link = GetLoginLink();
    link.loggedIn = false;
    if (auto& current = Connections::CurrentConnection()) {
        current->SetScramblerOn(true);
        current->SetGameMode(false);
    }
    const ConfigSettings& config = Config();
    // With this address set the lists are not consulted, so each attempt of ConnectToLoginServer
    // goes to the same place.
    if (config.editServerAddress != 0) {
        link.lossSilenced = false;
        link.connectAddress = config.editServerAddress;
        link.connectPort = config.editServerPort;
        return true;
    }
    LoginStateData& state = LoginState();
    const std::vector<LoginServerEntry>& list = useBackup ? state.backupLoginServers : state.loginServers;
    int index = useBackup ? state.backupServerIndex : state.loginServerIndex;
    if (list.empty()) {
        QZReport::print(
            "File:%s, Function:ChooseServer: currentLoginServ == 0. does file 'login.cfg' exist? It needs a "
            "line such as LoginServer=login.example.net,7775\n",
            "LoginFlow.cpp");
        index = -1;
    }
    // Catches the empty list as well as an index outside it. The link keeps its former address and
    // port, so a caller must heed the false and not connect with them.
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) {
        link.lossSilenced = true;
        return false;
    }
    const LoginServerEntry& entry = list[static_cast<std::size_t>(index)];
    link.lossSilenced = false;
    // An entry without a host name carries its address as a number and needs no lookup.
    if (entry.host.empty()) {
        link.connectAddress = entry.address;
        link.connectPort = entry.port;
        return true;
    }
    int a = 0, b = 0, c = 0, d = 0, port = 0;
    // The port comes from this call too; entry.port serves only the entries without a host.
    ResolveHostAddress(entry.host.c_str(), &a, &b, &c, &d, &port);
    const std::uint32_t address = AddressOf(a, b, c, d);
    if (address == 0) {
        QZReport::warning("ChooseServer: the host of login server %d does not resolve.\n", index);
        return false;
    }
    link.connectAddress = address;
    link.connectPort = static_cast<std::uint16_t>(port);
    return true;
}

// Begins at a random entry and walks round the list from there. The new socket is registered and
// made current only after it has connected, so a failure leaves the connection records as they
// were.
int ConnectToLoginServer() {
    LoginStateData& state = LoginState();
    state.reconnectEnabled = true;
    auto& current = Connections::CurrentConnection();
    if (current && current->IsOpen()) return 1;

    const int count = static_cast<int>(state.loginServers.size());
    if (GetLoginFlowHooks().randomStart) {
        // The hook's answer is clamped to 0..count - 1, so a test returning 7 for three servers
        // starts at index 2.
        state.loginServerIndex =
            count > 0 ? std::clamp(GetLoginFlowHooks().randomStart(count), 0, count - 1) : 0;
    } else {
        SeedRandom(plat::tickMs());
        state.loginServerIndex = count > 0 ? RandomInt(count) : 0;
    }
    auto fresh = std::make_shared<CClientSock>();
    const LoginLink& link = GetLoginLink();
    bool connected = false;
    // Runs count + 1 times: three servers starting at index 2 are tried as 2, 0, 1, 2. An empty
    // list still gets one attempt, which is what lets a configured address work without any list.
    // A failed choice uses up its attempt as well.
    for (int attempt = 0; attempt <= count && !connected; ++attempt) {
        if (attempt > 0) state.loginServerIndex = count > 0 ? (state.loginServerIndex + 1) % count : 0;
        if (!ChooseServer(false)) continue;
        QZReport::message("ConnectToLoginServer: attempt %d, login server %d at %s:%u.\n", attempt + 1,
                          state.loginServerIndex, plat::formatIPv4(link.connectAddress).c_str(),
                          link.connectPort);
        connected = fresh->Connect(link.connectAddress, link.connectPort) != 0;
    }
    if (!connected) return 0;

    fresh->m_autoShardLogin = false;
    fresh->m_inWorld = false;
    fresh->SetGameMode(false);
    ShardConnection& record = Connections::Append(fresh);
    record.viewRange = kDefaultViewRange;
    record.switchOnLogin = -1;
    // `current` refers to the shared slot itself, so this assignment is what makes VerifyAccount
    // and the other requests send on the new socket.
    current = fresh;
    Connections::SetDispatchRecord(&record);
    return 1;
}

void VerifyAccount(const std::string& account, const std::string& password, std::uint8_t loginKey) {
    ShowStepBox("Verifying Account... ", BoxOwner::AccountLogin, true);
    if (auto& current = Connections::CurrentConnection())
        current->Send(BuildAccountLoginPacket(account, password, loginKey));
}

ClientBlock MakeClientValuesBlock(bool counted) {
    std::uint32_t count = 0;
    if (counted) {
        ConfigSettings& config = Config();
        // The sum is made in unsigned arithmetic because signed overflow is undefined: 2147483647
        // is followed by -2147483648 in the setting and by 2147483648 in the block.
        config.clientLogin = static_cast<std::int32_t>(static_cast<std::uint32_t>(config.clientLogin) + 1);
        count = static_cast<std::uint32_t>(config.clientLogin);
        // Saved while the block is being built, before the caller looks for a connection, so a
        // request that cannot be sent still counts.
        saveMainConfigDirective("ClientLogin", std::to_string(config.clientLogin).c_str());
    }
    return MakeClientBlock(LoginState().mapFilesPresent, count);
}

void PlayCharacter(const std::string& name, const std::string& /*password*/, std::int32_t slot) {
    ShowStepBox("Entering Essarund...", BoxOwner::CharacterSelection, true);
    const ClientBlock block = MakeClientValuesBlock(true);
    if (auto& current = Connections::CurrentConnection())
        current->Send(BuildSelectCharacterPacket(name, block, static_cast<std::uint32_t>(slot),
                                                 current->LocalAddress()));
    // Runs whether or not there was a connection to send on, so another attempt cannot rely on the
    // stored password.
    Wipe(LoginState().characterPassword);
    setConfigDirective("AllowWindowResize", "on", true);
}

void ForgetPasswordsAtLogOut() {
    if (!Config().rememberAcctPW) Wipe(GetLoginLink().accountPassword);
    Wipe(LoginState().characterPassword);
}

void CreateCharacter(const NewCharacterChoices& choices) {
    ShowStepBox("Creating character... ", BoxOwner::CharacterCreation, false);
    const ClientBlock block = MakeClientValuesBlock(true);
    // The caller's choices are const, so a copy takes the slot from the login state; a slot set by
    // the caller is overwritten.
    NewCharacterChoices sent = choices;
    sent.slot = static_cast<std::uint32_t>(LoginState().characterSlot);
    if (auto& current = Connections::CurrentConnection())
        current->Send(BuildCreateCharacterPacket(Config().playerName, block, sent, current->LocalAddress()));
}

std::uint8_t TimeZoneDistance(std::int8_t serverZone, std::int32_t localZone) {
    const std::int32_t d = serverZone - localZone;
    const auto direct = static_cast<std::uint8_t>(std::abs(d));
    // The way round the other side of the dial. For server zone -8 and local zone 9, d is -17,
    // direct is 17 and wrap is 24 - 17 = 7, so the distance is 7.
    const std::int32_t wrap = serverZone <= 0 ? 24 + d : 24 - d;
    return static_cast<std::uint8_t>(std::min<std::int32_t>(direct, wrap));
}

// Sorts indexes and leaves the entries alone. The keys are looked up by entry index, so there must
// be at least as many keys as servers. Keys 5, 1, 3 give the order 1, 2, 0.
std::vector<std::size_t> SortServerList(std::span<const ServerListEntry> servers,
                                        std::span<const std::uint8_t> keys, bool holdBackZone50) {
    std::vector<std::size_t> order(servers.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    const auto heldBack = [&](std::size_t entry) {
        return holdBackZone50 && static_cast<std::uint8_t>(servers[entry].timeZone) == kHeldBackZone;
    };
    // Written as i + 1 < size because size - 1 would wrap round to a huge number for an empty
    // list.
    for (std::size_t i = 0; i + 1 < order.size(); ++i) {
        // The size stands for "none found". It remains when just held-back entries are left, and
        // then nothing is swapped.
        std::size_t best = order.size();
        for (std::size_t j = i; j < order.size(); ++j) {
            if (heldBack(order[j])) continue;
            if (best == order.size() || keys[order[j]] < keys[order[best]]) best = j;
        }
        if (best != order.size() && best != i) std::swap(order[i], order[best]);
    }
    return order;
}

std::vector<ServerRow> ServerRows(std::span<const ServerListEntry> servers,
                                  std::span<const std::size_t> order) {
    std::vector<ServerRow> rows;
    rows.reserve(order.size());
    for (std::size_t at : order) {
        const ServerListEntry& entry = servers[at];
        if (!entry.name) {
            rows.push_back({entry.id, "Unknown Server", 0});
            continue;
        }
        // The low byte is read as signed: an id of 0xFE is -2 and gives a row with id 2. Widening
        // before the negation lets -128 become 128. A row that is not negated keeps the whole id.
        const auto low = static_cast<std::int8_t>(entry.id & 0xFF);
        if (low < 0)
            rows.push_back({-static_cast<std::int32_t>(low), *entry.name, kNegativeIdHue});
        else
            rows.push_back({entry.id, *entry.name, 0});
    }
    return rows;
}

void LoginTitleStep() {
    const LoginStateData& state = LoginState();
    std::string title = GetLoginLink().accountName + " " + Config().accountLastName;
    if (state.relayed) title += " (" + state.shardName + ")";
    LoginWindows().SetTitle(title);
}

void ServersDownStep() {
    LoginWindowService& windows = LoginWindows();
    windows.DeleteStatusBox();
    if (windows.HasAccountLogin()) {
        // The login window is hidden behind the box; as the box's owner it is shown again when the
        // box closes.
        windows.ShowAccountLogin(false);
        windows.ShowStatusBox(
            "The Velmor Online servers are currently down.  Please try again in a few moments.",
            BoxOwner::AccountLogin, false, true);
    }
    // Switched off before the close, so whatever reacts to the closing finds it off already.
    // ConnectToLoginServer switches it on again.
    LoginState().reconnectEnabled = false;
    if (auto& current = Connections::CurrentConnection()) current->Close();
}
