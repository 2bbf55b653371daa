// The staff-client switch. This client is never the staff client, so everything the switch
// gates stays off; the culling rules and the handlers ask it by name all the same.
#pragma once

constexpr bool IsGodClient() {
    return false;
}
