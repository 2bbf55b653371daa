// The scripted login and game server on loopback: the server side of the seed, the login
// scrambler, the relay, the game stream's cipher and compression, framed with the packet table.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "core/Result.h"
#include "platform/Net.h"
#include "shared/base/net/CStreamCipher.h"
#include "shared/base/resources/NetSettings.h"

namespace testshard {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kLoginAddress = 0x7F000001;  // 127.0.0.1
constexpr std::uint32_t kGameAddress = 0x7F000002;   // 127.0.0.2

// A named field of an expected packet: the bytes [offset, offset + width).
struct PacketField {
    std::size_t offset = 0;
    std::size_t width = 0;
    std::string name;
};
// A client packet the shard expects, byte for byte, with its fields named for the report.
struct ExpectedPacket {
    std::string name;
    Bytes bytes;
    std::vector<PacketField> fields;
};
// The first difference between `got` and the expected packet number `index`: "packet 3
// (0x06 double click): byte 2 (serial) is 0x12, expected 0x34", or its length; none when equal.
std::optional<std::string> DescribeDifference(std::size_t index, const ExpectedPacket& expected,
                                              const Bytes& got);

// One client connection as the server sees it. Client bytes are undone per packet in the
// mode of that packet: descrambled in the login phase, deciphered in the game stream.
// Server bytes go out plain in the login phase and as compressed, masked chunks after.
class ShardPeer {
public:
    ShardPeer(plat::TcpSocket socket, const LoginScrambleKeys& keys);

    // Reads the 4-byte big-endian seed and keys the descrambler, the keystream and the mask.
    velmor::Result<std::uint32_t> ReadSeed(int timeoutMs);
    // Without a seed (edit server): nothing is scrambled.
    void SkipSeed() { m_phase = Phase::Plain; }
    // The client's stream mode has begun: its next packets are enciphered, and everything
    // sent from here on is compressed and masked.
    void BeginGameStream();

    // The next client packet, framed with the packet table; length bytes as on the wire.
    velmor::Result<Bytes> ExpectPacket(int timeoutMs);
    // The next packet, which must have this id.
    velmor::Result<Bytes> Expect(std::uint8_t id, int timeoutMs);
    // The next packets, which must be exactly these, in order; the error names the first
    // difference by packet, offset and field.
    velmor::Status ExpectPackets(std::span<const ExpectedPacket> expected, int timeoutMs);

    // Sends one packet, or several in one chunk: plain in the login phase, else compressed
    // (one chunk) and masked.
    velmor::Status Send(std::span<const std::uint8_t> bytes);
    // Sends the encoded chunk in pieces cut at `cuts` (offsets into the chunk), each piece
    // written on its own, so the client sees the chunk split across polls.
    velmor::Status SendSplit(std::span<const std::uint8_t> bytes, const std::vector<std::size_t>& cuts,
                             int pauseMs);
    velmor::Status SendRaw(std::span<const std::uint8_t> bytes);

    // Waits until the client closes its side (or the connection fails).
    bool WaitClosed(int timeoutMs);
    void Close() { m_socket.close(); }
    plat::TcpSocket& Socket() { return m_socket; }
    std::uint32_t Seed() const { return m_seed; }
    std::uint64_t RawBytesReceived() const { return m_rawReceived; }

private:
    enum class Phase { Plain, Scrambled, Stream };

    // Makes at least `count` undone bytes available, reading and undoing no more than that.
    velmor::Status Need(std::size_t count, int timeoutMs);
    velmor::Status ReadSome(int timeoutMs);
    Bytes Encode(std::span<const std::uint8_t> bytes);

    plat::TcpSocket m_socket;
    LoginScrambleKeys m_keys;
    Phase m_phase = Phase::Plain;
    std::uint32_t m_seed = 0;
    LoginScrambler m_descrambler;
    CStreamCipher m_decipher;
    ReceiveMask m_mask{};
    std::uint32_t m_maskPosition = 0;
    Bytes m_raw;    // received, not yet undone
    Bytes m_plain;  // undone, not yet framed
    std::uint64_t m_rawReceived = 0;
};

class TestShard {
public:
    explicit TestShard(LoginScrambleKeys keys = GetNetSettings().scrambleKeys) : m_keys(keys) {}
    ~TestShard();

