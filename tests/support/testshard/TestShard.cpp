// The scripted login and game server on loopback: the server side of the seed, the login
// scrambler, the relay, the game stream's cipher and compression, framed with the packet table.
#include "support/testshard/TestShard.h"

#include "support/testshard/WorldPackets.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "core/ByteReader.h"
#include "shared/base/net/PacketTable.h"
#include "support/testshard/HuffmanEncoder.h"

namespace testshard {
namespace {
using Clock = std::chrono::steady_clock;

// Callers fix one deadline and pass on what is left of it, so several waits share one time limit.
// A deadline already past gives 0, not a negative wait.
int MsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<decltype(left)>(left, 0));
}

// A failed handle counts as ready, so the caller's next recv, send or accept reports the error
// instead of a time-out.
bool WaitFor(int handle, bool write, int timeoutMs) {
    plat::PollEntry entry;
    entry.handle = handle;
    entry.wantRead = !write;
    entry.wantWrite = write;
    plat::PollEntry entries[1] = {entry};
    return plat::poll(entries, timeoutMs) > 0 &&
           (entries[0].readable || entries[0].writable || entries[0].failed);
}

// A text field of `width` bytes, zero-padded; longer text is cut.
void PutText(velmor::ByteWriter& out, const std::string& text, std::size_t width) {
    const std::size_t length = std::min(text.size(), width);
    out.text(std::string_view(text).substr(0, length));
    // Text that fills the whole width gets no closing zero; "Velmor Test Shard" in 32 bytes gets
    // 15.
    out.zeros(width - length);
}

// A variable packet: its length goes in bytes 1-2 once all of it is written.
Bytes FinishVariable(velmor::ByteWriter& out) {
    // The caller must have written a two-byte placeholder right after the id, or the patch would
    // overwrite body bytes. The length counts the id and itself.
    out.patchU16be(1, static_cast<std::uint16_t>(out.size()));
    return out.take();
}

// The text field of `width` bytes at `at`, cut at its first zero; empty when the packet is short.
std::string TextField(const Bytes& packet, std::size_t at, std::size_t width) {
    velmor::ByteReader reader(packet);
    if (!reader.seek(at)) return {};
    auto text = reader.readFixedString(width);
    return text ? *text : std::string();
}
}  // namespace

// --- ShardPeer ---

ShardPeer::ShardPeer(plat::TcpSocket socket, const LoginScrambleKeys& keys)
    : m_socket(std::move(socket)), m_keys(keys) {}

// Stores the bytes as they came, because the phase that decides how to undo them may change before
// they are used. Success can still mean that nothing was added, so Need checks again in its loop.
velmor::Status ShardPeer::ReadSome(int timeoutMs) {
    if (!WaitFor(m_socket.handle(), false, timeoutMs))
        return velmor::MakeError("time-out waiting for the client");
    std::uint8_t buffer[65536];
    const plat::IoResult result = m_socket.recv(buffer);
    if (result.status == plat::IoStatus::Closed) return velmor::MakeError("the client closed the connection");
    if (result.status == plat::IoStatus::Error)
        return velmor::MakeError("recv failed: " + std::to_string(result.error));
    if (result.status == plat::IoStatus::Ok) {
        m_raw.insert(m_raw.end(), buffer, buffer + result.bytes);
        m_rawReceived += result.bytes;
    }
    return {};
}

// `count` is the total wanted in m_plain, not an addition to it. Only the bytes needed are moved
// and undone, since later ones may belong to another phase: if the seed and a 62-byte packet
// arrive in one read, 4 bytes move and 62 stay raw until ReadSeed has set the keys and the phase.
velmor::Status ShardPeer::Need(std::size_t count, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_plain.size() < count) {
        if (m_raw.empty()) {
            TRY(ReadSome(MsLeft(deadline)));
            continue;
        }
        // Moved across once and undone where it lands.
        const std::size_t take = std::min(count - m_plain.size(), m_raw.size());
        // An index, because the insert may move the vector's storage; the span is made after it.
        const std::size_t start = m_plain.size();
        m_plain.insert(m_plain.end(), m_raw.begin(), m_raw.begin() + take);
        m_raw.erase(m_raw.begin(), m_raw.begin() + take);
        const std::span<std::uint8_t> piece(m_plain.data() + start, take);
        if (m_phase == Phase::Scrambled) m_descrambler.Apply(piece);
        if (m_phase == Phase::Stream) m_decipher.Crypt(piece);
    }
    return {};
}

