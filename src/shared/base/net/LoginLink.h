// What the connection code reads and calls of the login flow: its flags, the login seed,
// the stored credentials and the steps of a shard switch and a reconnect. The login
// screens own these values and fill the steps; tests set them directly.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct ShardConnection;

struct LoginLink {
    // The key of the last relay (0x8C), or the local address after the first connect.
    std::uint32_t loginSeed = 0;
    bool quitting = false;
    bool loggedIn = false;
    bool inGame = false;
    // Stored for the reconnect: account, password and login key. Never logged.
    std::string accountName;
    std::string accountPassword;
    std::uint8_t loginKey = 0;
    // Where ChooseServer puts the login server's address (host order) and port.
    std::uint32_t connectAddress = 0;
    std::uint16_t connectPort = 0;
    // Set while the "Connection lost" box is up; the box clears it when it closes.
    bool connectionLostBoxShown = false;
    // Set when no login server could be chosen: a closed socket is then not reported as lost.
    bool lossSilenced = false;
    // Counts the loss reports until the next reconnect try.
    int reconnectCounter = 0;

    std::function<void()> clearWorldForShardSwitch;
    std::function<void(ShardConnection&)> switchToShard;
    std::function<void()> deleteDraggedItem;
    // Shows the modal "Connection lost" message that returns to the main menu.
    std::function<void(const char* text)> showConnectionLost;
    std::function<void(int index)> chooseServer;
    std::function<void(const std::string& account, const std::string& password, std::uint8_t key)>
        verifyAccount;
    std::function<void()> drawFrame;
};

LoginLink& GetLoginLink();
// Back to the first state (flags clear, steps empty); the stored password is wiped.
void ResetLoginLink();
