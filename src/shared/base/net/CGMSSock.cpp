// The staff-chat connection: UTF-16 lines ending in a zero unit. It opens no socket yet.
#include "shared/base/net/CGMSSock.h"

#include <cstring>

#include "platform/Clock.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/ShardConnection.h"

namespace {
constexpr std::int64_t kReconnectGateSeconds = 60;

struct State {
    std::unique_ptr<CGMSSock> connection;
    std::int32_t serviceValue = -1;
    bool lineFlag = false;
    bool tried = false;
    std::int64_t lastTry = 0;
    GMSLineHandler handler = nullptr;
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
    GetState() = State{};
}
}  // namespace GMSLink

CGMSSock::CGMSSock() {
    QZReport::print("CGMSSock::CGMSSock(): begin.\n");
    m_localAddress = LookupLocalAddress();
}

int CGMSSock::Connect(std::uint16_t) {
    return 1;
}

void CGMSSock::Reconnect() {
    State& state = GetState();
    state.lineFlag = false;
    const auto& main = Connections::CurrentConnection();
    if (!main || !main->IsOpen() || state.serviceValue < 0) return;
    const std::int64_t now = plat::wallSeconds();
    if (state.tried && now - state.lastTry <= kReconnectGateSeconds) return;
    if (!state.connection) state.connection = std::make_unique<CGMSSock>();
    state.connection->Connect(kPort);
    state.tried = true;
    state.lastTry = now;
}

void CGMSSock::SelectPoll() {
    if (!m_socket.valid()) {
        if (!GetLoginLink().quitting) Reconnect();
        return;
    }
    plat::PollEntry entries[1];
    entries[0].handle = m_socket.handle();
    entries[0].wantRead = true;
    entries[0].wantWrite = m_sendLength > 0;
    if (plat::poll(entries, 0) < 0) return;
    if (entries[0].failed && !entries[0].readable) {
        Close();
        Reconnect();
        return;
    }
    if (entries[0].readable) {
        while (m_receiveLength < kBufferSize) {
            const std::size_t space = kBufferSize - m_receiveLength;
            const plat::IoResult result = m_socket.recv(std::span(m_receiveBuffer).subspan(m_receiveLength));
            if (result.status != plat::IoStatus::Ok) {
                if (result.status == plat::IoStatus::Error) {
                    Close();
                    Reconnect();
                    return;
                }
                break;
            }
            CountBytes(kReceived, result.bytes);
            m_receiveLength += result.bytes;
            if (result.bytes < space) break;
        }
    }
    if (entries[0].writable && !FlushSend()) {
        if (!m_socket.valid()) return;
    }
    if (m_receiveLength > 0) SplitLines();
}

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
    const std::size_t sent = result.status == plat::IoStatus::Ok ? result.bytes : 0;
    std::memmove(m_sendBuffer.data(), m_sendBuffer.data() + sent, m_sendLength - sent);
    m_sendLength -= sent;
    CountBytes(kSent, sent);
    return m_sendLength > 0;
}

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
    const std::size_t count = std::min(bytes.size(), kBufferSize - m_receiveLength);
    if (count > 0) std::memcpy(m_receiveBuffer.data() + m_receiveLength, bytes.data(), count);
    m_receiveLength += count;
    return count;
}

void CGMSSock::SplitLines() {
    // Scans whole 16-bit units, so a line always starts on a unit boundary; the trailing
    // odd byte, if any, waits for its partner.
    std::size_t start = 0;
    std::size_t unit = 0;
    const std::size_t units = m_receiveLength / 2;
    while (unit < units) {
        char16_t value;
        std::memcpy(&value, m_receiveBuffer.data() + unit * 2, sizeof value);
        if (value != 0) {
            ++unit;
            continue;
        }
        // Copied out: the buffer's units are not aligned for char16_t.
        static std::array<char16_t, kBufferSize / 2> line;
        const std::size_t count = unit - start;
        std::memcpy(line.data(), m_receiveBuffer.data() + start * 2, count * 2);
        if (GetState().handler) GetState().handler(std::span<const char16_t>(line.data(), count));
        while (unit < units) {
            std::memcpy(&value, m_receiveBuffer.data() + unit * 2, sizeof value);
            if (value != 0) break;
            ++unit;
        }
        start = unit;
    }
    const std::size_t drop = start * 2;
    std::memmove(m_receiveBuffer.data(), m_receiveBuffer.data() + drop, m_receiveLength - drop);
    m_receiveLength -= drop;
}