// Must be the first read on a connection: the seed keys everything that follows. The phase changes
// last, after the four seed bytes have been taken out, so that the next packet starts at
// m_plain[0].
velmor::Result<std::uint32_t> ShardPeer::ReadSeed(int timeoutMs) {
    TRY(Need(4, timeoutMs));
    m_seed = TRY(velmor::ByteReader(m_plain).readU32BE());
    m_plain.erase(m_plain.begin(), m_plain.begin() + 4);
    m_descrambler.Init(m_seed, m_keys);
    m_decipher.Reset();
    // The game cipher is keyed now although it is not used before BeginGameStream, so a connection
    // kept through the relay goes on with this seed.
    m_decipher.Init(m_seed);
    // The client keys its mask from its own keystream, which is this one.
    m_mask = DeriveReceiveMask(m_decipher.GetBlock());
    m_maskPosition = 0;
    m_phase = Phase::Scrambled;
    return m_seed;
}

// Changes only the phase, so ReadSeed must have set the keys and the mask before. From here Need
// undoes bytes with the game cipher and Encode compresses and masks; bytes still in m_raw are
// treated as game stream, those already in m_plain stay as they are.
void ShardPeer::BeginGameStream() {
    m_phase = Phase::Stream;
}

// The calls to Need leave the bytes in m_plain, and a packet is removed only when it is complete.
// A time-out halfway therefore loses nothing: the next call starts at the same id.
velmor::Result<Bytes> ShardPeer::ExpectPacket(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    TRY(Need(1, MsLeft(deadline)));
    const std::uint8_t id = m_plain[0];
    if (!IsKnownPacketId(id)) return velmor::MakeError("client sent unknown packet id " + std::to_string(id));
    std::size_t length = FixedPacketLength(id);
    if (IsVariablePacket(id)) {
        TRY(Need(3, MsLeft(deadline)));
        // Big-endian, and counting the id and the length bytes: 00 0A means 10 bytes in all, 7 of
        // them after the header.
        length = static_cast<std::size_t>(m_plain[1]) << 8 | m_plain[2];
        if (length < 3) return velmor::MakeError("client sent a variable packet shorter than 3 bytes");
    }
    TRY(Need(length, MsLeft(deadline)));
    Bytes packet(m_plain.begin(), m_plain.begin() + length);
    m_plain.erase(m_plain.begin(), m_plain.begin() + length);
    return packet;
}

velmor::Result<Bytes> ShardPeer::Expect(std::uint8_t id, int timeoutMs) {
    Bytes packet = TRY(ExpectPacket(timeoutMs));
    // The packet has been taken from the stream by now, so a mismatch cannot be retried with
    // another id. The message gives ids in decimal: 0x80 appears as 128.
    if (packet[0] != id)
        return velmor::MakeError("expected packet " + std::to_string(id) + ", got " +
                                 std::to_string(packet[0]));
    return packet;
}

// Before the game stream, bytes go out as they are. After it, each call makes one compressed chunk
// with its own end symbol, and the mask goes over the compressed bytes, so the client has to
// unmask before it decompresses.
Bytes ShardPeer::Encode(std::span<const std::uint8_t> bytes) {
    if (m_phase != Phase::Stream) return Bytes(bytes.begin(), bytes.end());
    Bytes chunk = HuffmanEncode(bytes);
    ApplyReceiveMask(m_mask, m_maskPosition, chunk);
    return chunk;
}

velmor::Status ShardPeer::SendRaw(std::span<const std::uint8_t> bytes) {
    std::size_t sent = 0;
    // One limit of 10 seconds for the whole buffer, looked at only when the socket will take no
    // more.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (sent < bytes.size()) {
        const plat::IoResult result = m_socket.send(bytes.subspan(sent));
        if (result.status == plat::IoStatus::Ok) {
            sent += result.bytes;
        } else if (result.status == plat::IoStatus::WouldBlock) {
            if (!WaitFor(m_socket.handle(), true, MsLeft(deadline)))
                return velmor::MakeError("time-out sending to the client");
        } else {
            return velmor::MakeError("send failed: " + std::to_string(result.error));
        }
    }
    return {};
}

velmor::Status ShardPeer::Send(std::span<const std::uint8_t> bytes) {
    return SendRaw(Encode(bytes));
}

