// The test shard's shard-list web server: on loopback, it answers one request with a canned
// reply and keeps the request it got.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Net.h"

namespace testshard {

class ShardListServer {
public:
    explicit ShardListServer(std::string reply);
    ~ShardListServer();
    ShardListServer(const ShardListServer&) = delete;
    ShardListServer& operator=(const ShardListServer&) = delete;

    std::uint16_t port() const { return m_listener.localPort(); }
    bool ready() const { return m_listener.valid(); }
    // The request's bytes up to its empty line, once it came.
    std::string Request() const;

private:
    void Run();

    plat::TcpSocket m_listener;
    std::string m_reply;
    mutable std::mutex m_mutex;
    std::string m_request;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace testshard
