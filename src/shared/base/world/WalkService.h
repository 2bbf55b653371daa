// WalkService: what the frame tick and the typed keys ask of the player's walking, with a
// null implementation until walking exists.
#pragma once

#include <cstdint>

class WalkService {
public:
    virtual ~WalkService() = default;

    // The world step: path walking takes its next step (`WalkPathStep`).
    virtual void WalkPathStep() = 0;
    // The world step: the queued steps are animated (`UpdateWalking`).
    virtual void UpdateWalking() = 0;
    // One step asked for by a key, direction 0..7 (`WalkFromKey`).
    virtual void WalkFromKey(std::int32_t direction) = 0;
};

// Without walking the player stands still.
class NullWalkService final : public WalkService {
public:
    void WalkPathStep() override {}
    void UpdateWalking() override {}
    void WalkFromKey(std::int32_t) override {}
};

// The walk service in the hub, else the null one.
WalkService& Walking();
