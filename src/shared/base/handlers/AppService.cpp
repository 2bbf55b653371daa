// The application service's accessor.
#include "shared/base/handlers/AppService.h"

#include "shared/base/foundation/Services.h"

// Reads the hub on each call, so a service installed later takes over.
AppService& AppSide() {
    static NullAppService none;
    AppService* service = ServiceHub().app;
    return service != nullptr ? *service : none;
}
