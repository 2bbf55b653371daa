// The socket classes and the client connection: buffers, modes, connect with the seed,
// polling, sending, framing and dispatch, and the handling of a lost connection.
#include "shared/base/net/socklib.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/net/Huffman.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/LoginPackets.h"
#include "shared/base/net/PacketDispatch.h"
#include "shared/base/net/PacketTable.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/resources/NetSettings.h"

namespace {
constexpr int kReconnectReports = 13;
constexpr std::uint32_t kLossSleepMs = 76;
constexpr std::uint8_t kGroupPacket = ToByte(PacketId::Grouping);

// The ids a secondary game connection passes on; everything else it drops.
constexpr PacketId kSecondaryIds[] = {
    PacketId::Unnamed0E,   PacketId::LoginConfirm, PacketId::Grouping,         PacketId::Unnamed35,
    PacketId::Ping,        PacketId::ServerRelay,  PacketId::CharacterList,    PacketId::VersionRequest,
    PacketId::VersionEcho, PacketId::Extended,     PacketId::GlobalQueueEntry, PacketId::GlobalQueueCount,
};

bool PassedBySecondary(std::uint8_t id) {
    return std::find(std::begin(kSecondaryIds), std::end(kSecondaryIds), static_cast<PacketId>(id)) !=
           std::end(kSecondaryIds);
}

// True when the packet is exactly as long as its table length or its own length field
// says; framing only hands over such packets, a direct caller might not.
bool HasItsLength(std::span<const std::uint8_t> packet) {
    const std::uint8_t id = packet[0];
    if (!IsVariablePacket(id)) return packet.size() == FixedPacketLength(id);
    return packet.size() >= 3 && (static_cast<std::size_t>(packet[1]) << 8 | packet[2]) == packet.size();
}

struct ErrorText {
    int code;
    const char* text;
};

constexpr ErrorText kErrorTexts[] = {
    {10004, "The (blocking) call was canceled through WSACancelBlockingCall."},
    {10013,
     "Attempt to connect datagram socket to broadcast address failed because setsockopt option SO_BROADCAST "
     "is "
     "not enabled."},
    {10014,
     "The name or the namelen parameter is not a valid part of the user address space, the namelen parameter "
     "is "
     "too small, the name parameter contains incorrect address format for the associated address family, or "
     "the "
     "first two bytes of the memory block specified by name does not match the address family associated "
     "with "
     "the socket descriptor s."},
    {10022, "The socket is already bound to an address."},
    {10024, "No more socket descriptors are available."},
    {10035, "The socket is marked as nonblocking and no connections are present to be accepted."},
    {10036,
     "A blocking Windows Sockets 1.1 call is in progress, or the service provider is still processing a "
     "callback "
     "function."},
    {10037,
     "A nonblocking connect call is in progress on the specified socket. Note In order to preserve backward "
     "compatibility, this error is reported as WSAEINVAL to Windows Sockets 1.1 applications that link to "
     "either "
     "WINSOCK.DLL or WSOCK32.DLL."},
    {10038, "The descriptor is not a socket."},
    {10040,
     "The socket is message oriented, and the message is larger than the maximum supported by the underlying "
     "transport."},
    {10041, "The specified protocol is the wrong type for this socket."},
    {10045, "The referenced socket is not of a type that supports the listen operation."},
    {10047, "The specified address family is not supported."},
    {10048,
     "The specified address is already in use. (See the SO_REUSEADDR socket option under setsockopt.)"},
    {10049, "The specified address is not available from the local machine."},
    {10050, "The network subsystem or the associated service provider has failed."},
    {10051, "The network cannot be reached from this host at this time."},
    {10052, "The connection has been broken due to the remote host resetting."},
    {10053,
     "The virtual circuit was terminated due to a time-out or other failure. The application should close "
     "the "
     "socket as it is no longer usable."},
    {10054,
     "The virtual circuit was reset by the remote side executing a 'hard' or 'abortive' close. The "
     "application "
     "should close the socket as it is no longer usable. On a UDP datagram socket this error would indicate "
     "that "
     "a previous send operation resulted in an ICMP 'Port Unreachable' message."},
    {10055, "No buffer space is available. The socket cannot be created."},
    {10056, "The socket is already connected."},
    {10057, "The socket is not connected."},
    {10058,
     "The socket has been shut down; it is not possible to send on a socket after shutdown has been invoked "
     "with "
     "how set to SD_SEND or SD_BOTH."},
    {10060, "Attempt to connect timed out without establishing a connection."},
    {10061, "The attempt to connect was forcefully rejected."},
    {10065, "The remote host cannot be reached from this host at this time."},
    {10093, "A successful WSAStartup must occur before using this function."},
};

struct ErrnoCode {
    int systemError;
    int code;
};

constexpr ErrnoCode kErrnoCodes[] = {
    {EINTR, 10004},        {EACCES, 10013},      {EFAULT, 10014},        {EINVAL, 10022},
    {EMFILE, 10024},       {EWOULDBLOCK, 10035}, {EINPROGRESS, 10036},   {EALREADY, 10037},
    {ENOTSOCK, 10038},     {EMSGSIZE, 10040},    {EPROTOTYPE, 10041},    {EOPNOTSUPP, 10045},
    {EAFNOSUPPORT, 10047}, {EADDRINUSE, 10048},  {EADDRNOTAVAIL, 10049}, {ENETDOWN, 10050},
    {ENETUNREACH, 10051},  {ENETRESET, 10052},   {ECONNABORTED, 10053},  {ECONNRESET, 10054},
    {ENOBUFS, 10055},      {EISCONN, 10056},     {ENOTCONN, 10057},      {EPIPE, 10058},
    {ESHUTDOWN, 10058},    {ETIMEDOUT, 10060},   {ECONNREFUSED, 10061},  {EHOSTUNREACH, 10065},
};

// The debugger output of the original: "source(line): text".
void DebugOut(int line, const char* text) {
    QZReport::print("%s(%d): %s\n", "socklib.cpp", line, text);
}

std::uint32_t NowSeconds() {
    return plat::tickMs() / 1000;
}

// Waits up to the blocking time-out for `entry`; false on time-out or error.
bool WaitFor(plat::PollEntry entry) {
    const int timeout = GetNetSettings().blockingTimeoutMs;
    plat::PollEntry entries[1] = {entry};
    const int ready = plat::poll(entries, timeout > 0 ? timeout : -1);
    return ready > 0 && !entries[0].failed && (entries[0].writable || entries[0].readable);
}
}  // namespace

