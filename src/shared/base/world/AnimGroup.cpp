// The group choice: body remap, the block and idle pose of each body kind, and the explicit
// action path through the per-kind remap files, the conversion columns and the body rules.
#include "shared/base/world/AnimGroup.h"

#include <algorithm>

#include "shared/base/foundation/Random.h"
#include "shared/base/resources/DefManager.h"
#include "shared/base/world/BodyTable.h"
#include "shared/base/world/TileData.h"
#include "shared/base/world/objects.h"

namespace {

// Turns a body, facing and action into a group number and a frame. GetAnimGroup first remaps the
// body, then lets IdlePose pick the block and resting or moving action; without an explicit frame
// that pose is the answer. With one, only the pose's block is kept, and the action runs through
// RemapAction, a conversion column if the remap changed the kind, and the body set rules. Corpses
// take a shorter path of their own, and both paths end in GroupOf. The body kinds must be built
// first, since until then each body counts as kind 4.
constexpr std::array<std::int32_t, 13> kKind2To0{0, 19, 1, 11, 1, 4, 5, 10, 2, 17, 18, 10, 3};
constexpr std::array<std::int32_t, 22> kKind0To3{0, 4,  21, 22, 9,  11, 13, 18, 19, 9, 20,
                                                 3, 16, 17, 16, 30, 30, 5,  6,  1,  4, 20};
constexpr std::array<std::int32_t, 22> kKind0To2{0, 2, 8, 12, 5, 6, 5, 5,  5, 5, 7,
                                                 3, 5, 5, 5,  2, 2, 9, 10, 1, 2, 7};
constexpr std::array<std::int32_t, 22> kKind0To1{0, 2, 8, 8, 5, 6, 5, 5, 5, 5, 7,
                                                 2, 5, 5, 5, 2, 2, 3, 4, 1, 2, 7};

// The negative test comes before the cast to size_t. An action past the end takes the fallback:
// action 13 in the 13-entry kKind2To0 gives 1.
template <std::size_t N>
std::int32_t Column(const std::array<std::int32_t, N>& column, std::int32_t action, std::int32_t fallback) {
    if (action < 0 || static_cast<std::size_t>(action) >= N) return fallback;
    return column[static_cast<std::size_t>(action)];
}

// IsWarStanceAnimation repeats the first and last entries as its quick bounds, so a number added
// outside 611..651 is not found until those bounds move too.
constexpr std::array<std::int32_t, 19> kWarStance{611, 612, 613, 614, 615, 616, 617, 621, 624, 626,
                                                  628, 634, 636, 639, 641, 646, 648, 649, 651};
constexpr std::array<std::int32_t, 9> kLightHand{576, 577, 578, 579, 580, 581, 582, 992, 993};

const CObj* Layer(const CMobile* mobile, std::size_t layer) {
    return mobile != nullptr ? mobile->m_layers[layer] : nullptr;
}

std::int32_t AnimationOf(const CObj* object) {
    return object != nullptr ? StaticTileAt(object->m_graphic).animation : -1;
}

// The result is capped for kinds 0 to 2 so that it stays inside their blocks: for kind 1 a
// remapped 9 is over the limit 8 and becomes 2. The comparison is unsigned, so a negative action
// counts as too large. Kinds 3 and 4 use kAnim2Def and have no limit here; GetAnimGroup bounds
// them later.
std::uint32_t RemapAction(std::int32_t kind, std::int32_t action) {
    DefManager::Slot slot = DefManager::kAnim2Def;
    std::int32_t limit = -1, above = 0;
    switch (kind) {
        case 0:
            slot = DefManager::kAnim3Def, limit = 21, above = 1;
            break;
        case 1:
            slot = DefManager::kAnim4Def, limit = 8, above = 2;
            break;
        case 2:
            slot = DefManager::kAnim1Def, limit = 12, above = 2;
            break;
        default:
            break;
    }
    std::uint32_t a = static_cast<std::uint32_t>(action);
    if (const CDefTable* table = DefManager::GetTable(slot)) a = table->Remap(a, 0);
    if (limit >= 0 && a > static_cast<std::uint32_t>(limit)) a = static_cast<std::uint32_t>(above);
    return a;
}

// m is the action handed to GroupOf. l is one more than the number of idle frames cycled through,
// and 1 means frame 0 stands still.
struct Pose {
    AnimBlock block = kMonsterBlock;
    std::int32_t m = 0, l = 1;
};

Pose IdlePose(std::int32_t body, std::int32_t kind, bool running, const CMobile* mobile) {
    const bool atRest = mobile != nullptr && mobile->m_atRest != 0;
    auto animal = [&] { return atRest ? Pose{kAnimalBlock, 2, 1} : Pose{kAnimalBlock, running ? 1 : 0, 5}; };
    // Kind 2 bodies of set A are drawn from the monster block, so they must be caught here, before
    // the plain kind 2 case below. Running body 5 is also in set C and gets action 19.
    if (kind == 0 || (kind == 2 && IsBodyInSetA(body))) {
        if (IsBody574(body)) return {kPeopleBlock, 0, 10};
        if (IsBodyInSetB(body)) return animal();
        if (atRest) return IsBodyInSetD(body) ? Pose{kMonsterBlock, 8, 6} : Pose{kMonsterBlock, 1, 1};
        return {kMonsterBlock, running && IsBodyInSetC(body) ? 19 : 0, 10};
    }
    if (kind == 1) return atRest ? Pose{kMonsterBlock, 2, 1} : Pose{kMonsterBlock, running ? 1 : 0, 10};
    if (kind == 2) return animal();
    // People.
    const bool mounted = mobile != nullptr && mobile->m_graphic >= 400 && Layer(mobile, 25) != nullptr;
    const CObj* left = Layer(mobile, 1);
    const CObj* right = Layer(mobile, 2);
    // Holds only while the body being drawn is the right-hand item's own animation, so the special
    // resting poses below go to that layer and not to its holder. The body compared here has
    // already been remapped.
    const bool light =
        right != nullptr && AnimationOf(right) == body && (StaticTileFlags(right->m_graphic) & 0x800000) != 0;
    const bool heavyHand = right != nullptr && !IsLightHandAnimation(AnimationOf(right));
    const bool war = mobile != nullptr && mobile->m_warMode != 0 && !mobile->IsGhost();
    if (atRest) {
        if (mounted) return light ? Pose{kPeopleBlock, 28, 7} : Pose{kPeopleBlock, 25, 1};
        if (war) {
            if (light) return {kPeopleBlock, 2, 10};
            const bool stance =
                IsWarStanceAnimation(AnimationOf(left)) || IsWarStanceAnimation(AnimationOf(right));
            return {kPeopleBlock, stance ? 8 : 7, 1};
        }
        return light ? Pose{kPeopleBlock, 0, 10} : Pose{kPeopleBlock, 4, 1};
    }
    if (mounted) return {kPeopleBlock, running ? 24 : 23, 5};
    if (running) return {kPeopleBlock, heavyHand ? 3 : 2, 10};
    if (war) return {kPeopleBlock, 15, 10};
    return {kPeopleBlock, heavyHand ? 1 : 0, 10};
}

// Each action takes five consecutive groups, one per facing column. Body 401 in column 2 with
// action 4 gives 35000 + 1 * 175 + 2 + 20 = 35197.
std::int32_t GroupOf(const AnimBlock& block, std::int32_t body, std::int32_t column, std::int32_t action) {
    return block.firstGroup + (body - block.firstBody) * block.groupsPerBody + column + 5 * action;
}

}  // namespace

