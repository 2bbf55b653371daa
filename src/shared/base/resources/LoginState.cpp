// The login flow's process-wide values.
#include "shared/base/resources/LoginState.h"

#include <algorithm>

// Keeps the single LoginStateData of the process, built on the first call and handed out by
// reference, so a reset shows everywhere.
LoginStateData& LoginState() {
    static LoginStateData state;
    return state;
}

void ClearLoginServerTables() {
    LoginState().shardTable.clear();
    LoginState().servers.clear();
    LoginState().cities.clear();
}

void ResetLoginState() {
    LoginStateData& state = LoginState();
    // Assigning a fresh struct need not overwrite the old characters.
    std::fill(state.characterPassword.begin(), state.characterPassword.end(), '\0');
    state = LoginStateData{};
}
