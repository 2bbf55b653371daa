// Walking: the player's own steps. A request (mouse, key, macro, path or server order) is tested
// against the surfaces of the target cell, queued with a sequence number and sent; the server
// acknowledges or rejects it; each world step animates the queued steps, moving the player, the
// view and the map centre. The same surface rules give the drawn z of any stepping mobile.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "shared/base/world/WalkService.h"

class CDrawItem;
class CMobile;
class CPlayerMobile;
struct PathNode;

// The step (dx, dy) of directions 0..7; the opposite of d is d ^ 4.
constexpr std::array<std::int32_t, 8> kStepX = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr std::array<std::int32_t, 8> kStepY = {-1, -1, 0, 1, 1, 1, 0, -1};
constexpr std::size_t kWalkQueueSize = 4;
constexpr std::size_t kMaxCellSurfaces = 256;

namespace SurfaceFlag {
constexpr std::int16_t Blocks = 1;
constexpr std::int16_t Surface = 2;
constexpr std::int16_t Bridge = 4;
}  // namespace SurfaceFlag

// One thing of a cell as walking sees it; `land` marks a land tile (item may be null in tests).
struct Surface {
    std::int16_t flags = 0, z = 0, top = 0, height = 0;
    const CDrawItem* item = nullptr;
    bool land = false;
};

// What the walker asks: 0 plain, 1 a ghost (passes some doors), 3 mounted on a flyer.
std::int32_t PlayerQueryKind();
// The surfaces of cell (x, y) for a query kind, at most kMaxCellSurfaces; returns the count.
std::size_t GetCellSurfaces(std::int32_t x, std::int32_t y, std::int32_t kind,
                            std::array<Surface, kMaxCellSurfaces>& out);

struct StartZ {
    std::int32_t low = -128, top = 0;
};
// The floor a mover arriving in `direction` stands on in the cell it comes from, and the highest
// it may step up to.
StartZ StartZFromSurfaces(std::span<const Surface> from, std::int32_t z, std::int32_t direction);
StartZ GetStartZ(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t direction, std::int32_t kind);
// The nearest reachable surface of `cell` (unsorted, no sentinel) with 16 units of room above.
bool NewZFromSurfaces(std::span<const Surface> cell, StartZ start, std::int32_t z, std::int32_t& newZ);
bool CalcNewZ(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t direction, std::int32_t& newZ);

// The z of a stair's base h and height l2 for a mover facing d at phase p, by the slope bits.
std::int32_t StairZ(std::uint32_t tileFlags, std::int32_t h, std::int32_t l2, std::int32_t d, std::int32_t p);
// A z over land corners (top, right, bottom, left) for a step at offset 0..2 in a direction.
std::int32_t GetZVal(const std::array<std::int8_t, 4>& corners, bool topBottomFlatter, std::int32_t offset,
                     std::int32_t direction);

struct WalkEntry {
    std::uint8_t direction = 0;
    std::uint8_t previousDirection = 0;
    std::uint8_t sequence = 0;
    std::uint32_t acknowledged = 0;
    std::uint8_t running = 0;
    std::uint8_t falling = 0;
    std::int8_t newZ = 0;
    bool IsStep() const { return direction == previousDirection; }
};

struct WalkState {
    std::array<WalkEntry, kWalkQueueSize> queue{};
    std::int32_t length = 0;
    std::int32_t position = 0;
    std::uint8_t nextSequence = 0;
    bool blocked = false;
    bool resyncSent = false;
    std::int32_t unacknowledged = 0;
    std::int64_t lastRequest = 0;
    std::int32_t stepTicksDone = 0;
    std::int32_t stepTicks = 0;
    std::int32_t running = 0;
    std::int32_t frameCounter = 0;
    bool falling = false;
    std::int32_t fallStartZ = 0, fallEndZ = 0;
    std::int32_t viewStepX = 0, viewStepY = 0;
    bool followingMode = false;
    // Path walking.
    bool pathWalking = false;
    PathNode* pathNode = nullptr;
    std::int32_t pathTargetX = 0, pathTargetY = 0, pathTargetZ = 0, pathDirection = 0;
    std::int32_t pathfindCountdown = 20;
    std::uint32_t fightTarget = 0;
};
WalkState& TheWalkState();

