// CTranslationSock: the non-blocking TCP socket of the link to the local translation server.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "platform/Net.h"

class CTranslationSock {
public:
    static constexpr std::size_t kReceiveSize = 1024;

    // Creates the socket for the server at `address` (host order) and `port`.
    CTranslationSock(std::uint32_t address, std::uint16_t port);

    // Starts the connect, or waits up to `waitMs` for one under way to finish. True only once
    // the connection stands (writable and no socket error). A refused or failed connect
    // records the error and closes the socket; the caller then makes a new one.
    bool Connect(int waitMs);
    // Sends the whole message in one call; false (error recorded and logged) otherwise.
    bool Send(std::span<const std::uint8_t> bytes);
    // Receives up to 1024 bytes into the buffer; the count, or 0 when nothing came or on an
    // error. An end of stream from the server closes the socket.
    std::size_t Receive();
    std::span<const std::uint8_t> GetBuffer(std::size_t count) const { return {m_buffer.data(), count}; }

    bool IsOpen() const { return m_socket.valid(); }
    int GetLastError() const { return m_lastError; }
    void Close();

private:
    void RecordError(const char* function, int error);

    plat::TcpSocket m_socket;
    std::uint32_t m_address = 0;
    std::uint16_t m_port = 0;
    bool m_connecting = false;
    int m_lastError = 0;
    std::array<std::uint8_t, kReceiveSize> m_buffer{};
};
