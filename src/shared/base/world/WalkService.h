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
    // The same with the Control key's state at the key press (held: a running step); a
    // repeat of a held key waits until every queued step is animated.
    virtual void WalkFromKeyWithControl(std::int32_t direction, bool /*control*/, bool /*repeat*/ = false) {
        WalkFromKey(direction);
    }

    // What the server's answers to walking ask: the queue and counters emptied
    // (`ResetWalkState`); the player's place taken from the server, `flag` -1 keeping it
    // (`ResetPlayerPosition`); a step acknowledged (`ConfirmWalkStep`); a step the server
    // ordered (`ServerWalkStep`); the resynchronisation may be asked for again.
    virtual void ResetWalkState() = 0;
    virtual void ResetPlayerPosition(std::int32_t flag, std::int32_t x, std::int32_t y, std::int32_t z) = 0;
    virtual void ConfirmWalkStep(std::uint8_t sequence) = 0;
    virtual void ServerWalkStep(std::uint8_t direction) = 0;
    virtual void ClearResyncSent() = 0;
    // The player's view offset follows its position (entering the world).
    virtual void RecomputeViewOffset() = 0;
};

// Without walking the player stands still.
class NullWalkService final : public WalkService {
public:
    void WalkPathStep() override {}
    void UpdateWalking() override {}
    void WalkFromKey(std::int32_t) override {}
    void ResetWalkState() override {}
    void ResetPlayerPosition(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void ConfirmWalkStep(std::uint8_t) override {}
    void ServerWalkStep(std::uint8_t) override {}
    void ClearResyncSent() override {}
    void RecomputeViewOffset() override {}
};

// The walk service in the hub, else the null one.
WalkService& Walking();
