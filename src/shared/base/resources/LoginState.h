// The login flow's process-wide values: the configured login servers, the lists the
// servers send (game servers, character slots, starting cities) and the login's flags.
// The account name, password and key byte stay with the connection code (LoginLink).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One "LoginServer" or "BackupLoginServer" entry: a numeric address and port, or a host
// name that is resolved when the client connects.
struct LoginServerEntry {
    std::string host;
    std::uint32_t address = 0;  // a in the top byte, d in the low byte
    std::uint16_t port = 0;
};

// A character the last character list named. Only whether the server sent a password is
// kept: the password itself is never stored.
struct CharacterSlot {
    std::string name;  // at most 29 characters
    bool hasPassword = false;
};

// A game server of the last server list.
struct ServerListEntry {
    std::uint16_t id = 0;
    std::optional<std::string> name;  // at most 15 characters; absent when the server sent none
    std::uint8_t fullPercent = 0;
    std::int8_t timeZone = 0;
    std::uint32_t address = 0;
    std::uint8_t timeZoneDistance = 0;
    std::uint16_t pingSum = 0;
};

struct StartingCity {
    std::string text;  // "town: area"
    std::int32_t serverIndex = 0;
};

constexpr std::size_t kCharacterSlots = 5;

struct LoginStateData {
    // The shard of the current login: the second folder name of the per-character copies.
    std::string shardName;
    // The slot (0..4) of the character being played or created ("DefaultChar" at start).
    int characterSlot = 0;
    // The character password of the play confirmation; cleared once the play request left.
    std::string characterPassword;

    std::array<CharacterSlot, kCharacterSlots> characterSlots{};
    // Replaced whole by each server list.
    std::vector<ServerListEntry> servers;
    // Replaced by each character list that carries cities.
    std::vector<StartingCity> cities;

    // Filled from "login.cfg"; at most kMaxLoginServers each.
    std::vector<LoginServerEntry> loginServers;
    std::vector<LoginServerEntry> backupLoginServers;
    int loginServerIndex = -1;
    int backupServerIndex = -1;
    // The server and shard tables that the login screens fill from the server's lists.
    std::vector<LoginServerEntry> shardTable;

    // Set by the login confirmation and by a server change; the keep-alive reads it. The
    // logged-in, in-game and quitting flags are the connection code's (LoginLink).
    bool inWorld = false;
    // Set while the player chose not to remember the account password: the configuration
    // writers then leave the password directives out.
    bool noPassword = false;
    // The relay to the game server was followed and the game login sent.
    bool relayed = false;
    // While set a lost connection is reported and reconnected.
    bool reconnectEnabled = false;
    // Whole hours west of UTC, from the machine's time-zone bias.
    std::int32_t localTimeZone = 0;
    // The mask of the map files present, which the play and create requests carry.
    std::uint16_t mapFilesPresent = 0;
};

constexpr std::size_t kMaxLoginServers = 8;

LoginStateData& LoginState();
// Empties the tables that the login screens fill (start-up of the application object). The
// entries read from "login.cfg" just before stay.
void ClearLoginServerTables();
// Back to the state at load, so that tests can start a fresh client.
void ResetLoginState();
