// The messenger service's accessor.
#include "shared/base/chat/MessengerService.h"

#include "shared/base/foundation/Services.h"

// Falls back to one shared do-nothing service, so callers can use the result without a null check.
MessengerService& Messenger() {
    static NullMessengerService none;
    MessengerService* service = ServiceHub().messenger;
    return service != nullptr ? *service : none;
}
