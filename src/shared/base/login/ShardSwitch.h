// Several shard connections at once: opening one more by name, saving the player's state
// into the current shard's record, switching the world to another record's shard, and the
// menu of the open connections for switching or closing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ShardConnection;

// One line of the shard menu. Ids are the record's index + 1, so 0 stays "dismissed".
struct ShardMenuItem {
    std::string text;
    bool greyed = false;
    std::int32_t id = 0;
    bool operator==(const ShardMenuItem&) const = default;
};

struct ShardSwitchHooks {
    // Answers the shard menu at once with the chosen item's id, 0 when dismissed. Without it
    // "sw" and "dis" open the pop-up menu at the mouse and act when it answers.
    std::function<std::int32_t(const std::vector<ShardMenuItem>& items)> chooseFromMenu;
    // Sends `text` as the player's speech on the current connection; without it the speech
    // of the typed-text line says it.
    std::function<void(const std::string& text)> sendSpeech;
};
ShardSwitchHooks& GetShardSwitchHooks();

void ConnectToShard(const std::string& name);
void ConnectToShardByName(const std::string& name);
void SaveShardState();
// The menu hook's choice: the record's id (index + 1), 0 when dismissed or without the hook.
std::int32_t ChooseShardMenu(bool greyCurrent);
// `id` -1 asks the menu; otherwise the record of that id.
void SwitchShard(std::int32_t id);
// The switch of the login confirmation: to the first record whose connection has this socket.
void SwitchShardOfSocket(std::int32_t socketHandle);
void ClearWorldForShardSwitch();
void SwitchToShard(ShardConnection& record);
void CloseShardConnection();
// "con", "sw" and "dis" of the typed-text line come here, and the connection layer's
// reconnect and switch after a loss call the login steps.
void InstallShardCommands();
void RemoveShardCommands();