std::int32_t ConvertKind2ToKind0(std::int32_t a) {
    return Column(kKind2To0, a, 1);
}
std::int32_t ConvertKind0ToKind3(std::int32_t a) {
    return Column(kKind0To3, a, 4);
}
std::int32_t ConvertKind0ToKind2(std::int32_t a) {
    return Column(kKind0To2, a, 2);
}
std::int32_t ConvertKind0ToKind1(std::int32_t a) {
    return Column(kKind0To1, a, 2);
}

std::int32_t SetAFinalAction(std::int32_t body, std::int32_t a) {
    switch (a) {
        case 0:
            return 0;
        case 1:
            return 19;
        case 2:
        case 3:
        case 4:
        case 7:
        case 11:
            return 1;
        case 5:
        case 6:
            // Body 5 returns before the draw, so it does not advance the shared random generator.
            // For other bodies the same action can give 5 on one call and 6 on the next.
            if (IsBody5(body)) return 4;
            return (RandomInt(0x7FFF) & 1) ? 5 : 6;
        case 8:
            return 2;
        case 9:
            return 17;
        case 10:
            return IsBody5(body) ? 17 : 18;
        case 12:
            return 3;
        default:
            return 1;
    }
}

bool IsWarStanceAnimation(std::int32_t animation) {
    if (animation < 611 || animation > 651) return false;
    return std::find(kWarStance.begin(), kWarStance.end(), animation) != kWarStance.end();
}

bool IsLightHandAnimation(std::int32_t animation) {
    if (animation < 576 || animation > 993) return false;
    return std::find(kLightHand.begin(), kLightHand.end(), animation) != kLightHand.end();
}