velmor::Status ShardPeer::SendSplit(std::span<const std::uint8_t> bytes, const std::vector<std::size_t>& cuts,
                                    int pauseMs) {
    // Encoded once as a whole and cut afterwards, so the cuts are offsets into the encoded chunk
    // and the client still gets a single chunk.
    const Bytes chunk = Encode(bytes);
    std::size_t from = 0;
    std::vector<std::size_t> ends = cuts;
    ends.push_back(chunk.size());
    for (std::size_t end : ends) {
        // Cuts past the end or out of order shrink to empty pieces, which are not sent, so a
        // caller may pass more cuts than there are bytes. A 5-byte chunk with cuts 2 and 9 goes
        // out as bytes 0-1 and 2-4, and the end added above yields nothing more.
        end = std::min(std::max(end, from), chunk.size());
        if (end > from) TRY(SendRaw(std::span(chunk).subspan(from, end - from)));
        from = end;
        if (pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
    return {};
}

bool ShardPeer::WaitClosed(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (!WaitFor(m_socket.handle(), false, MsLeft(deadline))) return false;
        std::uint8_t buffer[4096];
        const plat::IoResult result = m_socket.recv(buffer);
        // An error counts as closed too: a client may reset the connection instead of ending it in
        // order.
        if (result.status == plat::IoStatus::Closed || result.status == plat::IoStatus::Error) return true;
        if (result.status == plat::IoStatus::Ok) m_raw.insert(m_raw.end(), buffer, buffer + result.bytes);
        // Needed because a client that keeps sending makes the wait above succeed even with no
        // time left.
        if (MsLeft(deadline) == 0) return false;
    }
}

// One deadline covers the whole list, and the first missing or different packet ends it. Packets
// are numbered from 0 in the messages.
velmor::Status ShardPeer::ExpectPackets(std::span<const ExpectedPacket> expected, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        auto got = ExpectPacket(MsLeft(deadline));
        if (!got)
            return velmor::MakeError("packet " + std::to_string(i) + " (" + expected[i].name +
                                     ") never came: " + got.error().message);
        if (auto difference = DescribeDifference(i, expected[i], *got)) return velmor::MakeError(*difference);
    }
    return {};
}

// Gives nullopt when the packets are equal. Bytes are compared before sizes, so a variable packet
// of the wrong length usually shows up as a difference in its length field at byte 1 or 2; the
// size message is for packets that agree as far as the shorter one goes.
std::optional<std::string> DescribeDifference(std::size_t index, const ExpectedPacket& expected,
                                              const Bytes& got) {
    auto hex = [](unsigned value) {
        char text[8];
        std::snprintf(text, sizeof text, "0x%02X", value);
        return std::string(text);
    };
    const std::string packet = "packet " + std::to_string(index) + " (" + expected.name + ")";
    const std::size_t common = std::min(got.size(), expected.bytes.size());
    for (std::size_t at = 0; at < common; ++at) {
        if (got[at] == expected.bytes[at]) continue;
        std::string field = "unnamed";
        // The search does not stop at a match, so where fields overlap the last one listed gives
        // the name.
        for (const PacketField& f : expected.fields)
            if (at >= f.offset && at < f.offset + f.width) field = f.name;
        return packet + ": byte " + std::to_string(at) + " (" + field + ") is " + hex(got[at]) +
               ", expected " + hex(expected.bytes[at]);
    }
    if (got.size() != expected.bytes.size())
        return packet + ": " + std::to_string(got.size()) + " bytes, expected " +
               std::to_string(expected.bytes.size());
    return std::nullopt;
}

// --- TestShard ---

TestShard::~TestShard() {
    // Joined before the listeners close, because a running script may still be accepting on them.
    if (m_thread.joinable()) m_thread.join();
    Stop();
}

velmor::Status TestShard::Start() {
    m_login = TRY(plat::TcpSocket::create());
    TRY(m_login.listen(kLoginAddress, 0));
    // Known only after listening, since port 0 asks the system for a free one.
    m_loginPort = m_login.localPort();
    m_game = TRY(plat::TcpSocket::create());
    TRY(m_game.listen(kGameAddress, 0));
    m_gamePort = m_game.localPort();
    return {};
}

// Closes the listeners alone; connections already accepted belong to their ShardPeer and live on.
void TestShard::Stop() {
    m_login.close();
    m_game.close();
}

std::string TestShard::LoginServerLine() const {
    return "LoginServer=127.0.0.1," + std::to_string(m_loginPort);
}

