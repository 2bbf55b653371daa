// The game window service's accessor.
#include "shared/base/gumps/GameWindowService.h"

#include "shared/base/foundation/Services.h"

// The hub is read on every call, so a service registered later replaces the null one at once.
GameWindowService& GameWindows() {
    static NullGameWindowService none;
    GameWindowService* service = ServiceHub().gameWindows;
    return service != nullptr ? *service : none;
}
