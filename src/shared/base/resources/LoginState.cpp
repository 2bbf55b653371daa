// The login flow's process-wide values.
#include "shared/base/resources/LoginState.h"

LoginStateData& LoginState() {
    static LoginStateData state;
    return state;
}

void ClearLoginServerTables() {
    LoginState().shardTable.clear();
}

void ResetLoginState() {
    LoginState() = LoginStateData{};
}