int SocketErrorCode(int systemError) {
    if (systemError == 0) return 0;
    for (const ErrnoCode& entry : kErrnoCodes)
        if (entry.systemError == systemError) return entry.code;
    return systemError;
}

std::string_view SocketErrorText(int code) {
    for (const ErrorText& entry : kErrorTexts)
        if (entry.code == code) return entry.text;
    return "UNKNOWN ERROR.";
}

int GetSocketErrorText(int code, char* buffer, std::size_t size) {
    const std::string_view text = SocketErrorText(code);
    if (buffer == nullptr || size == 0) return 0;
    const std::size_t length = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return static_cast<int>(length + 1);
}

std::uint32_t LookupLocalAddress() {
    if (GetNetSettings().localAddress) return *GetNetSettings().localAddress;
    const std::string name = plat::hostName();
    if (name.empty()) return 0;
    const auto addresses = plat::resolveIPv4(name);
    return addresses.empty() ? 0 : addresses.front();
}

// --- CNetInfo ---

CNetInfo::CNetInfo() {
    QZReport::print("CNetInfo::CNetInfo(): begin.\n");
}

CNetInfo::~CNetInfo() = default;

// --- CSocket ---

CSocket::CSocket() {
    QZReport::print("CSocket::CSocket() begin.\n");
}

int CSocket::Close() {
    if (!m_socket.valid()) return -1;
    m_socket.close();
    return 0;
}

int CSocket::SetNonBlocking() {
    m_blocking = false;
    return 0;
}

int CSocket::SetBlocking() {
    m_blocking = true;
    return 0;
}

