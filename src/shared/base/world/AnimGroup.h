// Choosing an animation group: which group of "anim.idx" and which frame show a body in a
// facing, at rest or moving, in war mode, mounted, holding a light, or running an action the
// server started; and the resting picture of a corpse.
#pragma once

#include <array>
#include <cstdint>

class CMobile;

// Facing column and mirroring of each direction (only its low three bits count).
constexpr std::array<std::int32_t, 8> kFacingColumn{3, 2, 1, 0, 1, 2, 3, 4};
constexpr std::array<bool, 8> kFacingMirrored{true, true, true, false, false, false, false, false};
inline std::int32_t FacingColumn(std::int32_t direction) {
    return kFacingColumn[static_cast<std::size_t>(direction & 7)];
}
inline bool FacingMirrored(std::int32_t direction) {
    return kFacingMirrored[static_cast<std::size_t>(direction & 7)];
}

struct AnimBlock {
    std::int32_t firstGroup, groupsPerBody, firstBody;
};
constexpr AnimBlock kMonsterBlock{0, 110, 0};
constexpr AnimBlock kAnimalBlock{22000, 65, 200};
constexpr AnimBlock kPeopleBlock{35000, 175, 400};

struct AnimChoice {
    std::int32_t group = 0;
    std::int32_t frame = 0;
};

// explicitFrame -1 asks for the idle choice; otherwise `action` is the action number plus the
// repeat counter. frameCount is not used. `mobile` may be null (nothing held, not at rest).
AnimChoice GetAnimGroup(std::int32_t body, std::int32_t direction, std::int32_t frameCounter,
                        std::int32_t explicitFrame, std::int32_t frameCount, std::int32_t action,
                        bool running, const CMobile* mobile);
// Bit 7 of the direction byte chooses between the two death actions.
AnimChoice GetCorpseAnimGroup(std::int32_t body, std::uint8_t direction);

// The action conversion columns (a missing entry gives the column's default).
std::int32_t ConvertKind2ToKind0(std::int32_t action);
std::int32_t ConvertKind0ToKind3(std::int32_t action);
std::int32_t ConvertKind0ToKind2(std::int32_t action);
std::int32_t ConvertKind0ToKind1(std::int32_t action);
// The final action of a set A body; may draw from the shared random generator.
std::int32_t SetAFinalAction(std::int32_t body, std::int32_t action);

bool IsWarStanceAnimation(std::int32_t animation);
bool IsLightHandAnimation(std::int32_t animation);
