// The scripted staff-chat server.
#include "StaffChatServer.h"

namespace testshard {

namespace {
constexpr std::uint32_t kLoopback = 0x7F000001;
}  // namespace

// Each unit goes out low byte first and the line ends with a zero unit: u"A" becomes 41 00 00 00.
std::vector<std::uint8_t> StaffChatLineBytes(std::u16string_view line) {
    std::vector<std::uint8_t> bytes;
    for (char16_t unit : line) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

StaffChatServer::StaffChatServer() {
    auto created = plat::TcpSocket::create();
    if (!created) return;
    m_listener = std::move(*created);
    if (!m_listener.listen(kLoopback, 0)) {
        m_listener.close();
        return;
    }
    m_port = m_listener.localPort();
}

bool StaffChatServer::Accept(int timeoutMs) {
    // A connected client is kept, so calling again is harmless and a second client is not taken in
    // its place.
    if (m_client.valid()) return true;
    if (!m_listener.valid()) return false;
    plat::PollEntry entry;
    entry.handle = m_listener.handle();
    entry.wantRead = true;
    plat::PollEntry entries[1] = {entry};
    if (plat::poll(entries, timeoutMs) <= 0) return false;
    m_client = m_listener.accept();
    return m_client.valid();
}

void StaffChatServer::Drop() {
    m_client.close();
    // With the listener closed too, a client that tries to reconnect finds nobody listening.
    m_listener.close();
}

void StaffChatServer::SendLine(std::u16string_view line) {
    SendBytes(StaffChatLineBytes(line));
}

// Gives up without telling the caller when the client is gone, a send fails or the attempts run
// out. Successful sends count as attempts too, so one-byte sending has the same limit.
void StaffChatServer::SendBytes(std::span<const std::uint8_t> bytes, bool oneByteEach) {
    std::size_t sent = 0;
    // Bounded: a client that stops reading makes the send give up rather than spin.
    for (int attempts = 0; sent < bytes.size() && attempts < 100000 && m_client.valid(); ++attempts) {
        // With `oneByteEach` every byte gets a send call of its own, though TCP may still join
        // them on the way.
        const std::size_t count = oneByteEach ? 1 : bytes.size() - sent;
        const plat::IoResult result = m_client.send(bytes.subspan(sent, count));
        if (result.status == plat::IoStatus::Ok) {
            sent += result.bytes;
            continue;
        }
        if (result.status != plat::IoStatus::WouldBlock) return;
        plat::PollEntry entries[1];
        entries[0].handle = m_client.handle();
        entries[0].wantWrite = true;
        plat::poll(entries, 100);
    }
}

void StaffChatServer::Pump(int timeoutMs) {
    if (!m_client.valid()) return;
    plat::PollEntry entries[1];
    entries[0].handle = m_client.handle();
    entries[0].wantRead = true;
    if (plat::poll(entries, timeoutMs) <= 0) return;
    std::uint8_t buffer[4096];
    // Only the first bytes are waited for; after that the loop drains what is there until a read
    // gives nothing. The bound, 1024 reads of 4096 bytes, keeps a client that sends without pause
    // from holding the test's thread.
    for (int reads = 0; reads < 1024; ++reads) {
        const plat::IoResult result = m_client.recv(buffer);
        if (result.status != plat::IoStatus::Ok) return;
        m_received.insert(m_received.end(), buffer, buffer + result.bytes);
    }
}

// Decodes everything received from the start on each call. An unfinished line or a lone last byte
// is left out until the rest arrives: 41 00 00 00 42 gives one line, "A".
std::vector<std::u16string> StaffChatServer::Lines() const {
    std::vector<std::u16string> lines;
    std::u16string line;
    for (std::size_t i = 0; i + 1 < m_received.size(); i += 2) {
        const auto unit = static_cast<char16_t>(m_received[i] | (m_received[i + 1] << 8));
        if (unit == 0) {
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(unit);
        }
    }
    return lines;
}

int StaffChatServer::AnswerPageRequests(const std::map<std::u16string, std::u16string>& pages) {
    const std::vector<std::u16string> lines = Lines();
    int answered = 0;
    // m_received only grows, so earlier lines keep their index and m_linesScripted can mark where
    // the next call goes on. Lines that are not page requests are passed over for good.
    for (; m_linesScripted < lines.size(); ++m_linesScripted) {
        std::u16string_view line = lines[m_linesScripted];
        if (line.substr(0, 3) != u"/g ") continue;
        line.remove_prefix(3);
        // The line break is not part of the address: "/g abc" with CR LF after it looks up "abc".
        if (line.size() >= 2 && line.substr(line.size() - 2) == u"\r\n") line.remove_suffix(2);
        const auto page = pages.find(std::u16string(line));
        if (page == pages.end()) {
            SendLine(u"/f  ");
        } else {
            std::u16string answer = u"/h  ";
            answer += page->second;
            SendLine(answer);
        }
        ++answered;
    }
    return answered;
}

}  // namespace testshard