bool CSocket::WaitWritable() {
    plat::PollEntry entry;
    entry.handle = m_socket.handle();
    entry.wantWrite = true;
    return m_socket.valid() && WaitFor(entry);
}

// --- CMeteredSocket ---

void CMeteredSocket::CountBytes(Direction direction, std::size_t count) {
    m_meters[direction].AddBytes(static_cast<std::uint32_t>(count), NowSeconds());
}

void CMeteredSocket::CountPacket(Direction direction, std::uint8_t id, std::uint32_t length) {
    m_stats[direction].Add(id, length);
    NoteFirstTick(direction);
}

void CMeteredSocket::NoteFirstTick(Direction direction) {
    // Only the first packet's tick is kept: once it is, the clock is never read again.
    if (m_firstTicks[direction] == 0 && m_stats[direction].TotalCount() > 0)
        m_firstTicks[direction] = plat::tickMs();
}

CClientSock::DispatchLinks CClientSock::GetDispatchLinks() {
    return DispatchLinks{.removedRecords = Connections::RemovedCount(),
                         .dispatchRecord = Connections::DispatchRecordSlot(),
                         .main = Connections::CurrentConnection(),
                         .retired = Connections::RetiredConnection(),
                         .login = GetLoginLink(),
                         .handlers = PacketHandlerTable(),
                         .lastPacketId = LastPacketId()};
}

// --- GroupedPackets ---

GroupedPackets::GroupedPackets(CClientSock& owner) : m_owner(owner) {
    QZReport::print("GroupedPackets::GroupedPackets(): begin.\n");
}

void GroupedPackets::Add(std::span<const std::uint8_t> packet) {
    const std::uint8_t* groupStart = m_owner.m_working.data() + m_owner.m_frameBase;
    m_entries.push_back(Entry{static_cast<std::uint32_t>(packet.data() - groupStart),
                              static_cast<std::uint32_t>(packet.size())});
    m_owner.m_grouping = true;
    m_owner.m_consumedCount += static_cast<std::uint32_t>(packet.size());
}

void GroupedPackets::Flush() {
    m_owner.m_grouping = false;
    const std::size_t groupStart = m_owner.m_frameBase;
    for (const Entry& entry : m_entries) {
        // A handler that closed this connection ends the group's handling too.
        if (m_owner.FramingStopped()) break;
        m_owner.DispatchFramed(m_owner.m_working.subspan(groupStart + entry.offset, entry.length));
    }
    m_entries.clear();
    m_owner.m_frameBase += m_owner.m_consumedCount;
    m_owner.m_consumedCount = 0;
}

// --- CClientSock ---

CClientSock::CClientSock() : m_groupedPackets(*this), m_links(GetDispatchLinks()) {
    QZReport::print("CClientSock::CClientSock(): begin.\n");
    m_cipher.Reset();
    m_localAddress = LookupLocalAddress();
    BuildHuffmanTree();
}

int CClientSock::Connect(std::uint32_t address, std::uint16_t port) {
    m_grouping = false;
    m_consumedCount = 0;
    m_sendLength = 0;
    m_receiveLength = 0;
    m_peerClosed = false;
    m_socket.close();

    auto created = plat::TcpSocket::create();
    if (!created) {
        DebugOut(__LINE__, "socket creation failed");
        return 0;
    }
    m_socket = std::move(*created);
    m_socket.setNoDelay(true);

    int error = 0;
    plat::ConnectStatus status = m_socket.connect(address, port, &error);
    if (status == plat::ConnectStatus::InProgress) {
        // The connect blocks, as it always has: wait for the outcome.
        status = WaitWritable() && m_socket.finishConnect() == 0 ? plat::ConnectStatus::Connected
                                                                 : plat::ConnectStatus::Failed;
    }
    if (status != plat::ConnectStatus::Connected) {
        Close();
        return 0;
    }

    if (!GetNetSettings().editServer) {
        LoginLink& link = GetLoginLink();
        m_scramblerOn = true;
        if (link.loginSeed == 0) link.loginSeed = m_localAddress;
        const std::uint32_t seed = link.loginSeed;
        m_scrambler.Init(seed, GetNetSettings().scrambleKeys);

        const std::uint8_t seedBytes[4] = {
            static_cast<std::uint8_t>(seed >> 24), static_cast<std::uint8_t>(seed >> 16),
            static_cast<std::uint8_t>(seed >> 8), static_cast<std::uint8_t>(seed)};
        std::size_t sent = 0;
        while (sent < sizeof seedBytes) {
            const plat::IoResult result = m_socket.send(std::span(seedBytes).subspan(sent));
            if (result.status == plat::IoStatus::Ok) {
                sent += result.bytes;
                continue;
            }
            if (result.status == plat::IoStatus::WouldBlock && WaitWritable()) continue;
            Close();
            OnConnectionLost(this);
            return 0;
        }
        CountBytes(kSent, sizeof seedBytes);

        KeyStream(seed);
    } else {
        m_scramblerOn = false;
    }
    SetNonBlocking();
    return 1;
}