    // Listens on 127.0.0.1 (login) and 127.0.0.2 (game), on ports the system picks.
    velmor::Status Start();
    void Stop();
    std::uint16_t LoginPort() const { return m_loginPort; }
    std::uint16_t GamePort() const { return m_gamePort; }
    // The login.cfg line that points a client at this shard.
    std::string LoginServerLine() const;

    velmor::Result<std::unique_ptr<ShardPeer>> AcceptLogin(int timeoutMs);
    velmor::Result<std::unique_ptr<ShardPeer>> AcceptGame(int timeoutMs);

    // Runs a script on the shard's own thread while the test drives the client; the result
    // is kept for Join. Join waits for the script to end.
    void Run(std::function<velmor::Status(TestShard&)> script);
    velmor::Status Join();
    bool Finished() const { return m_finished; }

private:
    velmor::Result<std::unique_ptr<ShardPeer>> Accept(plat::TcpSocket& listener, int timeoutMs);

    LoginScrambleKeys m_keys;
    plat::TcpSocket m_login, m_game;
    std::uint16_t m_loginPort = 0, m_gamePort = 0;
    std::thread m_thread;
    velmor::Status m_result;
    std::atomic<bool> m_finished{false};
};

// The login's steps as a server plays them, to compose scripts of any path.

// A login connection after its seed, with the account login 0x80 it sent.
struct AccountLogin {
    std::unique_ptr<ShardPeer> peer;
    Bytes account;
};
velmor::Result<AccountLogin> AcceptAccountLogin(TestShard& shard, int timeoutMs);
// The client's next packet past a hardware profile 0xA4, which the shard accepts and never
// requires.
velmor::Result<Bytes> ExpectPastProfile(ShardPeer& peer, int timeoutMs);
// The id the client chose with 0xA0.
velmor::Result<std::uint16_t> ExpectServerChoice(ShardPeer& peer, int timeoutMs);
// 0x91 on `game`, which must carry `key` and the credentials of the account login.
velmor::Status ExpectGameLogin(ShardPeer& game, std::uint32_t key, const Bytes& account, int timeoutMs);
// After a relay to the game address: the game connection, seeded with `key`, its stream begun
// and its 0x91 checked.
velmor::Result<std::unique_ptr<ShardPeer>> AcceptRelayedGame(TestShard& shard, std::uint32_t key,
                                                             const Bytes& account, int timeoutMs);
// The one-byte answers: 0x82 (login refused), 0x85 (character request refused), 0x53.
Bytes ReasonPacket(std::uint8_t id, std::uint8_t reason);
// The play request 0x5D, answered with the login confirmation 0x1B and the login complete 0x55.
velmor::Result<Bytes> AnswerPlay(ShardPeer& game, std::uint32_t serial, int timeoutMs);

// What the standard login script sends and expects.
struct LoginScript {
    // The credentials 0x80 and 0x91 must carry; an empty account accepts any.
    std::string account = "tester";
    std::string password = "secret";
    std::uint32_t relayKey = 0x0BADF00D;
    bool relayToGameAddress = true;  // else relay to the login address (the kept connection)
    int timeoutMs = 5000;
};

// The login as a server plays it: seed, 0x80, 0xA8, (0xA4), 0xA0, 0x8C; then the game
// connection: seed = key, 0x91, 0xA9, 0x5D, 0x1B, 0x55 and 0x5B. Returns the game peer.
velmor::Result<std::unique_ptr<ShardPeer>> RunLoginScript(TestShard& shard, const LoginScript& script);

// Packets the scripts send.
Bytes ServerListPacket(const std::string& name, std::uint32_t address);
Bytes RelayPacket(std::uint32_t address, std::uint16_t port, std::uint32_t key);
Bytes CharacterListPacket(const std::string& name);
// 0x1B with the player's serial, body 400, at the world script's place.
Bytes LoginConfirmPacket(std::uint32_t serial);

}  // namespace testshard
