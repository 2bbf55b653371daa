// The target request the server made last.
#include "shared/base/net/TargetState.h"

TargetRequestState& PendingTarget() {
    static TargetRequestState state;
    return state;
}

void ResetPendingTarget() {
    PendingTarget() = TargetRequestState{};
}
