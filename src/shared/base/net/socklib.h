// The socket classes and the client connection: buffers, modes, connect with the seed,
// polling, sending, framing and dispatch, and the handling of a lost connection.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/Result.h"
#include "platform/Net.h"
#include "shared/base/net/CStreamCipher.h"
#include "shared/base/net/PacketDispatch.h"
#include "shared/base/net/PacketWriter.h"
#include "shared/base/net/TrafficMeter.h"

// The WinSock error number of a socket errno; 0 stays 0.
int SocketErrorCode(int systemError);
// The text of a WinSock error number; "UNKNOWN ERROR." for any other.
std::string_view SocketErrorText(int code);
// Copies the text (cut to the buffer, always terminated) and returns its length including
// the terminator.
int GetSocketErrorText(int code, char* buffer, std::size_t size);

// Network start-up. The platform's sockets need no start step, so this only logs; it is
// kept so the start-up order stays as it is on every system.
class CNetInfo {
public:
    CNetInfo();
    ~CNetInfo();
};

class CSocket {
public:
    CSocket();
    virtual ~CSocket() = default;
    CSocket(const CSocket&) = delete;
    CSocket& operator=(const CSocket&) = delete;

    // Closes the socket when there is one: 0, or -1 when there was none.
    int Close();
    // The platform's sockets never block; "blocking" makes flushes and the seed send wait
    // for the socket (up to the blocking time-out setting) instead of returning.
    int SetNonBlocking();
    int SetBlocking();
    bool IsBlocking() const { return m_blocking; }
    bool IsOpen() const { return m_socket.valid(); }
    int Handle() const { return m_socket.handle(); }
    plat::TcpSocket& Socket() { return m_socket; }

protected:
    // Waits until the socket takes data; false on time-out or error.
    bool WaitWritable();

    plat::TcpSocket m_socket;
    bool m_blocking = false;
};

class CMeteredSocket : public CSocket {
public:
    enum Direction { kReceived = 0, kSent = 1 };

    void CountBytes(Direction direction, std::size_t count);
    void CountPacket(Direction direction, std::uint8_t id, std::uint32_t length);

    const TrafficMeter& Meter(Direction direction) const { return m_meters[direction]; }
    const PacketStats& Stats(Direction direction) const { return m_stats[direction]; }
    // The totals are the sums of the statistics by id, so counting a packet is two
    // additions; only the first packet's tick is kept apart.
    TrafficCounter Counter(Direction direction) const {
        return {m_firstTicks[direction], m_stats[direction].TotalCount(), m_stats[direction].TotalBytes()};
    }

protected:
    // Takes the first packet's tick once some packet has been counted: framing counts a
    // poll's packets by id and calls this once, so the clock is not read per packet.
    void NoteFirstTick(Direction direction);

    TrafficMeter m_meters[2];
    PacketStats m_stats[2];
    std::uint32_t m_firstTicks[2] = {0, 0};
};

class CClientSock;
struct ShardConnection;
struct LoginLink;

// The packets of an open group (0x33 01 .. 0x33 00): they stay in the working buffer and
// are handled together when the group ends. Entries are offsets from the group's first
// byte, so they stay right when the buffer is compacted.
class GroupedPackets {
public:
    explicit GroupedPackets(CClientSock& owner);
    void Add(std::span<const std::uint8_t> packet);
    void Flush();
    void Clear() { m_entries.clear(); }
    std::size_t Count() const { return m_entries.size(); }

private:
    struct Entry {
        std::uint32_t offset;
        std::uint32_t length;
    };
    CClientSock& m_owner;
    std::vector<Entry> m_entries;
};

class CClientSock : public CMeteredSocket, public std::enable_shared_from_this<CClientSock> {
public:
    static constexpr std::size_t kBufferSize = 65536;

    CClientSock();

    // Connects (blocking), sends the seed and keys the transforms: 1 on success, else 0.
    int Connect(std::uint32_t address, std::uint16_t port);
    // Keys the stream cipher and derives the receive mask from the seed (Connect does this
    // once the seed is sent; fuzzing calls it to drive the stream without a socket).
    void KeyStream(std::uint32_t seed);
    // Queues a finished packet; its bytes leave on a later poll.
    void Send(const Packet& packet);
    // Queues what a builder returned; a builder's error is logged and nothing is sent.
    void Send(const velmor::Result<Packet>& packet);
    void AppendSendData(std::span<const std::uint8_t> bytes);
    void SelectPoll();
    // Sends what the socket takes; true when bytes remain.
    bool FlushSend();
    void FlushAll();
    static void OnConnectionLost(CClientSock* lost);
    static void TraceError(int code);

    void DecodeAndDispatch();
    // Hands one framed packet (id first, exactly its length) to its handler.
    void DispatchPacket(std::span<const std::uint8_t> packet);

    // What the main loop may wait on for this connection: never reading a socket whose
    // server has closed it, so a closed connection cannot keep the loop awake.
    plat::PollEntry WaitEntry() const;

    // Appends bytes as if the socket had received them (stream mode unmasks them). For
    // tests and fuzzing, which drive the framing without a socket.
    std::size_t InjectReceived(std::span<const std::uint8_t> bytes);

