// The target request the server made last: what every target reply (0x6C) carries back.
#pragma once

#include <cstdint>

// The target handlers fill it when a request arrives; the replies read it, and the flags
// byte returns to 0 once a reply has gone.
struct TargetRequestState {
    std::uint32_t cursorId = 0;
    std::uint8_t type = 0;
    std::uint8_t cursorFlags = 0;
};

TargetRequestState& PendingTarget();
// Back to no request.
void ResetPendingTarget();
