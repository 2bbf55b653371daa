// CTranslationSock: connect, send and receive on the translation server link.
#include "shared/base/resources/CTranslationSock.h"

#include <cerrno>
#include <cstring>

#include "shared/base/foundation/QZReport.h"

// Runs one non-blocking TCP link that its owner drives by repeated calls. The constructor makes
// the socket, Connect is called until it returns true, and then Send and Receive move bytes, with
// received data left in a shared buffer. A failed connect, a receive error or an end of stream
// closes the socket, and since no method makes a new one, the owner must replace the object. A
// failed send leaves the socket open.
CTranslationSock::CTranslationSock(std::uint32_t address, std::uint16_t port)
    : m_address(address), m_port(port) {
    auto socket = plat::TcpSocket::create();
    if (!socket) {
        QZReport::error("CTranslationSock::CTranslationSock: socket() failed: %s\n",
                        socket.error().message.c_str());
        // No errno value is at hand here, so -1 marks the failure. The socket stays invalid, and
        // Connect, Send and Receive then return at once.
        m_lastError = -1;
        return;
    }
    m_socket = std::move(*socket);
}

void CTranslationSock::RecordError(const char* function, int error) {
    m_lastError = error;
    QZReport::warning("CTranslationSock::%s: error %d (%s).\n", function, error, std::strerror(error));
}

void CTranslationSock::Close() {
    m_socket.close();
    m_connecting = false;
}

// The first call starts the connect and waits in the same call; later calls find m_connecting set
// and just wait again.
bool CTranslationSock::Connect(int waitMs) {
    if (!m_socket.valid()) return false;
    if (!m_connecting) {
        int error = 0;
        switch (m_socket.connect(m_address, m_port, &error)) {
            case plat::ConnectStatus::Connected:
                return true;
            case plat::ConnectStatus::InProgress:
                m_connecting = true;
                break;
            case plat::ConnectStatus::Failed:
                RecordError("Connect", error);
                Close();
                return false;
        }
    }
    // A connect under way is not a connection: only a writable socket without a pending
    // error is, or the first sends would go nowhere.
    plat::PollEntry entry;
    entry.handle = m_socket.handle();
    entry.wantWrite = true;
    // On a timeout m_connecting stays set, so the next call resumes the wait. A failed entry goes
    // on as well, because finishConnect is what yields its error code.
    if (plat::poll(std::span(&entry, 1), waitMs) <= 0 || !(entry.writable || entry.failed)) return false;
    m_connecting = false;
    if (const int error = m_socket.finishConnect(); error != 0) {
        RecordError("Connect", error);
        Close();
        return false;
    }
    return true;
}

bool CTranslationSock::Send(std::span<const std::uint8_t> bytes) {
    if (!m_socket.valid()) return false;
    const plat::IoResult result = m_socket.send(bytes);
    if (result.status == plat::IoStatus::Ok && result.bytes == bytes.size()) return true;
    // After a partial send the first result.bytes bytes are already on their way and the rest is
    // not kept. The caller sees false with EAGAIN.
    if (result.status == plat::IoStatus::Ok || result.status == plat::IoStatus::WouldBlock) {
        QZReport::warning("CTranslationSock::Send: sent %zu of %zu bytes.\n", result.bytes, bytes.size());
        m_lastError = EAGAIN;
    } else {
        RecordError("Send", result.error);
    }
    return false;
}

// Each receive writes from the start of m_buffer, so GetBuffer(count) must be used up before the
// next call. A result of 0 has several causes; IsOpen tells a quiet link from a closed one.
std::size_t CTranslationSock::Receive() {
    if (!m_socket.valid()) return 0;
    const plat::IoResult result = m_socket.recv(m_buffer);
    switch (result.status) {
        case plat::IoStatus::Ok:
            return result.bytes;
        case plat::IoStatus::WouldBlock:
            return 0;
        case plat::IoStatus::Closed:
            QZReport::warning("CTranslationSock::Receive: the translation server closed the connection.\n");
            Close();
            return 0;
        case plat::IoStatus::Error:
            RecordError("Receive", result.error);
            Close();
            return 0;
    }
    return 0;
}