void CClientSock::KeyStream(std::uint32_t seed) {
    m_cipher.Init(seed);
    m_receiveMask = DeriveReceiveMask(m_cipher.GetBlock());
    m_maskPosition = 0;
}

void CClientSock::AppendSendData(std::span<const std::uint8_t> bytes) {
    if (!Connections::CurrentConnection()) return;
    if (m_sendLength + bytes.size() > kBufferSize) return;  // dropped whole, as a full buffer always has
    std::uint8_t* out = m_sendBuffer.data() + m_sendLength;
    if (m_scramblerOn && !m_gameMode)
        for (std::size_t i = 0; i < bytes.size(); ++i) out[i] = m_scrambler.Scramble(bytes[i]);
    else if (!bytes.empty())
        std::memcpy(out, bytes.data(), bytes.size());
    m_sendLength += bytes.size();
}

void CClientSock::Send(const Packet& packet) {
    if (packet.size() == 0) return;
    CountPacket(kSent, packet.id(), static_cast<std::uint32_t>(packet.size()));
    AppendSendData(packet.bytes());
}

void CClientSock::Send(const velmor::Result<Packet>& packet) {
    if (!packet) {
        QZReport::warning("CClientSock::Send: not sent: %s.\n", packet.error().message.c_str());
        return;
    }
    Send(*packet);
}

plat::PollEntry CClientSock::WaitEntry() const {
    plat::PollEntry entry;
    entry.handle = m_socket.handle();
    entry.wantRead = m_socket.valid() && !m_peerClosed;
    entry.wantWrite = m_socket.valid() && m_sendLength > 0;
    // Nothing to wait for: no handle at all, since a hang-up is reported whatever is asked.
    if (!entry.wantRead && !entry.wantWrite) entry.handle = -1;
    return entry;
}

void CClientSock::SelectPoll() {
    if (!m_socket.valid()) {
        if (!GetLoginLink().quitting) OnConnectionLost(this);
        return;
    }
    plat::PollEntry entries[1] = {WaitEntry()};
    if (entries[0].wantRead || entries[0].wantWrite) {
        if (plat::poll(entries, 0) < 0) return;
    }
    const plat::PollEntry& ready = entries[0];
    // An error with data still waiting is read first: the recv returns the data, then the
    // error, so the server's last packet (a refusal, say) is not thrown away.
    if (ready.failed && !ready.readable) {
        Close();
        OnConnectionLost(this);
        return;
    }
    if (ready.readable || ready.failed) {
        for (;;) {
            const std::size_t space = kBufferSize - m_receiveLength;
            if (space == 0) break;
            const plat::IoResult result =
                m_socket.recv(std::span(m_receiveBuffer).subspan(m_receiveLength, space));
            if (result.status == plat::IoStatus::WouldBlock) break;
            if (result.status == plat::IoStatus::Closed) {
                // The server closed its side. Nothing else changes (a refusal followed by a
                // close must not become "Connection lost" and a second login); the socket is
                // no longer waited on, and the next failing send reports the loss.
                if (!m_peerClosed)
                    QZReport::message("CClientSock::SelectPoll: the server closed the connection.\n");
                m_peerClosed = true;
                break;
            }
            if (result.status == plat::IoStatus::Error) {
                TraceError(SocketErrorCode(result.error));
                Close();
                OnConnectionLost(this);
                return;
            }
            std::span<std::uint8_t> fresh(m_receiveBuffer.data() + m_receiveLength, result.bytes);
            if (m_streamMode) ApplyReceiveMask(m_receiveMask, m_maskPosition, fresh);
            CountBytes(kReceived, result.bytes);
            m_receiveLength += result.bytes;
            if (result.bytes < space) break;
        }
    }
    if (ready.writable) {
        FlushSend();
        // The flush may have lost the connection; nothing more is done for a dead one.
        if (!m_socket.valid()) return;
    }
    if (m_receiveLength > 0) DecodeAndDispatch();
}

