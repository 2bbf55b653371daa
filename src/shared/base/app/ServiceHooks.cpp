// The hooks into managers built in their own issues.
#include "shared/base/app/ServiceHooks.h"

ServiceHooks& Hooks() {
    static ServiceHooks hooks;
    return hooks;
}

void ResetHooks() {
    Hooks() = ServiceHooks{};
}