AnimChoice GetAnimGroup(std::int32_t body, std::int32_t direction, std::int32_t frameCounter,
                        std::int32_t explicitFrame, std::int32_t /*frameCount*/, std::int32_t action,
                        bool running, const CMobile* mobile) {
    if (body == 0) return {};
    std::int32_t sourceKind = -1;
    if (const CDefTable* table = DefManager::GetTable(DefManager::kBodyDef); table && table->Find(body)) {
        const auto remapped =
            static_cast<std::int32_t>(table->Remap(static_cast<std::uint32_t>(body), 0) & 0xFFFF);
        // sourceKind stays -1 unless the remap moved the body to another kind, and then no
        // conversion column is applied further down.
        if (GetBodyKind(remapped) != GetBodyKind(body)) sourceKind = GetBodyKind(body);
        body = remapped;
    }
    const std::int32_t kind = GetBodyKind(body);
    const Pose pose = IdlePose(body, kind, running, mobile);
    const std::int32_t column = FacingColumn(direction);
    if (explicitFrame == -1) {
        // The length 1 case is split off because it would divide by zero. The second modulo brings
        // negative counters into range: with l 5 and counter -1, -1 % 4 is -1, plus 4 is 3, so
        // frame 3.
        const std::int32_t frame =
            pose.l == 1 ? 0 : ((frameCounter % (pose.l - 1)) + (pose.l - 1)) % (pose.l - 1);
        return {GroupOf(pose.block, body, column, pose.m), frame};
    }
    std::int32_t a = action;
    // This runs before the remap file is consulted, so the file sees the replaced action. A body
    // without a table entry counts as kind 4 but may not be people-like; it keeps 12.
    if (a == 12 && !IsPeopleLikeBody(body)) a = kind == 0 ? 4 : (kind == 1 || kind == 2 ? 5 : a);
    a = static_cast<std::int32_t>(RemapAction(kind, a) & 0x7FFFFFFF);
    if ((sourceKind == 2 && kind == 0))
        a = ConvertKind2ToKind0(a);
    else if (sourceKind == 0 && kind == 3)
        a = ConvertKind0ToKind3(a);
    else if (sourceKind == 0 && kind == 2)
        a = ConvertKind0ToKind2(a);
    else if (sourceKind == 0 && kind == 1)
        a = ConvertKind0ToKind1(a);
    // The sets are tried in order and only the first match applies. For set F, action 12 becomes
    // 4, 19 becomes 0 and 25 would become 1.
    if (IsBodyInSetF(body)) {
        if (a >= 7 && a <= 16)
            a = 4;
        else if (a == 19)
            a = 0;
        else if (a >= 20)
            a = 1;
    } else if (IsBodyInSetG(body)) {
        if (a == 10 || a == 15 || a == 16)
            a = 1;
        else if (a == 11)
            a = 17;
    } else if (IsBodyInSetE(body)) {
        if (a == 21) a = 10;
    } else if (IsBody574(body)) {
        // IdlePose puts this kind 0 body in the people block, so its action has to be converted to
        // that block's numbering.
        a = ConvertKind0ToKind3(a);
    }
    // Sets A and B also live in another block than their kind suggests: A uses monster actions and
    // B animal actions. The conversion must therefore follow the kind limits and set rules above,
    // which still work in the old numbering.
    std::int32_t g = a;
    if (IsBodyInSetA(body))
        g = SetAFinalAction(body, a);
    else if (IsBodyInSetB(body))
        g = ConvertKind0ToKind2(a);
    g &= 0x7F;
    std::int32_t frame = explicitFrame;
    // The people block has 175 / 5 = 35 actions, so 34 is the last one; a larger result would
    // reach into the next body's groups.
    if (g > 34) g = 0, frame = 0;
    return {GroupOf(pose.block, body, column, g), frame};
}

// Direction 0x83 on body 400, if not remapped, gives column 0 and d 1, so group 35000 + 5 * 22 =
// 35110 at frame 5.
AnimChoice GetCorpseAnimGroup(std::int32_t body, std::uint8_t direction) {
    if (const CDefTable* table = DefManager::GetTable(DefManager::kCorpseDef); table && table->Find(body))
        body = static_cast<std::int32_t>(table->Remap(static_cast<std::uint32_t>(body), 0) & 0xFFFF);
    const std::int32_t column = FacingColumn(direction);
    const std::int32_t d = (direction >> 7) & 1;
    switch (GetBodyKind(body)) {
        case 1:
            return {GroupOf(kMonsterBlock, body, column, 8), 5};
        case 3:
        case 4:
            return {GroupOf(kPeopleBlock, body, column, 21 + d), 5};
        default:
            break;
    }
    // Set B and body 574 are kind 0 in the table, so they must be picked out before the monster
    // fallback at the end, which also serves set A.
    if ((GetBodyKind(body) == 2 && !IsBodyInSetA(body)) || IsBodyInSetB(body))
        return {GroupOf(kAnimalBlock, body, column, d ? 12 : 8), 5};
    if (IsBody574(body)) return {GroupOf(kPeopleBlock, body, column, 21 + d), 5};
    return {GroupOf(kMonsterBlock, body, column, 2 + d), 3};
}
