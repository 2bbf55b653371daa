// The login window service's accessor.
#include "shared/base/login/LoginWindowService.h"

#include "shared/base/foundation/Services.h"

LoginWindowService& LoginWindows() {
    static NullLoginWindowService none;
    LoginWindowService* service = ServiceHub().loginWindows;
    return service != nullptr ? *service : none;
}