// What walking asks of the layers above; empty hooks answer the neutral value.
struct WalkHooks {
    std::function<bool()> mouseNearCenter;            // inside the walk ellipse: walk, else run
    std::function<void()> closeBankBox;               // the open bank-box window closes
    std::function<void()> closeOutOfReachContainers;  // container windows out of reach close
    std::function<void()> repositionBarks;
    std::function<bool()> viewFrozen;  // the death screen holds the view
    std::function<std::uint16_t()> speechHue;
    std::function<std::uint16_t()> speechFont;
};
WalkHooks& TheWalkHooks();

// The walk entry points.
void ResetWalkState();
void WalkFromMouse(std::int32_t directionPlusOne, std::int32_t running);
// The key's flags as the keyboard gives them: bit 30 set when the key was already down.
constexpr std::uint32_t kWalkKeyRepeat = 1u << 30;
void WalkFromKey(std::int32_t directionPlusOne, std::uint32_t keyFlags, bool control);
void RequestWalkStep(std::int32_t directionPlusOne, std::int32_t running, bool test);
void ServerWalkStep(std::uint8_t direction);
void ConfirmWalkStep(std::uint8_t sequence);
void ResetPlayerPosition(std::int32_t flag, std::int32_t x, std::int32_t y, std::int32_t z);
void UpdateWalking();
bool CheckWalk(std::int32_t& direction, std::int32_t& newZ, bool test);
// Places the view for the player's drawn position (also the drawn z of a stepping player).
std::int32_t PlayerCalcStepZ(CPlayerMobile& player);
std::int32_t MobileCalcStepZ(CMobile& mobile);

// Path walking.
void PathfindTo(std::int32_t x, std::int32_t y, std::int32_t z);
bool WalkPathTo(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t limit);
// A path to the cell from where the queued steps will leave the player (limit 500, exact, else
// one off); none while a path walk runs, walking is blocked or a step is under way.
enum class PathToCell { Busy, NoPath, Walking };
PathToCell PathfindToCell(std::int32_t x, std::int32_t y, std::int32_t z);
// No step is under way and walking is not blocked.
bool WalkingIdle();
void StopPathWalking();
void WalkPathStep();
void LinkPathNodes(PathNode* goal);
// The fight packet names the mobile the player faces while at rest in war mode.
void SetFightTarget(std::uint32_t serial);
void FaceFollowTarget(CMobile& player);

// The walker behind the WalkService, and the object hooks that give mobiles their drawn z.
class PlayerWalkService final : public WalkService {
public:
    void WalkPathStep() override { ::WalkPathStep(); }
    void UpdateWalking() override { ::UpdateWalking(); }
    void WalkFromKey(std::int32_t direction) override;
    void WalkFromKeyWithControl(std::int32_t direction, bool control, bool repeat = false) override;
    void ResetWalkState() override { ::ResetWalkState(); }
    void ResetPlayerPosition(std::int32_t flag, std::int32_t x, std::int32_t y, std::int32_t z) override {
        ::ResetPlayerPosition(flag, x, y, z);
    }
    void ConfirmWalkStep(std::uint8_t sequence) override { ::ConfirmWalkStep(sequence); }
    void ServerWalkStep(std::uint8_t direction) override { ::ServerWalkStep(direction); }
    void ClearResyncSent() override { TheWalkState().resyncSent = false; }
    void RecomputeViewOffset() override;
};
PlayerWalkService& ThePlayerWalkService();
void InstallWalkingHooks();
void RemoveWalkingHooks();