velmor::Result<std::unique_ptr<ShardPeer>> TestShard::Accept(plat::TcpSocket& listener, int timeoutMs) {
    if (!WaitFor(listener.handle(), false, timeoutMs))
        return velmor::MakeError("no client connected in time");
    plat::TcpSocket socket = listener.accept();
    if (!socket.valid()) return velmor::MakeError("accept failed");
    // Lets small writes leave at once instead of being gathered, which the pieces of SendSplit
    // depend on.
    socket.setNoDelay(true);
    return std::make_unique<ShardPeer>(std::move(socket), m_keys);
}

velmor::Result<std::unique_ptr<ShardPeer>> TestShard::AcceptLogin(int timeoutMs) {
    return Accept(m_login, timeoutMs);
}

velmor::Result<std::unique_ptr<ShardPeer>> TestShard::AcceptGame(int timeoutMs) {
    return Accept(m_game, timeoutMs);
}

void TestShard::Run(std::function<velmor::Status(TestShard&)> script) {
    // Assigning to a thread that is still joinable would terminate the program, so an earlier
    // script is waited for first.
    if (m_thread.joinable()) m_thread.join();
    m_finished = false;
    m_thread = std::thread([this, script = std::move(script)] {
        // The result is stored before the finished flag is set.
        m_result = script(*this);
        m_finished = true;
    });
}

// Reads the result after the thread has ended. A second call finds nothing to join and returns the
// same result.
velmor::Status TestShard::Join() {
    if (m_thread.joinable()) m_thread.join();
    return m_result;
}

// --- packets ---

//   0xA8  length u16 | login key u8 | count u16 | count x (id u16, name 32, percent u8, zone i8, ip u32)
Bytes ServerListPacket(const std::string& name, std::uint32_t address) {
    velmor::ByteWriter packet;
    packet.u8(0xA8);
    // Holds the place of the length. With one entry of 40 bytes, FinishVariable writes 3 + 1 + 2 +
    // 40 = 46.
    packet.u16be(0);
    packet.u8(0x01);
    packet.u16be(1);
    packet.u16be(0);
    PutText(packet, name, 32);
    packet.u8(0);  // percent full
    packet.u8(0);  // time zone
    packet.u32be(address);
    return FinishVariable(packet);
}

//   0x8C  ip u32 | port u16 | key u32
Bytes RelayPacket(std::uint32_t address, std::uint16_t port, std::uint32_t key) {
    velmor::ByteWriter packet;
    packet.u8(0x8C);
    packet.u32be(address);
    packet.u16be(port);
    packet.u32be(key);
    // No length field to patch: the packet is 1 + 4 + 2 + 4 = 11 bytes.
    return packet.take();
}

//   0xA9  length u16 | unused u8 | 5 x (name 30, password 30) | cities u8 | cities x 63
Bytes CharacterListPacket(const std::string& name) {
    velmor::ByteWriter packet;
    packet.u8(0xA9);
    packet.u16be(0);
    packet.u8(0);
    // All five slots are written even though only the first has a name; an empty name becomes 30
    // zeros. With the one city of 63 bytes the packet comes to 4 + 300 + 1 + 63 = 368 bytes.
    for (int slot = 0; slot < 5; ++slot) {
        PutText(packet, slot == 0 ? name : std::string(), 30);
        packet.zeros(30);
    }
    packet.u8(1);
    packet.u8(0);
    PutText(packet, "Essarund", 31);
    PutText(packet, "The Gate", 31);
    return FinishVariable(packet);
}

//   0x1B  a real one: the serial, the human body, the world script's place and the whole map
Bytes LoginConfirmPacket(std::uint32_t serial) {
    LoginConfirm confirm;
    confirm.serial = serial;
    confirm.place = {kWorldX, kWorldY, 0, 2};
    return LoginConfirmPacket(confirm);
}

velmor::Result<AccountLogin> AcceptAccountLogin(TestShard& shard, int timeoutMs) {
    AccountLogin login;
    login.peer = TRY(shard.AcceptLogin(timeoutMs));
    // Has to come before the account packet is read, because the seed keys the descrambler that
    // undoes it.
    TRY(login.peer->ReadSeed(timeoutMs));
    login.account = TRY(login.peer->Expect(0x80, timeoutMs));
    return login;
}

