// A scripted staff-chat server on 127.0.0.1: it accepts one client, sends scripted lines
// (UTF-16 low byte first, ended by a zero unit) or hostile byte streams, and keeps every byte
// it receives. It runs on the test's thread: the test alternates client polls and `Pump`.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "platform/Net.h"

namespace testshard {

class StaffChatServer {
public:
    // Listens on a free loopback port; `port()` is 0 when that failed.
    StaffChatServer();

    std::uint16_t port() const { return m_port; }
    // Waits up to `timeoutMs` for the client; true once one is connected.
    bool Accept(int timeoutMs);
    bool HasClient() const { return m_client.valid(); }
    // Closes the client's connection (a dropped server) and stops listening.
    void Drop();

    // A line and its zero unit.
    void SendLine(std::u16string_view line);
    // Raw bytes, whole or one byte per send.
    void SendBytes(std::span<const std::uint8_t> bytes, bool oneByteEach = false);
    // Reads what has arrived, waiting up to `timeoutMs` for the first bytes.
    void Pump(int timeoutMs);
    // Received bytes, and the complete lines in them (terminators dropped).
    const std::vector<std::uint8_t>& received() const { return m_received; }
    std::vector<std::u16string> Lines() const;

    // The messenger's page script: every "/g ADDRESS" line received since the last call is
    // answered with "/h" and the page of that address, or "/f" for an address it has none for.
    // Answers the number of requests answered.
    int AnswerPageRequests(const std::map<std::u16string, std::u16string>& pages);

private:
    plat::TcpSocket m_listener;
    plat::TcpSocket m_client;
    std::uint16_t m_port = 0;
    std::vector<std::uint8_t> m_received;
    std::size_t m_linesScripted = 0;
};

// The bytes of a line as the protocol sends it.
std::vector<std::uint8_t> StaffChatLineBytes(std::u16string_view line);

}  // namespace testshard
