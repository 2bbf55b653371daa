// The sample install's animations: "anim.idx" (sparse) and "anim.mul" with people bodies 400
// and 401 at rest and on the move, their clothes, a weapon, a light, a mount, a monster, an
// animal, a tall body drawn in bands and corpse frames; and "animinfo.mul".
#pragma once

#include <cstdint>
#include <vector>

#include "Install.h"
#include "TileData.h"

namespace datagen {

namespace sampleanim {
// Worn graphics and the animations their tile data names.
constexpr std::int32_t kShirt = 7933;   // layer 5, animation 420, partially hued
constexpr std::int32_t kCloak = 7934;   // layer 20, animation 421
constexpr std::int32_t kHelmet = 7935;  // layer 6, animation 422
constexpr std::int32_t kBoots = 7936;   // layer 3, animation 423
constexpr std::int32_t kSword = 7937;   // layer 1, animation 611 (war stance)
constexpr std::int32_t kTorch = 7938;   // layer 2, animation 577, a light source
constexpr std::int32_t kSkirt = 7939;   // layer 13, animation 538 (986 on body 401)
constexpr std::int32_t kRobe = 0x204E;  // layer 22, animation 430
constexpr std::int32_t kHorse = 16032;  // layer 25, animation 410
constexpr std::int32_t kMonster = 7;    // kind 0
constexpr std::int32_t kTallBody = 9;   // kind 0, reaching 100 rows below its foot
constexpr std::int32_t kAnimal = 200;   // kind 2
// Palette indexes: greys 0..199 (the body ramp), one colour a worn animation from 200.
constexpr std::uint8_t kFirstLayerColour = 200;
}  // namespace sampleanim

// The tile-data records of the worn graphics.
std::vector<StaticTileRecord> SampleEquipmentTiles();
void WriteSampleAnimations(const Install& install);

}  // namespace datagen
