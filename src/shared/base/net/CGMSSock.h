// The staff-chat connection: UTF-16 lines ending in a zero unit, to the server that the
// "StaffChatServer" setting names.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shared/base/net/socklib.h"

// Receives one complete line (its units, terminator excluded).
using GMSLineHandler = void (*)(std::span<const char16_t> line);

class CGMSSock : public CMeteredSocket {
public:
    static constexpr std::size_t kBufferSize = 65536;
    static constexpr std::uint16_t kPort = 5300;
    // The longest received line handed on, in units; a longer one is dropped.
    static constexpr std::size_t kMaxLineUnits = 30000;

    CGMSSock();

    // Opens the connection to the configured server (`port` when its setting names none);
    // 1 only with an open socket. Without a configured server nothing is opened.
    int Connect(std::uint16_t port);
    static void Reconnect();
    void SelectPoll();
    bool FlushSend();
    // Queues the text and its terminator when it fits; returns the bytes queued, else 0.
    std::size_t QueueLine(std::span<const char16_t> text);

    // Hands every complete line in the receive buffer to the line handler.
    void SplitLines();
    std::size_t InjectReceived(std::span<const std::uint8_t> bytes);
    std::size_t SendLength() const { return m_sendLength; }
    std::size_t ReceiveLength() const { return m_receiveLength; }

private:
    std::array<std::uint8_t, kBufferSize> m_receiveBuffer{};
    std::array<std::uint8_t, kBufferSize> m_sendBuffer{};
    std::size_t m_receiveLength = 0;
    std::size_t m_sendLength = 0;
    std::uint32_t m_localAddress = 0;
    // Set while the rest of an over-long line is thrown away up to its terminator.
    bool m_skipping = false;
    // Units at the front of the receive buffer already known to hold no terminator.
    std::size_t m_scannedUnits = 0;
};

// The endpoint of a "StaffChatServer" value: "HOST" or "HOST,PORT"; none when empty or bad.
struct StaffChatEndpoint {
    std::string host;
    std::uint16_t port = 0;
};
std::optional<StaffChatEndpoint> ParseStaffChatServer(std::string_view value, std::uint16_t defaultPort);

namespace GMSLink {
// The one staff-chat connection, created by Reconnect when the gates allow it.
std::unique_ptr<CGMSSock>& Connection();
// The staff-chat service value of the messenger (-1 at start), and the line handling's
// flag that Reconnect clears.
std::int32_t& ServiceValue();
bool& LineFlag();
void SetLineHandler(GMSLineHandler handler);
// Entering the world takes the player's messenger id from the settings and tries the
// connection; leaving it forgets the id and closes the connection.
void EnterWorld();
void LeaveWorld();
void shutdown();
}  // namespace GMSLink
