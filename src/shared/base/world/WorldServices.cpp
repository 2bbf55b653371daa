// The world services' accessor.
#include "shared/base/world/WorldServices.h"

#include "shared/base/foundation/Services.h"
#include "shared/base/world/MobileActions.h"
#include "shared/base/world/objects.h"

// Picks the hub's world service on each call, else one shared null object. That fallback still
// acts: actions, footsteps and deaths run through the mobile or the action list, and derived
// services inherit this unless they override it.
WorldServices& WorldSide() {
    static NullWorldServices none;
    WorldServices* service = ServiceHub().world;
    return service != nullptr ? *service : none;
}

void NullWorldServices::PlayIdleAction(CMobile& mobile) {
    mobile.PlayIdleAction();
}

bool NullWorldServices::StopAction(CMobile& mobile) {
    return mobile.StopAction();
}

void NullWorldServices::EndAction(CMobile& mobile, bool keep) {
    ::EndAction(mobile, keep);
}

void NullWorldServices::PlayFootsteps(CMobile& mobile) {
    mobile.PlayFootsteps();
}

// The one serial fills both parameters of the free function, which the leading :: selects over
// this member.
bool NullWorldServices::IsPendingCorpseLink(std::uint32_t serial) {
    return ::IsPendingCorpseLink(serial, serial);
}

void NullWorldServices::PlayDeathAnim(CMobile& mobile, std::uint32_t corpse, std::uint32_t flag) {
    mobile.PlayDeathAnim(corpse, flag);
}