velmor::Result<Bytes> ExpectPastProfile(ShardPeer& peer, int timeoutMs) {
    Bytes packet = TRY(peer.ExpectPacket(timeoutMs));
    // Skips a single 0xA4; the read after it gets the full `timeoutMs` again.
    if (packet[0] == 0xA4) packet = TRY(peer.ExpectPacket(timeoutMs));
    return packet;
}

velmor::Result<std::uint16_t> ExpectServerChoice(ShardPeer& peer, int timeoutMs) {
    const Bytes choice = TRY(ExpectPastProfile(peer, timeoutMs));
    if (choice[0] != 0xA0 || choice.size() != 3)
        return velmor::MakeError("expected 0xA0 after the server list");
    return static_cast<std::uint16_t>(choice[1] << 8 | choice[2]);
}

// The four key bytes after the id move the fields along: account and password are at 5 and 35
// here, and at 1 and 31 in the 0x80 packet. They are compared as text up to the first zero, so
// bytes after it do not matter.
velmor::Status ExpectGameLogin(ShardPeer& game, std::uint32_t key, const Bytes& account, int timeoutMs) {
    const Bytes gameLogin = TRY(game.Expect(0x91, timeoutMs));
    velmor::ByteReader reader(gameLogin);
    TRY(reader.skip(1));
    if (TRY(reader.readU32BE()) != key || TextField(gameLogin, 5, 30) != TextField(account, 1, 30) ||
        TextField(gameLogin, 35, 30) != TextField(account, 31, 30))
        return velmor::MakeError("0x91 carries the wrong key, account or password");
    return {};
}

velmor::Result<std::unique_ptr<ShardPeer>> AcceptRelayedGame(TestShard& shard, std::uint32_t key,
                                                             const Bytes& account, int timeoutMs) {
    auto game = TRY(shard.AcceptGame(timeoutMs));
    if (TRY(game->ReadSeed(timeoutMs)) != key)
        return velmor::MakeError("the game connection's seed is not the relay key");
    // Must come between the seed and 0x91, which already arrives under the game cipher.
    game->BeginGameStream();
    TRY(ExpectGameLogin(*game, key, account, timeoutMs));
    return game;
}

Bytes ReasonPacket(std::uint8_t id, std::uint8_t reason) {
    return {id, reason};
}

velmor::Result<Bytes> AnswerPlay(ShardPeer& game, std::uint32_t serial, int timeoutMs) {
    Bytes play = TRY(game.Expect(0x5D, timeoutMs));
    Bytes answer = LoginConfirmPacket(serial);
    // Goes into the same Send as the login confirmation, so the client has to frame two packets
    // out of one compressed chunk.
    answer.push_back(0x55);
    TRY(game.Send(answer));
    return play;
}

// Plays the server from the first connection to the character list and returns the peer that
// carries the game stream. An empty `account` in the script skips the check of the password as
// well.
velmor::Result<std::unique_ptr<ShardPeer>> RunLoginScript(TestShard& shard, const LoginScript& script) {
    const int t = script.timeoutMs;
    AccountLogin login = TRY(AcceptAccountLogin(shard, t));
    if (!script.account.empty() && (TextField(login.account, 1, 30) != script.account ||
                                    TextField(login.account, 31, 30) != script.password))
        return velmor::MakeError("0x80 carries the wrong account or password");
    TRY(login.peer->Send(ServerListPacket("Velmor Test Shard", kGameAddress)));
    TRY(ExpectServerChoice(*login.peer, t));

    // The address chosen here also decides the path below: the game address brings a new
    // connection with its own seed, the login address keeps the present one.
    const std::uint32_t target = script.relayToGameAddress ? kGameAddress : kLoginAddress;
    const std::uint16_t port = script.relayToGameAddress ? shard.GamePort() : shard.LoginPort();
    TRY(login.peer->Send(RelayPacket(target, port, script.relayKey)));

    std::unique_ptr<ShardPeer> game;
    if (script.relayToGameAddress) {
        game = TRY(AcceptRelayedGame(shard, script.relayKey, login.account, t));
    } else {
        // The client keeps its connection; the cipher stays keyed from its seed.
        game = std::move(login.peer);
        // Comes after the relay packet has been sent, since that one must still go out
        // uncompressed and unmasked.
        game->BeginGameStream();
        TRY(ExpectGameLogin(*game, script.relayKey, login.account, t));
    }
    TRY(game->Send(CharacterListPacket("Tester")));
    return game;
}

}  // namespace testshard