bool CClientSock::FlushSend() {
    if (!m_socket.valid()) {
        if (!GetLoginLink().quitting) OnConnectionLost(this);
        return false;
    }
    if (m_streamMode && m_encipheredCount < m_sendLength) {
        m_cipher.Crypt(std::span(m_sendBuffer).subspan(m_encipheredCount, m_sendLength - m_encipheredCount));
        m_encipheredCount = static_cast<std::uint32_t>(m_sendLength);
    }
    if (m_sendLength == 0) return false;
    if (m_blocking && !WaitWritable()) return true;
    const plat::IoResult result = m_socket.send(std::span(m_sendBuffer).first(m_sendLength));
    std::size_t sent = 0;
    if (result.status == plat::IoStatus::Ok) {
        sent = result.bytes;
    } else if (result.status != plat::IoStatus::WouldBlock) {
        // Would-block is not an error: nothing left, the bytes wait for the next flush.
        TraceError(SocketErrorCode(result.error));
        Close();
        OnConnectionLost(this);
        return false;
    }
    if (sent > 0) {
        std::memmove(m_sendBuffer.data(), m_sendBuffer.data() + sent, m_sendLength - sent);
        m_sendLength -= sent;
        m_encipheredCount -= static_cast<std::uint32_t>(std::min<std::size_t>(sent, m_encipheredCount));
        CountBytes(kSent, sent);
    }
    return m_sendLength > 0;
}

void CClientSock::FlushAll() {
    while (FlushSend()) {
        // Wait for room rather than spin; a socket that never takes more ends the wait.
        if (!WaitWritable()) {
            QZReport::warning("CClientSock::FlushAll: the socket takes no more data; %zu bytes wait.\n",
                              m_sendLength);
            return;
        }
    }
}

void CClientSock::TraceError(int code) {
    DebugOut(__LINE__, std::string(SocketErrorText(code)).c_str());
}

void CClientSock::OnConnectionLost(CClientSock* lost) {
    if (lost == nullptr) return;
    LoginLink& link = GetLoginLink();
    auto& current = Connections::CurrentConnection();
    const bool isMain = current.get() == lost;

    // The record of the lost connection goes, not whichever record is being dispatched.
    if (ShardConnection* record = Connections::Find(lost)) {
        if (lost->IsOpen()) lost->Close();
        // Kept alive as the last closed connection: it may still be on the call stack.
        if (auto self = lost->weak_from_this().lock()) Connections::RetiredConnection() = self;
        Connections::Remove(record);
        if (!isMain) return;
        if (!Connections::List().empty()) {
            if (link.clearWorldForShardSwitch) link.clearWorldForShardSwitch();
            ShardConnection& next = *Connections::List().front();
            if (link.switchToShard)
                link.switchToShard(next);
            else
                current = next.connection;
            return;
        }
    } else {
        if (lost->IsOpen()) lost->Close();
        if (!isMain) return;
    }

    if (!link.loggedIn || link.lossSilenced) return;
    if (!link.connectionLostBoxShown) {
        if (link.deleteDraggedItem) link.deleteDraggedItem();
        if (link.showConnectionLost)
            link.showConnectionLost("Connection lost");
        else
            plat::messageBox("Connection lost", "");
        link.connectionLostBoxShown = true;
    }
    if (--link.reconnectCounter <= 0) {
        link.reconnectCounter = kReconnectReports;
        if (!link.inGame) {
            if (auto self = lost->weak_from_this().lock()) Connections::RetiredConnection() = self;
            current = std::make_shared<CClientSock>();
            if (link.chooseServer) link.chooseServer(0);
            auto fresh = current;
            if (fresh->Connect(link.connectAddress, link.connectPort)) {
                // The new connection needs a record, or nothing would ever poll it.
                Connections::Append(fresh);
                if (link.verifyAccount)
                    link.verifyAccount(link.accountName, link.accountPassword, link.loginKey);
                else
                    fresh->Send(
                        BuildAccountLoginPacket(link.accountName, link.accountPassword, link.loginKey));
            }
        }
    }
    if (link.drawFrame) link.drawFrame();
    plat::sleepMs(kLossSleepMs);
}

