// The login flow's process-wide values that the foundation reads, clears and fills.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One "LoginServer" or "BackupLoginServer" entry: a numeric address and port, or a host
// name that is resolved when the client connects.
struct LoginServerEntry {
    std::string host;
    std::uint32_t address = 0;  // a in the top byte, d in the low byte
    std::uint16_t port = 0;
};

struct LoginStateData {
    // The shard of the current login: the second folder name of the per-character copies.
    std::string shardName;
    int characterSlot = 0;

    // Filled from "login.cfg"; at most kMaxLoginServers each.
    std::vector<LoginServerEntry> loginServers;
    std::vector<LoginServerEntry> backupLoginServers;
    int loginServerIndex = -1;
    // The server and shard tables that the login screens fill from the server's lists.
    std::vector<LoginServerEntry> shardTable;

    // Set by the login confirmation and by a server change; the keep-alive reads it. The
    // logged-in, in-game and quitting flags are the connection code's (LoginLink).
    bool inWorld = false;
    // Set while the player chose not to remember the account password: the configuration
    // writers then leave the password directives out.
    bool noPassword = false;
};

constexpr std::size_t kMaxLoginServers = 8;

LoginStateData& LoginState();
// Empties the tables that the login screens fill (start-up of the application object). The
// entries read from "login.cfg" just before stay.
void ClearLoginServerTables();
// Back to the state at load, so that tests can start a fresh client.
void ResetLoginState();
