// The world services that the world layer answers itself: the personal light, a cleared
// world's light levels, the lights carried by a stepping mobile, walking, and the effects (through the
// hooks the gump layer installs); the rest as the null services.
#pragma once

#include "shared/base/world/EffectDraw.h"
#include "shared/base/world/Lighting.h"
#include "shared/base/world/Walking.h"
#include "shared/base/world/WorldServices.h"

class WorldLayerServices : public NullWorldServices {
public:
    void AddOverallLight(std::int32_t delta) override { AddPersonalLightLevel(delta); }
    void ClearLightLevels() override { ::ClearLightLevels(); }
    void DirtyCarriedLights(CMobile& mobile) override { ::DirtyCarriedLights(mobile); }
    void DeleteEffectsOf(CMobile& mobile) override {
        if (TheEffectHooks().deleteEffectsOf) TheEffectHooks().deleteEffectsOf(mobile);
    }
    // Following a mobile walks a path of at most 100 expansions.
    bool WalkPathTo(std::int32_t x, std::int32_t y, std::int32_t z) override {
        return ::WalkPathTo(x, y, z, 100);
    }
    void StopPathWalking() override { ::StopPathWalking(); }
    void FaceFollowTarget(CMobile& mobile) override { ::FaceFollowTarget(mobile); }
    void ResetWalkState() override { ::ResetWalkState(); }
    void DeleteAllEffects() override {
        if (TheEffectHooks().deleteAllEffects) TheEffectHooks().deleteAllEffects();
    }
};
