// The mouse service's accessor.
#include "shared/base/ui/MouseService.h"

#include "shared/base/foundation/Services.h"

// Looks up the hub's mouse service on each call, else a shared do-nothing one.
MouseService& Mouse() {
    static NullMouseService none;
    MouseService* service = ServiceHub().mouse;
    return service != nullptr ? *service : none;
}
