// The staff-chat connection: UTF-16 lines ending in a zero unit.
#include "shared/base/net/CGMSSock.h"

#include <cstring>
#include <vector>

#include "platform/Clock.h"
#include "platform/Net.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/resources/ConfigSettings.h"

namespace {
constexpr std::int64_t kReconnectGateSeconds = 60;

// A serviceValue below zero means outside the world and blocks Reconnect. The tried flag lets the
// first attempt pass the time gate, and reportedNoServer keeps a bad or missing setting from being
// logged at each attempt.
struct State {
    std::unique_ptr<CGMSSock> connection;
    std::int32_t serviceValue = -1;
    bool lineFlag = false;
    bool tried = false;
    std::int64_t lastTry = 0;
    GMSLineHandler handler = nullptr;
    bool reportedNoServer = false;
};

State& GetState() {
    static State state;
    return state;
}
}  // namespace

namespace GMSLink {
std::unique_ptr<CGMSSock>& Connection() {
    return GetState().connection;
}
std::int32_t& ServiceValue() {
    return GetState().serviceValue;
}
bool& LineFlag() {
    return GetState().lineFlag;
}
void SetLineHandler(GMSLineHandler handler) {
    GetState().handler = handler;
}
void shutdown() {
    // Replacing the whole state destroys the connection and also forgets the handler and the last
    // try, so a later Reconnect is not held back by the gate.
    GetState() = State{};
}
void EnterWorld() {
    // Set before Reconnect, which does nothing while the value is negative.
    GetState().serviceValue = Config().messengerId;
    CGMSSock::Reconnect();
}
void LeaveWorld() {
    State& state = GetState();
    // Cleared before the close, so that a later SelectPoll finding no socket does not open the
    // connection again. The connection object itself is kept for the next EnterWorld.
    state.serviceValue = -1;
    if (state.connection && state.connection->IsOpen()) state.connection->Close();
}
}  // namespace GMSLink

CGMSSock::CGMSSock() {
    QZReport::print("CGMSSock::CGMSSock(): begin.\n");
    m_localAddress = LookupLocalAddress();
}

// Takes "HOST" or "HOST,PORT" with blanks around either part. Gives nothing for an empty host or a
// bad port, so "HOST,", "HOST,0" and "HOST,70000" are all refused.
std::optional<StaffChatEndpoint> ParseStaffChatServer(std::string_view value, std::uint16_t defaultPort) {
    auto trim = [](std::string_view text) {
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
        return text;
    };
    StaffChatEndpoint endpoint;
    endpoint.port = defaultPort;
    const std::size_t comma = value.find(',');
    // Without a comma the position is npos, and substr then takes the whole value as the host.
    endpoint.host = std::string(trim(value.substr(0, comma)));
    if (endpoint.host.empty()) return std::nullopt;
    if (comma != std::string_view::npos) {
        const std::string_view digits = trim(value.substr(comma + 1));
        std::uint32_t port = 0;
        for (char c : digits) {
            // Testing the port before the multiplication keeps it from overflowing: it is at most
            // 65535 here, so the result is at most 655359, and a further digit is refused.
            if (c < '0' || c > '9' || port > 0xFFFF) return std::nullopt;
            port = port * 10 + static_cast<std::uint32_t>(c - '0');
        }
        if (digits.empty() || port == 0 || port > 0xFFFF) return std::nullopt;
        endpoint.port = static_cast<std::uint16_t>(port);
    }
    return endpoint;
}

