// Server pings over UDP.
#include "shared/base/login/ServerPing.h"

#include <array>
#include <span>

#include "platform/Clock.h"
#include "platform/Net.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/login/LoginWindowService.h"
#include "shared/base/resources/LoginState.h"
#include "shared/base/ui/MouseManager.h"

namespace {
constexpr std::size_t kPasses = 20;
constexpr std::size_t kDatagram = 40;
// What a pass without an answer adds to a server's sum, so a server that answers none of the 20
// passes scores 4000.
constexpr std::uint32_t kLostReplyMs = 200;
constexpr std::int32_t kBusyCursor = 17;
constexpr std::uint16_t kPingMark = 12000;

// One row of 20 passes per server; the rows grow with the server list and keep their values.
std::vector<std::array<std::uint32_t, kPasses>>& Slots() {
    static std::vector<std::array<std::uint32_t, kPasses>> slots;
    return slots;
}

// Bytes 2 and 3 are what ReceiveEchoes matches an answer by; the bytes after them stay zero.
std::array<std::uint8_t, kDatagram> Datagram(std::size_t server, std::size_t pass) {
    std::array<std::uint8_t, kDatagram> bytes{};
    bytes[0] = static_cast<std::uint8_t>(kPingMark >> 8);
    bytes[1] = static_cast<std::uint8_t>(kPingMark & 0xFF);
    bytes[2] = static_cast<std::uint8_t>(server);
    bytes[3] = static_cast<std::uint8_t>(pass);
    return bytes;
}

bool IsServerAddress(const std::vector<ServerListEntry>& servers, std::uint32_t address) {
    for (const ServerListEntry& entry : servers)
        if (entry.address == address) return true;
    return false;
}

// Sends every pass to every server; sends ticks of the datagrams that left.
std::vector<std::array<std::uint32_t, kPasses>> SendPasses(plat::UdpSocket& socket,
                                                           const std::vector<ServerListEntry>& servers) {
    const PingSettings& settings = GetPingSettings();
    std::vector<std::array<std::uint32_t, kPasses>> sent(servers.size());
    // The passes form the outer loop, so each round goes through the servers once instead of
    // sending one server its 20 datagrams in a row.
    for (std::size_t pass = 0; pass < kPasses; ++pass) {
        for (std::size_t i = 0; i < servers.size(); ++i) {
            // Cleared before the send, so a lost answer does not leave a time from an earlier call
            // in this slot.
            Slots()[i][pass] = 0;
            const auto bytes = Datagram(i, pass);
            const std::uint32_t first = plat::tickMs();
            bool stalled = false;
            while (socket.sendTo(bytes, servers[i].address, settings.serverPort).status !=
                   plat::IoStatus::Ok) {
                if (plat::tickMs() - first > settings.sendStallMs) {
                    stalled = true;
                    break;
                }
                // Waits up to 10 ms for the socket to become writable, which keeps the retry loop
                // from spinning.
                plat::PollEntry entry{socket.handle(), false, true};
                plat::poll(std::span(&entry, 1), 10);
            }
            if (stalled) {
                LoginWindows().ShowSmallMessage("Couldn't send for 4 seconds.");
                // Leaves this pass only: the servers after this one get no datagram in it, their
                // send ticks stay 0, and the next pass starts at the first server again.
                break;
            }
            sent[i][pass] = plat::tickMs();
        }
    }
    return sent;
}

void ReceiveEchoes(plat::UdpSocket& socket, const std::vector<ServerListEntry>& servers,
                   const std::vector<std::array<std::uint32_t, kPasses>>& sent) {
    const std::uint32_t window = GetPingSettings().receiveWindowMs;
    const std::uint32_t start = plat::tickMs();
    // Counts datagrams that never left as well, so after a stalled send the loop runs until the
    // window is over.
    const std::size_t wanted = servers.size() * kPasses;
    std::size_t taken = 0;
    while (taken < wanted) {
        const std::uint32_t elapsed = plat::tickMs() - start;
        if (elapsed > window) break;
        plat::PollEntry entry{socket.handle(), true, false};
        // The added millisecond keeps the timeout above zero when the elapsed time equals the
        // window. With a window of 1000 and 400 elapsed it waits up to 601 ms.
        if (plat::poll(std::span(&entry, 1), static_cast<int>(window - elapsed) + 1) <= 0) continue;
        std::array<std::uint8_t, kDatagram> bytes{};
        bytes[2] = bytes[3] = 0xFF;  // a datagram shorter than 4 bytes reads as bogus
        std::uint32_t from = 0;
        std::uint16_t fromPort = 0;
        const plat::IoResult result = socket.recvFrom(bytes, &from, &fromPort);
        if (result.status != plat::IoStatus::Ok) continue;
        // A stranger's datagram is no echo: it neither counts nor shows anything.
        if (!IsServerAddress(servers, from)) continue;
        // Read as signed, the 0xFF filled in above becomes -1 and fails the range test below.
        const auto server = static_cast<std::int8_t>(bytes[2]);
        const auto pass = static_cast<std::int8_t>(bytes[3]);
        if (server < 0 || static_cast<std::size_t>(server) >= servers.size() || pass < 0 ||
            static_cast<std::size_t>(pass) >= kPasses) {
            LoginWindows().ShowSmallMessage("Bogus return ping");
            ++taken;
            continue;
        }
        const auto i = static_cast<std::size_t>(server);
        const auto r = static_cast<std::size_t>(pass);
        // The index must belong to the address the datagram came from; otherwise one listed server
        // could fill another's slot.
        if (servers[i].address != from) continue;
        ++taken;
        if (sent[i][r] == 0) continue;  // never sent in this call
        const std::int64_t trip = static_cast<std::int64_t>(plat::tickMs() - sent[i][r]);
        // Zero marks an unanswered pass, so an answer within the same millisecond is stored as 1;
        // as 0 it would be charged as lost.
        Slots()[i][r] = trip <= 0 ? 1 : static_cast<std::uint32_t>(trip);
    }
}

void FillSums(std::vector<ServerListEntry>& servers) {
    for (std::size_t i = 0; i < servers.size(); ++i) {
        std::uint32_t sum = 0;
        // With 18 answers of 30 ms and two passes lost, the sum is 540 + 400 = 940.
        for (std::uint32_t slot : Slots()[i]) sum += slot == 0 ? kLostReplyMs : slot;
        servers[i].pingSum = static_cast<std::uint16_t>(sum);
    }
}
}  // namespace