// --- framing and dispatch ---

std::size_t CClientSock::InjectReceived(std::span<const std::uint8_t> bytes) {
    const std::size_t count = std::min(bytes.size(), kBufferSize - m_receiveLength);
    std::span<std::uint8_t> fresh(m_receiveBuffer.data() + m_receiveLength, count);
    if (count > 0) std::memcpy(fresh.data(), bytes.data(), count);
    if (m_streamMode) ApplyReceiveMask(m_receiveMask, m_maskPosition, fresh);
    m_receiveLength += count;
    return count;
}

void CClientSock::DecodeStream() {
    const HuffmanProgress progress =
        DecodeHuffman(std::span(m_receiveBuffer).first(m_receiveLength), m_bitPosition,
                      std::span(m_decodedBuffer).subspan(m_decodedLength));
    m_decodedLength += progress.written;
    std::memmove(m_receiveBuffer.data(), m_receiveBuffer.data() + progress.consumedBytes,
                 m_receiveLength - progress.consumedBytes);
    m_receiveLength -= progress.consumedBytes;
    m_bitPosition = progress.bitPosition;
}

void CClientSock::RemoveFromWorking(std::size_t at, std::size_t count) {
    std::size_t& length = *m_workingLength;
    std::memmove(m_working.data() + at, m_working.data() + at + count, length - at - count);
    length -= count;
}

bool CClientSock::FramingStopped() {
    if (m_openAtFraming && !m_socket.valid()) m_stopFraming = true;
    return m_stopFraming;
}

void CClientSock::ProtocolError(const char* what, unsigned value) {
    QZReport::error("CClientSock::DecodeAndDispatch: %s (%u); closing the connection.\n", what, value);
    m_stopFraming = true;
    Close();
    OnConnectionLost(this);
}

void CClientSock::DispatchPacket(std::span<const std::uint8_t> packet) {
    if (packet.empty()) return;
    if (!HasItsLength(packet)) {
        QZReport::warning(
            "CClientSock::DispatchPacket: packet 0x%02X (%s) of %zu bytes dropped: not its length.\n",
            packet[0], PacketName(packet[0]), packet.size());
        return;
    }
    DispatchFramed(packet);
}

ShardConnection* CClientSock::FindOwnRecord() {
    m_record = Connections::Find(this);
    m_recordRemovedCount = m_links.removedRecords;
    return m_record;
}

// Records are destroyed only through the list, which counts them: while the count is the
// same, the record found last is alive, and it is still this connection's while it holds
// this connection (a relay hands a record a fresh one).
inline ShardConnection* CClientSock::OwnRecord() {
    if (m_record == nullptr || m_recordRemovedCount != m_links.removedRecords ||
        m_record->connection.get() != this) [[unlikely]]
        return FindOwnRecord();
    return m_record;
}

void CClientSock::DispatchInGroup(std::span<const std::uint8_t> packet) {
    if (packet[0] != kGroupPacket) {
        m_groupedPackets.Add(packet);
    } else if (packet[1] == 0) {
        m_consumedCount += 2;
        m_groupedPackets.Flush();
    } else {
        // A second group start inside a group is dropped.
        RemoveFromWorking(static_cast<std::size_t>(packet.data() - m_working.data()), 2);
    }
}