// Returns 1 once connected and 0 on any failure. A connection still in progress is waited for
// here, so the call can block its caller.
int CGMSSock::Connect(std::uint16_t port) {
    Close();
    // Leftovers of the old connection must go: half a line in the buffer would be joined to the
    // first line of the new one. The scan position and skip flag describe those bytes and are
    // reset with them.
    m_receiveLength = 0;
    m_sendLength = 0;
    m_skipping = false;
    m_scannedUnits = 0;
    const std::string& setting = Config().staffChatServer;
    const auto endpoint = ParseStaffChatServer(setting, port);
    if (!endpoint) {
        State& state = GetState();
        if (!state.reportedNoServer) {
            state.reportedNoServer = true;
            if (setting.empty())
                QZReport::message(
                    "CGMSSock::Connect: no StaffChatServer is set; the staff chat stays closed.\n");
            else
                QZReport::warning(
                    "CGMSSock::Connect: StaffChatServer \"%s\" is not HOST or HOST,PORT; the "
                    "staff chat stays closed.\n",
                    setting.c_str());
        }
        return 0;
    }
    const std::vector<std::uint32_t> addresses = plat::resolveIPv4(endpoint->host);
    if (addresses.empty()) {
        QZReport::warning("CGMSSock::Connect: the staff chat server %s is not known.\n",
                          endpoint->host.c_str());
        return 0;
    }
    auto created = plat::TcpSocket::create();
    if (!created) return 0;
    m_socket = std::move(*created);
    m_socket.setNoDelay(true);
    // Only the first resolved address is tried.
    plat::ConnectStatus status = m_socket.connect(addresses.front(), endpoint->port);
    // finishConnect is asked only after the socket became writable; a result of 0 means the
    // connection stands.
    if (status == plat::ConnectStatus::InProgress)
        status = WaitWritable() && m_socket.finishConnect() == 0 ? plat::ConnectStatus::Connected
                                                                 : plat::ConnectStatus::Failed;
    if (status != plat::ConnectStatus::Connected) {
        QZReport::warning("CGMSSock::Connect: no connection to the staff chat server %s, port %u.\n",
                          endpoint->host.c_str(), static_cast<unsigned>(endpoint->port));
        // The socket already belongs to m_socket, so a failed attempt has to close it here.
        Close();
        return 0;
    }
    QZReport::message("CGMSSock::Connect: connected to the staff chat server %s, port %u.\n",
                      endpoint->host.c_str(), static_cast<unsigned>(endpoint->port));
    return 1;
}

void CGMSSock::Reconnect() {
    State& state = GetState();
    // Cleared on every call, also when the checks below refuse a new attempt.
    state.lineFlag = false;
    const auto& main = Connections::CurrentConnection();
    if (!main || !main->IsOpen() || state.serviceValue < 0) return;
    const std::int64_t now = plat::wallSeconds();
    // Exactly 60 seconds after the last try is still refused; 61 passes.
    if (state.tried && now - state.lastTry <= kReconnectGateSeconds) return;
    if (!state.connection) state.connection = std::make_unique<CGMSSock>();
    state.connection->Connect(kPort);
    // Noted whether or not the attempt worked. The time was taken before Connect, so seconds spent
    // waiting there count towards the gate.
    state.tried = true;
    state.lastTry = now;
}

// One round without waiting on the socket: read what is there, send what is queued, then hand
// complete lines to the handler. A missing socket leads to a reconnect attempt instead.
void CGMSSock::SelectPoll() {
    if (!m_socket.valid()) {
        if (!GetLoginLink().quitting) Reconnect();
        return;
    }
    plat::PollEntry entries[1];
    entries[0].handle = m_socket.handle();
    entries[0].wantRead = true;
    // Asked only with bytes queued, since an idle socket is nearly always writable.
    entries[0].wantWrite = m_sendLength > 0;
    if (plat::poll(entries, 0) < 0) return;
    // A failed socket that is still readable goes on to recv, whose result then decides.
    if (entries[0].failed && !entries[0].readable) {
        Close();
        Reconnect();
        // Reconnect may have put a new socket and empty buffers into this same object, so nothing
        // from this round may be used afterwards.
        return;
    }
    if (entries[0].readable) {
        while (m_receiveLength < kBufferSize) {
            const std::size_t space = kBufferSize - m_receiveLength;
            const plat::IoResult result = m_socket.recv(std::span(m_receiveBuffer).subspan(m_receiveLength));
            if (result.status != plat::IoStatus::Ok) {
                // A server that went away is tried again once the gate allows it.
                if (result.status == plat::IoStatus::Error || result.status == plat::IoStatus::Closed) {
                    Close();
                    Reconnect();
                    return;
                }
                break;
            }
            CountBytes(kReceived, result.bytes);
            m_receiveLength += result.bytes;
            // A short read means the socket is drained for now, which saves a further call. A full
            // buffer ends the loop as well, and SplitLines then makes room.
            if (result.bytes < space) break;
        }
    }
    // FlushSend returns false both when all was sent and when the connection was lost, so the
    // socket's validity tells the two apart.
    if (entries[0].writable && !FlushSend()) {
        if (!m_socket.valid()) return;
    }
    if (m_receiveLength > 0) SplitLines();
}