PingSettings& GetPingSettings() {
    static PingSettings settings;
    return settings;
}

// Returns 0 for indexes out of range as well as for a pass without an answer.
std::uint32_t PingSlot(std::size_t server, std::size_t pass) {
    return server < Slots().size() && pass < kPasses ? Slots()[server][pass] : 0;
}

void ResetPingSlots() {
    Slots().clear();
}

void PingServerList() {
    MouseManager::BeginBusy();
    MouseManager::SetCursorKind(kBusyCursor);
    std::vector<ServerListEntry>& servers = LoginState().servers;
    // SendPasses and FillSums index the rows by server without a check, so the rows must cover the
    // list before either runs.
    if (Slots().size() < servers.size()) Slots().resize(servers.size(), std::array<std::uint32_t, kPasses>{});
    auto created = plat::UdpSocket::create();
    if (!created) {
        LoginWindows().ShowSmallMessage("Socket Creation Failed");
    } else {
        plat::UdpSocket socket = std::move(*created);
        if (!socket.bind(0, GetPingSettings().localPort).ok()) {
            LoginWindows().ShowSmallMessage("Bind Failed");
        } else {
            // Answers are read only after the last send, so a measured time includes any wait in
            // the socket's buffer.
            const auto sent = SendPasses(socket, servers);
            ReceiveEchoes(socket, servers, sent);
        }
        // Runs after a failed bind too, and then sums what the rows already hold: 4000 for a new
        // row. When no socket could be created the sums are left alone.
        FillSums(servers);
        socket.close();
    }
    MouseManager::EndBusy();
    MouseManager::SetCursorKind(kBusyCursor);
}
