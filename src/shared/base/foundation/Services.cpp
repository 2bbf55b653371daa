// The hub of the services reached across layers.
#include "shared/base/foundation/Services.h"

Services& ServiceHub() {
    static Services hub;
    return hub;
}

void ClearServiceHub() {
    ServiceHub() = Services{};
}
