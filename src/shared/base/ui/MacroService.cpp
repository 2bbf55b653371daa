// The macro service's accessor.
#include "shared/base/ui/MacroService.h"

#include "shared/base/foundation/Services.h"

// Looks up the hub on each call and falls back to a do-nothing service.
MacroService& Macros() {
    static NullMacroService none;
    MacroService* service = ServiceHub().macros;
    return service != nullptr ? *service : none;
}
