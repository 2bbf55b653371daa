// The speech line service's accessor.
#include "shared/base/ui/InputLineService.h"

#include "shared/base/foundation/Services.h"

// Reads the hub on every call, so a service installed later takes over from the null one.
InputLineService& InputLine() {
    static NullInputLineService none;
    InputLineService* service = ServiceHub().inputLine;
    return service != nullptr ? *service : none;
}