void CClientSock::DispatchWithoutHandler(std::span<const std::uint8_t> packet) {
    const std::uint8_t id = packet[0];
    std::int32_t& lastPacketId = m_links.lastPacketId;
    if (id == kGroupPacket) {
        if (packet[1] != 0) m_grouping = true;
        lastPacketId = id;
        return;
    }
    char text[64];
    std::snprintf(text, sizeof text, "Unknown Packet: %d (last packet %d)", id, lastPacketId);
    ShowServerBox(id, text, "Oops");
    lastPacketId = id;
}

// The path of nearly every packet, kept small and inlined into the framing loop; ids
// without a handler and failed reads go out of line. Groups are the callers' business.
[[gnu::always_inline]] inline void CClientSock::DispatchFramedInline(std::span<const std::uint8_t> packet,
                                                                     FramingContext& context) {
    const std::uint8_t id = packet[0];
    ShardConnection* record = OwnRecord();
    if (record == nullptr) return;  // no record: nobody could handle it
    m_links.dispatchRecord = record;

    std::shared_ptr<CClientSock>& main = m_links.main;
    if (m_streamMode && main.get() != this) [[unlikely]] {
        if (!PassedBySecondary(id)) return;
    }

    m_stats[kReceived].Add(id, static_cast<std::uint32_t>(packet.size()));

    const PacketHandler handler = m_links.handlers[id];
    if (handler == nullptr) [[unlikely]] {
        DispatchWithoutHandler(packet);
        return;
    }
    // The context holds only references that stay the same from packet to packet, apart
    // from the id and the record: it is made again only when the record changes.
    if (context.record != record) [[unlikely]] {
        context.context.emplace(PacketContext{.id = static_cast<PacketId>(id),
                                              .connection = *this,
                                              .record = *record,
                                              .mainConnection = main,
                                              .retiredConnection = m_links.retired,
                                              .login = m_links.login});
        context.record = record;
    }
    context.context->id = static_cast<PacketId>(id);
    // Set before the call, as no handler reads it: the id need not live across the call.
    m_links.lastPacketId = id;
    // The header size from the table entry, worked out here rather than kept from the
    // framing: one value fewer to hold in a register. The variable flag, bit 15, shifted down
    // to 2 gives 3 or 1 with no branch (measurably faster here than a choice).
    static_assert(kPacketVariable == 0x8000);
    const std::size_t header = 1 + ((PacketLengths[id] & kPacketVariable) >> 14);
    const velmor::Status handled = handler(*context.context, velmor::ByteReader(packet.subspan(header)));
    if (!handled) [[unlikely]]
        ReportDropped(packet, handled.error().message);
}

void CClientSock::DispatchFramed(std::span<const std::uint8_t> packet) {
    if (m_grouping) {
        DispatchInGroup(packet);
        return;
    }
    FramingContext context;
    DispatchFramedInline(packet, context);
    NoteFirstTick(kReceived);
}

void CClientSock::ReportDropped(std::span<const std::uint8_t> packet, const std::string& why) {
    QZReport::warning("CClientSock::DispatchPacket: packet 0x%02X (%s) of %zu bytes dropped: %s.\n",
                      packet[0], PacketName(packet[0]), packet.size(), why.c_str());
}