// True only while bytes remain queued after the send.
bool CGMSSock::FlushSend() {
    if (!m_socket.valid()) {
        if (!GetLoginLink().quitting) Reconnect();
        return false;
    }
    if (m_sendLength == 0) return false;
    const plat::IoResult result = m_socket.send(std::span(m_sendBuffer).first(m_sendLength));
    if (result.status == plat::IoStatus::Error) {
        Close();
        Reconnect();
        return false;
    }
    // Any status but Ok counts as nothing sent here, and the bytes stay queued for the next call.
    const std::size_t sent = result.status == plat::IoStatus::Ok ? result.bytes : 0;
    // The ranges can overlap, hence memmove: of 100 queued bytes with 60 sent, the last 40 move to
    // the front.
    std::memmove(m_sendBuffer.data(), m_sendBuffer.data() + sent, m_sendLength - sent);
    m_sendLength -= sent;
    CountBytes(kSent, sent);
    return m_sendLength > 0;
}

// Queues the line whole or not at all and returns the bytes used, 0 when it does not fit. Five
// units take (5 + 1) * 2 = 12 bytes with the terminator. Sending is left to FlushSend.
std::size_t CGMSSock::QueueLine(std::span<const char16_t> text) {
    const std::size_t bytes = (text.size() + 1) * sizeof(char16_t);
    if (bytes > kBufferSize - m_sendLength) return 0;
    if (!text.empty())
        std::memcpy(m_sendBuffer.data() + m_sendLength, text.data(), text.size() * sizeof(char16_t));
    const char16_t zero = 0;
    std::memcpy(m_sendBuffer.data() + m_sendLength + text.size() * sizeof(char16_t), &zero, sizeof zero);
    m_sendLength += bytes;
    return bytes;
}

std::size_t CGMSSock::InjectReceived(std::span<const std::uint8_t> bytes) {
    // Takes only what fits and returns that count; the lines are not split until SplitLines runs.
    const std::size_t count = std::min(bytes.size(), kBufferSize - m_receiveLength);
    if (count > 0) std::memcpy(m_receiveBuffer.data() + m_receiveLength, bytes.data(), count);
    m_receiveLength += count;
    return count;
}

// For the units a b 0 0 c the handler gets "ab", 8 bytes are dropped, and c stays at the front as
// one scanned unit.
void CGMSSock::SplitLines() {
    // Scans whole 16-bit units, so a line always starts on a unit boundary; the trailing
    // odd byte, if any, waits for its partner.
    std::size_t start = 0;
    // The units of the waiting line were looked at by the last call: a line that arrives a
    // byte at a time costs one look per unit, not one per unit and call.
    std::size_t unit = std::min(m_scannedUnits, m_receiveLength / 2);
    const std::size_t units = m_receiveLength / 2;
    auto unitAt = [this](std::size_t index) {
        char16_t value;
        std::memcpy(&value, m_receiveBuffer.data() + index * 2, sizeof value);
        return value;
    };
    while (unit < units) {
        if (unitAt(unit) != 0) {
            ++unit;
            continue;
        }
        const std::size_t count = unit - start;
        // This terminator ends an overlong line whose beginning was already thrown away, so its
        // tail is dropped without reaching the handler.
        if (m_skipping) {
            m_skipping = false;
        } else if (count > kMaxLineUnits) {
            QZReport::warning("CGMSSock::SplitLines: a staff chat line of %zu units was dropped.\n", count);
        } else {
            // Copied out: the buffer's units are not aligned for char16_t.
            static std::array<char16_t, kBufferSize / 2> line;
            std::memcpy(line.data(), m_receiveBuffer.data() + start * 2, count * 2);
            // The static array is overwritten by the next line, so a handler must copy what it
            // wants to keep.
            if (GetState().handler) GetState().handler(std::span<const char16_t>(line.data(), count));
        }
        while (unit < units && unitAt(unit) == 0) ++unit;
        start = unit;
    }
    std::size_t drop = start * 2;
    // A full buffer without a terminator can never complete: its line is too long. It is
    // thrown away, and so is what follows of it up to the next terminator.
    if (drop == 0 && m_receiveLength == kBufferSize) {
        // Warns once per overlong line, even if it fills the buffer several times.
        if (!m_skipping)
            QZReport::warning(
                "CGMSSock::SplitLines: a staff chat line longer than the receive buffer was dropped.\n");
        m_skipping = true;
        drop = units * 2;
    }
    std::memmove(m_receiveBuffer.data(), m_receiveBuffer.data() + drop, m_receiveLength - drop);
    m_receiveLength -= drop;
    // Each whole unit left was found to be nonzero, so the next call starts behind them. With 7
    // bytes left that is 3 units, and the odd byte is looked at once its partner arrives.
    m_scannedUnits = m_receiveLength / 2;
}