    void SetGameMode(bool on) { m_gameMode = on; }
    void SetStreamMode(bool on) { m_streamMode = on; }
    void SetScramblerOn(bool on) { m_scramblerOn = on; }
    bool GameMode() const { return m_gameMode; }
    bool StreamMode() const { return m_streamMode; }
    bool ScramblerOn() const { return m_scramblerOn; }
    bool Grouping() const { return m_grouping; }
    bool PeerClosed() const { return m_peerClosed; }
    std::uint32_t LocalAddress() const { return m_localAddress; }
    std::size_t SendLength() const { return m_sendLength; }
    std::size_t ReceiveLength() const { return m_receiveLength; }
    std::size_t DecodedLength() const { return m_decodedLength; }
    std::span<const std::uint8_t> SendBuffer() const { return {m_sendBuffer.data(), m_sendLength}; }

    // A message box that a packet of the server raises: shown the first time for each packet
    // id on this connection, later ones are a log line with their count, so that a server
    // cannot raise boxes (modal with a window, kept when headless) as fast as it sends.
    void ShowServerBox(std::uint8_t id, const char* text, const char* caption);

    // The two role flags the login and shard code keep (automatic shard login, in world).
    bool m_autoShardLogin = false;
    bool m_inWorld = false;

private:
    friend class GroupedPackets;

    void DecodeStream();
    // DispatchPacket for a packet whose length framing has already checked.
    void DispatchFramed(std::span<const std::uint8_t> packet);
    // The context handed to the handlers, made again only when the record changes.
    struct FramingContext {
        std::optional<PacketContext> context;
        const ShardConnection* record = nullptr;
    };
    // The packet is counted in Stats; the caller notes the first tick.
    void DispatchFramedInline(std::span<const std::uint8_t> packet, FramingContext& context);
    // The less common cases of a dispatch: a packet inside an open group; the grouping id
    // and ids without a handler; a handler's failed read.
    void DispatchInGroup(std::span<const std::uint8_t> packet);
    void DispatchWithoutHandler(std::span<const std::uint8_t> packet);
    void ReportDropped(std::span<const std::uint8_t> packet, const std::string& why);
    // This connection's record, found again only once the record it found last is gone or
    // serves another connection; null when it has none.
    ShardConnection* OwnRecord();
    ShardConnection* FindOwnRecord();
    // True once framing must stop: a protocol error, or a handler closed this connection.
    bool FramingStopped();
    // A stream that cannot be framed: log, close and report the loss.
    void ProtocolError(const char* what, unsigned value);
    void RemoveFromWorking(std::size_t at, std::size_t count);

    std::uint32_t m_encipheredCount = 0;
    bool m_gameMode = false;
    bool m_streamMode = false;
    bool m_peerClosed = false;
    std::array<std::uint8_t, kBufferSize> m_decodedBuffer{};
    std::size_t m_decodedLength = 0;
    std::uint8_t m_bitPosition = 0;
    std::array<std::uint8_t, kBufferSize> m_receiveBuffer{};
    std::size_t m_receiveLength = 0;
    std::array<std::uint8_t, kBufferSize> m_sendBuffer{};
    std::size_t m_sendLength = 0;
    LoginScrambler m_scrambler;
    bool m_scramblerOn = false;
    std::uint32_t m_localAddress = 0;
    bool m_grouping = false;
    std::uint32_t m_consumedCount = 0;
    GroupedPackets m_groupedPackets;
    CStreamCipher m_cipher;
    ReceiveMask m_receiveMask{};
    std::uint32_t m_maskPosition = 0;

    // Framing state of one DecodeAndDispatch: the bytes already handled at the front of
    // the working buffer (removed once, at the end), and whether to stop framing.
    std::span<std::uint8_t> m_working;
    std::size_t* m_workingLength = nullptr;
    std::size_t m_frameBase = 0;
    bool m_stopFraming = false;
    bool m_openAtFraming = false;
    bool m_framing = false;

    // What dispatching a packet reads besides the packet and this connection: all of it
    // lives as long as the program, so it is looked up once, not through calls per packet.
    struct DispatchLinks {
        const std::uint32_t& removedRecords;
        ShardConnection*& dispatchRecord;
        std::shared_ptr<CClientSock>& main;
        std::shared_ptr<CClientSock>& retired;
        LoginLink& login;
        const std::array<PacketHandler, 256>& handlers;
        std::int32_t& lastPacketId;
    };
    static DispatchLinks GetDispatchLinks();
    const DispatchLinks m_links;
    // The record OwnRecord found last, and the count of removed records then.
    ShardConnection* m_record = nullptr;
    std::uint32_t m_recordRemovedCount = 0;

    // Boxes raised so far by each packet id on this connection.
    std::array<std::uint32_t, 256> m_serverBoxCounts{};
};

// The first IPv4 address of this host's name, 0 when the lookup fails (or the setting).
std::uint32_t LookupLocalAddress();

// The polling pass of the main loop: every record of the connection list in order.
void PollConnectionList();
