// The placement preview service's accessor.
#include "shared/base/world/MultiPreviewService.h"

#include "shared/base/foundation/Services.h"

// Looks in the hub on every call, so a service registered later replaces the do-nothing one.
MultiPreviewService& MultiPreview() {
    static NullMultiPreviewService none;
    MultiPreviewService* service = ServiceHub().multiPreview;
    return service != nullptr ? *service : none;
}
