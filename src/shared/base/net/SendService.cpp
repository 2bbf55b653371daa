// The send service's accessor.
#include "shared/base/net/SendService.h"

#include "shared/base/foundation/Services.h"

// Reads the hub on each call, so callers need no null check.
SendService& Sends() {
    static NullSendService none;
    SendService* service = ServiceHub().sends;
    return service != nullptr ? *service : none;
}
