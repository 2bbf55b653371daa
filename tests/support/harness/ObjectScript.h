// Object-record scripts: the records a server sends about world objects (moves, container
// contents, equipment, status flags, deletes, world steps, tile-data edits, resets), applied in
// order, and a checker that walks every world list and says what is wrong with it.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "shared/base/world/CObjectManager.h"

namespace velmor::harness {

enum class ObjectOp : std::uint8_t {
    Move,          // CObjectManager::HandleMove(move)
    ContainerAdd,  // CObjectManager::HandleContainerAdd(add)
    Equip,         // the item `serial` (made of `graphic` when new) worn by `mobile` on `layer`
    StatusFlags,   // SetStatusFlags of `serial`
    Release,       // the object `serial` goes (never the player)
    WorldStep,     // CObjectManager::UpdateMovement
    TileDataEdit,  // tile-data group `group` with `data`
    Reset,         // CObjectManager::ReleaseAll
};

struct ObjectStep {
    ObjectOp op = ObjectOp::WorldStep;
    ObjectMoveRecord move;
    ContainerAddRecord add;
    std::uint32_t serial = 0;
    std::uint32_t mobile = 0;
    std::uint16_t graphic = 0;
    std::int32_t layer = 0;
    std::uint8_t flags = 0;
    std::int32_t group = 0;
    std::vector<std::uint8_t> data;
};

// Short forms for scripts written by hand.
ObjectStep MoveStep(std::uint32_t serial, std::uint16_t graphic, std::int16_t x, std::int16_t y,
                    std::int8_t z = 0, std::uint8_t direction = 0, std::uint16_t amount = 1);
ObjectStep ContainerStep(std::uint32_t serial, std::uint16_t graphic, std::uint32_t container,
                         std::int16_t x = 0, std::int16_t y = 0, std::uint16_t amount = 1);
ObjectStep EquipStep(std::uint32_t serial, std::uint16_t graphic, std::uint32_t mobile, std::int32_t layer);
ObjectStep FlagsStep(std::uint32_t serial, std::uint8_t flags);
ObjectStep ReleaseStep(std::uint32_t serial);
ObjectStep WorldStep();
ObjectStep TileDataStep(std::int32_t group, std::vector<std::uint8_t> data);
ObjectStep ResetStep();

void ApplyObjectStep(const ObjectStep& step);
// Applies the steps in order; `after` (when given) runs after each with the step's index.
void ApplyObjectScript(std::span<const ObjectStep> steps, const std::function<void(std::size_t)>& after = {});

// A script from arbitrary bytes, a step per few bytes, for the fuzz target: serials, graphics
// and positions stay in small ranges so that records meet the same objects again.
std::vector<ObjectStep> ObjectScriptFromBytes(std::span<const std::uint8_t> bytes);

// Walks every world list (at most `stepBound` steps each) and checks the back links, both
// ends, that no list holds an object twice, and that every object is in exactly one place
// (on the ground, in one container's contents, on one layer, or nowhere). Empty when sound.
std::vector<std::string> CheckObjectLists(std::size_t stepBound = 1'000'000);

}  // namespace velmor::harness