void CClientSock::DecodeAndDispatch() {
    if (m_framing) return;  // handlers never poll their own connection
    // A handler may drop the last reference (a relay or a loss); the object lives to the end.
    auto keepAlive = weak_from_this().lock();
    m_framing = true;
    // The working buffer is chosen once per call: a relay that keeps this connection turns
    // stream mode on while its bytes, received before, are still plain.
    const bool streamMode = m_streamMode;
    if (streamMode) DecodeStream();
    m_working =
        streamMode ? std::span<std::uint8_t>(m_decodedBuffer) : std::span<std::uint8_t>(m_receiveBuffer);
    m_workingLength = streamMode ? &m_decodedLength : &m_receiveLength;
    const std::span<std::uint8_t> working = m_working;
    std::size_t& length = *m_workingLength;
    m_frameBase = 0;
    m_stopFraming = false;
    m_openAtFraming = m_socket.valid();

    // The whole length of the packet at `at`: 1 while nothing is here, 0 after a protocol
    // error.
    auto frame = [&](std::size_t at, std::size_t available) -> std::size_t {
        if (available == 0) [[unlikely]]
            return 1;
        const std::uint8_t id = working[at];
        const std::uint16_t entry = PacketLengths[id];
        if (entry == 0) [[unlikely]] {
            ProtocolError("packet id beyond the table", id);
            return 0;
        }
        if ((entry & kPacketVariable) == 0) [[likely]]
            return entry;
        if (available < 3) [[unlikely]]
            return 3;  // the length field is not all here yet
        const std::size_t need = static_cast<std::size_t>(working[at + 1]) << 8 | working[at + 2];
        if (need < 3) [[unlikely]] {
            ProtocolError("variable packet length below 3", static_cast<unsigned>(need));
            return 0;
        }
        return need;
    };

    // The frame base lives in a register while packets are dispatched one by one; only the
    // group's bookkeeping, which works on the member, moves it otherwise.
    std::size_t frameBase = 0;
    FramingContext context;
    for (;;) {
        if (m_grouping) [[unlikely]] {
            if (FramingStopped()) break;
            const std::size_t at = frameBase + m_consumedCount;
            const std::size_t available = length - at;
            const std::size_t need = frame(at, available);
            if (need == 0) break;
            m_frameBase = frameBase;
            // A group that would not fit in the buffer is handled now, so the buffer can
            // never fill up with a group that waits for its end.
            if (m_consumedCount + need > kBufferSize) {
                m_groupedPackets.Flush();
            } else if (available >= need) {
                DispatchInGroup(working.subspan(at, need));
            } else {
                break;
            }
            frameBase = m_frameBase;
            if (m_stopFraming) break;
            continue;
        }
        // Outside a group nothing has been put aside: the packet starts at the base.
        if (FramingStopped()) [[unlikely]]
            break;
        const std::size_t available = length - frameBase;
        const std::size_t need = frame(frameBase, available);
        // A packet is framed as soon as all of it is here, a one-byte packet included.
        if (need == 0 || available < need) break;
        const std::span<const std::uint8_t> packet = working.subspan(frameBase, need);
        // Outside a group nothing but this loop moves the base, and the dispatch does not
        // read it: moved first, it need not live across the handler's call.
        frameBase += need;
        DispatchFramedInline(packet, context);
    }
    m_frameBase = frameBase;
    NoteFirstTick(kReceived);

    if (m_stopFraming) {
        // A closed connection keeps nothing: the rest of its stream is never framed.
        length = 0;
        m_consumedCount = 0;
        m_grouping = false;
        m_groupedPackets.Clear();
    } else if (m_frameBase > 0) {
        // Handled bytes leave the buffer once per call instead of once per packet.
        std::memmove(working.data(), working.data() + m_frameBase, length - m_frameBase);
        length -= m_frameBase;
    }
    m_frameBase = 0;
    m_framing = false;
}

void CClientSock::ShowServerBox(std::uint8_t id, const char* text, const char* caption) {
    const std::uint32_t count = ++m_serverBoxCounts[id];
    if (count == 1) {
        plat::messageBox(text, caption);
        return;
    }
    // Powers of two only: a flood leaves a few lines, not one per packet.
    if ((count & (count - 1)) == 0)
        QZReport::warning(
            "CClientSock: box of packet 0x%02X raised %u times on this connection, shown once: %s\n", id,
            count, text);
}

// --- the polling pass ---

void PollConnectionList() {
    auto& records = Connections::List();
    for (auto it = records.begin(); it != records.end();) {
        ShardConnection* record = it->get();
        Connections::SetDispatchRecord(record);
        // Held for the poll: the loss handling may drop the record and the connection.
        std::shared_ptr<CClientSock> connection = record->connection;
        if (record->closeRequested && connection) connection->Close();
        if (connection) connection->SelectPoll();
        if (Connections::DispatchRecord() != record) break;  // the poll removed the record
        ++it;
    }
    Connections::SetDispatchRecord(nullptr);
}
