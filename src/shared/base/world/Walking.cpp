// The player's walk queue, its requests and acknowledgements, the animated steps and the view
// that follows them, the surface rules of a step, and walking along a found path.
#include "shared/base/world/Walking.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/Clock.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/foundation/Random.h"
#include "shared/base/media/SoundManager.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/WorldActionPackets.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/world/CLandTile.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/DirtyRect.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/EffectDraw.h"
#include "shared/base/world/LandDraw.h"
#include "shared/base/world/Lighting.h"
#include "shared/base/world/MapManager.h"
#include "shared/base/world/PathManager.h"
#include "shared/base/world/TileData.h"
#include "shared/base/world/WeatherService.h"
#include "shared/base/world/WorldServices.h"
#include "shared/base/world/objects.h"

namespace {

// Animates the player's steps without waiting for the server and reconciles the two through one
// queue in g_walk. A request passes through CheckWalk and QueueEntry, which append an entry;
// UpdateWalking animates the entry at position, and ConfirmWalkStep moves the map centre when the
// answer comes. An entry leaves the queue once it has been both animated and acknowledged, in
// either order. The map centre is therefore the confirmed place, and the player's own coordinates
// are the animated one. Path walking feeds the same queue one request at a time, and the surface
// functions decide the height of each step.
WalkState g_walk;
WalkHooks g_hooks;

// The same bit as StaticFlag::Bridge.
constexpr std::uint32_t kStairFlag = 0x400;
constexpr std::int32_t kFlyingMount = 16051;

void Bark(CPlayerMobile& player, const std::string& text, std::int16_t hue, std::int16_t font) {
    BarkText bark;
    bark.text = text;
    bark.hue = hue;
    bark.font = font;
    player.AddBark(bark, false);
}

bool HasGameConnection() {
    return Connections::CurrentConnection() != nullptr;
}

// Without a connection the packet is dropped silently, so callers that count on an answer test
// HasGameConnection first.
void SendPacket(const velmor::Result<Packet>& packet) {
    if (const auto& connection = Connections::CurrentConnection()) connection->Send(packet);
}

void StopFollowing() {
    CPlayerMobile* player = ThePlayer();
    if (player == nullptr || !player->m_following) return;
    Bark(*player, "Stopped following.", 0, 3);
    player->m_following = 0;
}

// The remainder of a negative number is negative, so it is lifted back into range: -1 with size
// 100 gives 99. A size of 0 or less leaves the value unwrapped and avoids a division by zero.
std::int32_t Wrap(std::int32_t v, std::int32_t size) {
    if (size <= 0) return v;
    v %= size;
    return v < 0 ? v + size : v;
}

void EmptyQueue() {
    g_walk.length = 0;
    g_walk.position = 0;
}

// Closes the gap and keeps the order of the rest. The index must be below length, and position is
// left to the caller: removing an entry before it shifts the one being animated down by one.
void RemoveEntry(std::int32_t index) {
    for (std::int32_t i = index; i + 1 < g_walk.length; ++i)
        g_walk.queue[static_cast<std::size_t>(i)] = g_walk.queue[static_cast<std::size_t>(i + 1)];
    --g_walk.length;
}

// Gives up on the queue when it no longer agrees with the server. The packet goes out once until
// resyncSent is cleared, and blocked refuses new requests until ResetWalkState or
// ResetPlayerPosition lifts it.
void Resynchronise() {
    if (!g_walk.resyncSent) {
        SendPacket(BuildMoveResyncPacket());
        g_walk.resyncSent = true;
    }
    g_walk.blocked = true;
    EmptyQueue();
}

// After 255 the count goes to 1 and not to 0, so 0 is used only for the first entry after a reset.
void AdvanceSequence() {
    g_walk.nextSequence = static_cast<std::uint8_t>(g_walk.nextSequence + 1);
    if (g_walk.nextSequence == 0) g_walk.nextSequence = 1;
}

// Used when the caller leaves the pace open: a mouse away from the centre means running, and
// without the hook the player walks.
bool RunningFromMouse() {
    return g_hooks.mouseNearCenter ? !g_hooks.mouseNearCenter() : false;
}

// The facing the player will have once the queue is done, so that a new request is judged against
// the last queued entry and not against the body still on its way.
std::int32_t Facing(const CPlayerMobile& player) {
    return g_walk.length > 0 ? g_walk.queue[static_cast<std::size_t>(g_walk.length - 1)].direction
                             : player.m_direction & 7;
}

// Tests the direction and queues its entry; false when nothing was queued.
bool QueueEntry(std::int32_t direction, std::int32_t running, bool test, WalkEntry& out) {
    CPlayerMobile* player = ThePlayer();
    if (player == nullptr) return false;
    // Read before the entry is appended, because Facing would return the new direction afterwards.
    const std::int32_t previous = Facing(*player);
    std::int32_t newZ = player->m_z;
    if (!CheckWalk(direction, newZ, test)) return false;
    WalkEntry entry;
    entry.sequence = g_walk.nextSequence;
    entry.running = static_cast<std::uint8_t>(running != 0);
    entry.previousDirection = static_cast<std::uint8_t>(previous);
    entry.direction = static_cast<std::uint8_t>(direction & 7);
    entry.newZ = static_cast<std::int8_t>(newZ);
    // A step counts as a fall when it drops by more than 10: from 20 to 9 falls, from 20 to 10
    // does not. The height compared is the animated one, not that of the last queued entry.
    entry.falling = static_cast<std::uint8_t>(entry.IsStep() && player->m_z - newZ > 10);
    g_walk.queue[static_cast<std::size_t>(g_walk.length)] = entry;
    ++g_walk.length;
    out = entry;
    return true;
}

// Finds the object whose surface lies exactly at z; land, effects and mobiles are passed over. The
// step height functions use it to see whether the feet are on a stair.
const CObj* FirstObjectWithSurface(std::int32_t x, std::int32_t y, std::int32_t z) {
    for (CDrawItem* item = DrawMapCell(x, y); item != nullptr; item = item->nextDraw) {
        if (item->IsLand() || item->IsEffect() || item->IsMobile() || !item->IsObject()) continue;
        if (item->GetSurfaceZ() == z) return static_cast<const CObj*>(item);
    }
    return nullptr;
}

}  // namespace

WalkState& TheWalkState() {
    return g_walk;
}
WalkHooks& TheWalkHooks() {
    return g_hooks;
}

// ---- Surfaces -------------------------------------------------------------------------------

std::int32_t PlayerQueryKind() {
    // Selects the rule set for GetCellSurfaces: 1 for ghosts and graphic 987, 3 with the flying
    // mount in layer 25, otherwise 0. The ghost test comes first, so it wins over the mount.
    const CPlayerMobile* player = ThePlayer();
    if (player == nullptr) return 0;
    if (player->IsGhost() || player->m_graphic == 987) return 1;
    const CObj* mount = player->m_layers[25];
    if (mount != nullptr && mount->m_graphic == kFlyingMount) return 3;
    return 0;
}

// Lists what can carry or stop the player in one cell, in draw-list order with mobiles last, and
// returns the count. Only the first count entries of out are written; the rest keep what an
// earlier call left there. Surfaces beyond kMaxCellSurfaces are ignored.
std::size_t GetCellSurfaces(std::int32_t x, std::int32_t y, std::int32_t kind,
                            std::array<Surface, kMaxCellSurfaces>& out) {
    std::size_t n = 0;
    const CPlayerMobile* player = ThePlayer();
    for (CDrawItem* item = DrawMapCell(x, y); item != nullptr && n < kMaxCellSurfaces;
         item = item->nextDraw) {
        if (item->IsEffect() || item->IsMobile() || item->IsBigMobComponent()) continue;
        Surface s;
        s.item = item;
        if (item->IsLand()) {
            const std::int32_t tile = item->IsStretchedLand() ? static_cast<CStretchedLandTile*>(item)->m_tile
                                                              : static_cast<CLandTile*>(item)->m_tile;
            // These land tiles are left out altogether, so they neither carry nor block.
            if (tile == 2 || (tile >= 430 && tile <= 437) || tile == 475) continue;
            const std::uint32_t flags = LandTileAt(tile & 0x3FFF).flags;
            // The two tests run in opposite senses: kind 3 gives 7 to land with bit 0x80 set, the
            // other kinds give 7 to land with bit 0x40 clear.
            if (kind == 3)
                s.flags = (flags & 0x80) ? 7 : 1;
            else
                s.flags = (flags & 0x40) ? 1 : 7;
            s.land = true;
            s.z = static_cast<std::int16_t>(item->GetMinZ());
            s.top = static_cast<std::int16_t>(item->GetSurfaceZ());
            s.height = static_cast<std::int16_t>(s.top - s.z);
            out[n++] = s;
            continue;
        }
        if (!item->IsObject()) continue;
        const auto* object = static_cast<const CObj*>(item);
        const std::uint32_t f = object->GetTileFlags();
        std::int16_t flags = 0;
        if (kind == 3) {
            // For kind 3 an object without bit 0x80 is not listed at all, so it does not block
            // either.
            if (!(f & 0x80)) continue;
            flags = 6;
        } else {
            // An object with 0x200 gets both Blocks and Surface: it is a ceiling for what lies
            // below it and a floor on its top. With 0x40 as well it keeps only Blocks, so nobody
            // can stand on it.
            if (f & (0x40 | 0x200)) flags |= SurfaceFlag::Blocks;
            if (!(f & 0x40)) {
                if (f & 0x200) flags |= SurfaceFlag::Surface;
                if (f & 0x400) flags |= SurfaceFlag::Bridge;
            }
            const std::int32_t g = object->m_graphic;
            const bool dynamic = object->IsDynamic();
            if (kind == 1) {
                const bool passable = g == 1682 || g == 1781 || g == 1782 || g == 2118 || g == 2163 ||
                                      (f & 0x20000000) || (dynamic && object->IsMovable());
                // Only the blocking bit goes. A passable object with 0x200 can still be stood on,
                // while one that had nothing but 0x40 ends with no flags and is dropped below.
                if (passable) flags &= ~SurfaceFlag::Blocks;
            }
            if (dynamic && (g == 130 || (g > 14661 && g <= 14692))) flags &= ~SurfaceFlag::Blocks;
        }
        if (flags == 0) continue;
        s.flags = flags;
        s.z = object->m_z;
        s.top = static_cast<std::int16_t>(object->GetSurfaceZ());
        s.height = static_cast<std::int16_t>(object->GetHeight());
        out[n++] = s;
    }
    // Other mobiles count as obstacles only while serverMapNumber is 0, and never for kind 1.
    if (MapManager::State().serverMapNumber != 0 || kind == 1) return n;
    for (CMobile* m = WorldLists().mobiles.Front(); m != nullptr && n < kMaxCellSurfaces;
         m = m->m_mobileLinks.next) {
        if (m == player || !m->IsPlaced() || m->m_x != x || m->m_y != y) continue;
        Surface s;
        if (kind == 0) {
            if (m->IsGhost()) continue;
            // At full stamina the player passes through other mobiles; as soon as any is missing,
            // they block.
            if (player != nullptr && player->m_stamina == player->m_maxStamina) continue;
            s.flags = SurfaceFlag::Blocks;
        }
        s.z = m->m_z;
        // A mobile is 16 high, the same figure NewZFromSurfaces demands as headroom.
        s.top = static_cast<std::int16_t>(m->m_z + 16);
        s.height = 16;
        out[n++] = s;
    }
    return n;
}

// Works out, from the cell being left, the support under the feet (low) and the highest level a
// step may reach (top). Surfaces above z are ignored. A bridge entry with z 5, height 10 and top
// 10, stood on at z 10, raises top to 15 and lets low fall to 5, so that the next part of a stair
// can be reached up or down.
StartZ StartZFromSurfaces(std::span<const Surface> from, std::int32_t z, std::int32_t direction) {
    StartZ r{-128, z};
    for (const Surface& e : from) {
        if (e.top > z) continue;
        if (e.land) {
            // Sloped land is taken at the height it has toward the step, so walking uphill raises
            // both limits.
            const std::int32_t v = e.item != nullptr ? e.item->GetZByDirection(direction) : e.top;
            r.low = std::max(r.low, v);
            r.top = std::max(r.top, v);
            continue;
        }
        if (e.flags & SurfaceFlag::Blocks) r.low = std::max<std::int32_t>(r.low, e.top);
        if ((e.flags & SurfaceFlag::Bridge) && e.top == z) {
            r.top = std::max(r.top, e.z + e.height);
            r.low = std::min<std::int32_t>(r.low, e.z);
        }
    }
    // A step may climb 2 more than the support: from a flat floor at 10, surfaces up to 12 are in
    // reach.
    r.top += 2;
    return r;
}

StartZ GetStartZ(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t direction, std::int32_t kind) {
    // Reused: the path finder asks this tens of thousands of times a search, and a fresh
    // array of 256 surfaces is cleared each time.
    thread_local std::array<Surface, kMaxCellSurfaces> cell;
    // x and y name the cell being entered, so the one being left lies in the opposite direction: 1
    // ^ 4 = 5.
    const std::int32_t back = (direction & 7) ^ 4;
    const std::size_t n = GetCellSurfaces(x + kStepX[static_cast<std::size_t>(back)],
                                          y + kStepY[static_cast<std::size_t>(back)], kind, cell);
    return StartZFromSurfaces(std::span<const Surface>(cell.data(), n), z, direction);
}

// Goes up the cell from blocker to blocker, and in each gap of at least 16 picks the reachable
// floor nearest to z. With a floor at 0, a roof from 20 to 22 and start {0, 2}, the gap is 20 and
// newZ becomes 0. With the roof from 10 to 12 the gap is too small, and for the next gap the floor
// lies under the roof, so the result is false.
bool NewZFromSurfaces(std::span<const Surface> cell, StartZ start, std::int32_t z, std::int32_t& newZ) {
    // Sorted by z, then height, with the sentinel ceiling at the end.
    const std::size_t n = std::min(cell.size(), kMaxCellSurfaces);
    // One slot more than a cell can fill, for the sentinel.
    thread_local std::array<Surface, kMaxCellSurfaces + 1> buffer;
    Surface* sorted = buffer.data();
    std::copy_n(cell.begin(), n, sorted);
    // At equal z the lower object comes first; entries equal in both keep their list order under
    // either sort.
    const auto before = [](const Surface& a, const Surface& b) {
        return a.z != b.z ? a.z < b.z : a.height < b.height;
    };
    if (n <= 32) {
        // A stable insertion sort: cells hold a few things, and a merge sort's buffer would
        // be allocated and freed on every call.
        for (std::size_t i = 1; i < n; ++i) {
            const Surface moving = sorted[i];
            std::size_t j = i;
            for (; j > 0 && before(moving, sorted[j - 1]); --j) sorted[j] = sorted[j - 1];
            sorted[j] = moving;
        }
    } else {
        std::stable_sort(sorted, sorted + n, before);
    }
    // Gives the loop a last blocker, so the open space above the highest real one is tested too.
    // It also caps the floor: at 112 there are 16 left under 128, at 113 there are not.
    sorted[n] = {SurfaceFlag::Blocks, 128, 128, 128, nullptr, false};
    const std::span<const Surface> e(sorted, n + 1);
    // Distances are measured from the support at least, so a z below it does not favour a lower
    // floor.
    z = std::max(z, start.low);
    std::int32_t best = 1000000;
    newZ = -128;
    std::int32_t cur = start.low, highest = -128;
    for (std::size_t i = 0; i < e.size(); ++i) {
        if (!(e[i].flags & SurfaceFlag::Blocks)) continue;
        if (e[i].z - cur >= 16) {
            for (std::size_t j = 0; j < i; ++j) {
                const Surface& q = e[j];
                const bool surface = (q.flags & SurfaceFlag::Surface) != 0;
                const bool bridge = (q.flags & SurfaceFlag::Bridge) != 0;
                if (!surface && !bridge) continue;
                // A floor below the top of a blocker already passed belongs to a lower gap, and
                // one with less than 16 to this blocker leaves no headroom.
                if (q.top < highest || e[i].z - q.top < 16) continue;
                // A plain surface must have its top within reach, a bridge only its foot. With
                // start.top 7, a bridge from z 5 with its top at 10 can be climbed, a surface with
                // its top at 10 cannot.
                if (!((q.top <= start.top && surface) || (bridge && q.z <= start.top))) continue;
                const std::int32_t d = std::abs(z - q.top);
                if (d < best) {
                    best = d;
                    newZ = q.top;
                }
            }
        }
        cur = std::max<std::int32_t>(cur, e[i].top);
        highest = std::max<std::int32_t>(highest, e[i].top);
    }
    // -128 doubles as the mark for no floor found.
    return newZ != -128;
}

// x and y are the cell entered, z the height before the step. On false newZ holds -128, so callers
// pass a scratch variable and copy it only on success.
bool CalcNewZ(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t direction, std::int32_t& newZ) {
    const std::int32_t kind = PlayerQueryKind();
    const StartZ start = GetStartZ(x, y, z, direction, kind);
    thread_local std::array<Surface, kMaxCellSurfaces> cell;  // reused, as in GetStartZ
    const std::size_t n = GetCellSurfaces(x, y, kind, cell);
    return NewZFromSurfaces(std::span<const Surface>(cell.data(), n), start, z, newZ);
}

// Height on a stair of base h and height l2, for facing d and phase p. Phase 1 is a quarter from
// the middle, phase 2 the edge, and other phases the middle. With h 0, l2 20 and the top flag bits
// 0, facing 0 gives 10, 15 and 20 for phases 0, 1 and 2, and facing 4 gives 10, 5 and 0.
std::int32_t StairZ(std::uint32_t tileFlags, std::int32_t h, std::int32_t l2, std::int32_t d,
                    std::int32_t p) {
    const std::uint32_t k = tileFlags >> 30;
    d &= 7;
    // The top two flag bits say which way the stair rises: 1 and 2 turn the facing by a quarter,
    // and 3 swaps up and down below.
    if (k == 1) d = (d - 2) & 7;
    if (k == 2) d = (d + 2) & 7;
    const std::int32_t half = l2 >> 1, quarter = l2 >> 2;
    const std::int32_t low = p == 1 ? h + quarter : p == 2 ? h : h + half;
    const std::int32_t high = p == 1 ? h + l2 - quarter : p == 2 ? h + l2 : h + half;
    const std::int32_t mid = h + half;
    const bool up = d == 0 || d == 1 || d == 7;
    const bool level = d == 2 || d == 6;
    if (level) return mid;
    if (k == 3) return up ? low : high;
    return up ? high : low;
}

// Height of a land tile from its four corners: the middle, the edge or corner in the direction
// (offset 2), or halfway to it (offset 1). For corners 0, 4, 8, 6 with topBottomFlatter the middle
// is 4; direction 2 averages 4 and 8 to 6, so offset 2 gives 6 and offset 1 gives 5. Another
// offset or direction gives the middle.
std::int32_t GetZVal(const std::array<std::int8_t, 4>& c, bool topBottomFlatter, std::int32_t offset,
                     std::int32_t direction) {
    const std::int32_t base = topBottomFlatter ? (c[0] + c[2]) >> 1 : (c[1] + c[3]) >> 1;
    if (direction < 0 || direction > 7 || (offset != 1 && offset != 2)) return base;
    static constexpr int kOdd[4] = {1, 2, 3, 0};
    const std::int32_t edge = (direction & 1) ? c[static_cast<std::size_t>(kOdd[direction >> 1])]
                                              : (c[static_cast<std::size_t>((direction >> 1) + 1) & 3] +
                                                 c[static_cast<std::size_t>(direction >> 1)]) >>
                                                    1;
    return offset == 2 ? edge : (base + edge) >> 1;
}

// ---- Requests -------------------------------------------------------------------------------

bool CheckWalk(std::int32_t& direction, std::int32_t& newZ, bool test) {
    const CPlayerMobile* player = ThePlayer();
    if (player == nullptr) return false;
    const std::int32_t f = Facing(*player);
    direction &= 7;
    // Without a test only a turn is possible: nothing is queued when the player already faces that
    // way, and the height stays.
    if (!test) {
        newZ = player->m_z;
        return direction != f;
    }
    const MapState& map = MapManager::State();
    // The test starts where the queue will end: the confirmed centre plus each step still
    // unanswered. Acknowledged entries are skipped because ConfirmWalkStep has already moved the
    // centre for them; counting them again would test the wrong cell.
    std::int32_t sx = map.centerX, sy = map.centerY, sz = map.centerZ;
    for (std::int32_t i = 0; i < g_walk.length; ++i) {
        const WalkEntry& e = g_walk.queue[static_cast<std::size_t>(i)];
        if (e.acknowledged || !e.IsStep()) continue;
        sx += kStepX[e.direction];
        sy += kStepY[e.direction];
        sz = e.newZ;
    }
    newZ = sz;
    // Coordinates wrap only while the centre lies inside the wrapping part of the map; east of it
    // they are left alone.
    const bool wrap = map.centerX < map.wrapWidth;
    auto tryStep = [&](std::int32_t d, std::int32_t& z) {
        d &= 7;
        std::int32_t tx = sx + kStepX[static_cast<std::size_t>(d)],
                     ty = sy + kStepY[static_cast<std::size_t>(d)];
        if (wrap) {
            tx = Wrap(tx, map.wrapWidth);
            ty = Wrap(ty, map.wrapHeight);
        }
        return CalcNewZ(tx, ty, sz, d, z);
    };
    // Even directions cross a cell edge and need only their own cell. When it is blocked, the
    // result is still true for a new direction, so the player can turn toward an obstacle.
    if ((direction & 1) == 0) {
        std::int32_t z = 0;
        if (tryStep(direction, z)) {
            newZ = z;
            return true;
        }
        return direction != f;
    }
    // Odd directions are diagonals and need both neighbouring cells free as well, or the player
    // would cut a corner. Otherwise the player slides along the obstacle, to the right first:
    // direction 1 with 0 blocked and 2 free becomes 2. The changed direction goes back to the
    // caller, so the entry and the packet carry it.
    std::int32_t zd = 0, zl = 0, zr = 0;
    const bool d = tryStep(direction, zd);
    const bool left = tryStep(direction - 1, zl);
    const bool right = tryStep(direction + 1, zr);
    if (d && left && right) {
        newZ = zd;
        return true;
    }
    if (right) {
        direction = (direction + 1) & 7;
        newZ = zr;
        return true;
    }
    if (left) {
        direction = (direction - 1) & 7;
        newZ = zl;
        return true;
    }
    return direction != f;
}

// Drops all queued steps and lifts the block without moving the player or the map centre. The next
// entry gets sequence 0.
void ResetWalkState() {
    EmptyQueue();
    g_walk.nextSequence = 0;
    g_walk.blocked = false;
    g_walk.stepTicksDone = 0;
    g_walk.frameCounter = 0;
    g_walk.running = 0;
    g_walk.followingMode = false;
    g_walk.unacknowledged = 0;
    if (CPlayerMobile* player = ThePlayer()) player->m_frameCounter = 0;
}

void WalkFromMouse(std::int32_t directionPlusOne, std::int32_t running) {
    StopFollowing();
    if (g_walk.blocked) return;
    // A held mouse button asks on and on; waiting until all entries are animated keeps it from
    // filling the queue ahead of the body.
    if (g_walk.position == g_walk.length) RequestWalkStep(directionPlusOne, running, true);
}

void WalkFromKey(std::int32_t directionPlusOne, std::uint32_t keyFlags, bool control) {
    StopFollowing();
    const std::int32_t running = control ? 1 : 0;
    // Only a repeat waits for the animation. A fresh press is queued behind the steps in progress,
    // up to the size of the queue.
    if (keyFlags & kWalkKeyRepeat) {
        if (!g_walk.blocked && g_walk.position == g_walk.length)
            RequestWalkStep(directionPlusOne, running, true);
        return;
    }
    RequestWalkStep(directionPlusOne, running, true);
}

void RequestWalkStep(std::int32_t directionPlusOne, std::int32_t running, bool test) {
    // Noted before the checks, so a refused request also restarts the quiet time that
    // FaceFollowTarget waits for.
    g_walk.lastRequest = plat::wallSeconds();
    CPlayerMobile* player = ThePlayer();
    if (player == nullptr || g_walk.blocked || g_walk.length >= static_cast<std::int32_t>(kWalkQueueSize) ||
        !HasGameConnection())
        return;
    // The alwaysRun setting wins over the caller, and -1 leaves the pace to the mouse position.
    const std::int32_t run = Config().alwaysRun ? 1 : running == -1 ? (RunningFromMouse() ? 1 : 0) : running;
    WalkEntry entry;
    if (!QueueEntry((directionPlusOne - 1) & 7, run, test, entry)) return;
    // The direction comes from the entry, since CheckWalk may have changed it. Bit 0x80 marks
    // running: direction 3 at a run is sent as 0x83.
    SendPacket(BuildWalkRequestPacket(static_cast<std::uint8_t>(entry.direction | (entry.running ? 0x80 : 0)),
                                      entry.sequence, player->TakeWalkKey()));
    ++g_walk.unacknowledged;
    AdvanceSequence();
    if (g_hooks.closeBankBox) g_hooks.closeBankBox();
    if (g_hooks.closeOutOfReachContainers) g_hooks.closeOutOfReachContainers();
}

// A step the server ordered needs no request packet. It takes a sequence number like any other, is
// queued for the animation and is confirmed at once, which moves the map centre.
void ServerWalkStep(std::uint8_t direction) {
    g_walk.lastRequest = plat::wallSeconds();
    if (g_walk.blocked || ThePlayer() == nullptr) return;
    if (g_walk.length >= static_cast<std::int32_t>(kWalkQueueSize)) Resynchronise();
    if (!HasGameConnection()) return;
    WalkEntry entry;
    if (!QueueEntry(direction & 7, RunningFromMouse() ? 1 : 0, true, entry)) return;
    AdvanceSequence();
    ConfirmWalkStep(entry.sequence);
}

// Matches an answer to its entry by sequence number. A number not in the queue means that client
// and server disagree, so everything is resynchronised.
void ConfirmWalkStep(std::uint8_t sequence) {
    if (g_walk.unacknowledged > 0) --g_walk.unacknowledged;
    std::int32_t index = -1;
    for (std::int32_t i = 0; i < g_walk.length; ++i)
        if (g_walk.queue[static_cast<std::size_t>(i)].sequence == sequence) {
            index = i;
            break;
        }
    if (index < 0) {
        Resynchronise();
        return;
    }
    WalkEntry& e = g_walk.queue[static_cast<std::size_t>(index)];
    // The centre moves on the answer, even while the body is still on its way; turns leave it
    // alone.
    if (e.IsStep()) MapManager::MoveCenter(kStepX[e.direction], kStepY[e.direction], e.newZ);
    // Not fully animated yet: the entry stays, and UpdateWalking removes it when its animation
    // ends.
    if (index >= g_walk.position) {
        e.acknowledged = 1;
    } else if (index == 0) {
        // Already animated, so the entry is finished. Answers have to come in order, hence only
        // the oldest entry qualifies: with length 3 and position 2, confirming entry 0 leaves
        // length 2 and position 1.
        RemoveEntry(0);
        --g_walk.position;
    } else {
        Resynchronise();
    }
}

void ResetPlayerPosition(std::int32_t flag, std::int32_t x, std::int32_t y, std::int32_t z) {
    g_walk.unacknowledged = 0;
    CPlayerMobile* player = ThePlayer();
    // The player leaves the draw list before its coordinates change and joins it again at the new
    // place.
    if (player != nullptr && player->m_linked) player->RemoveFromDrawList();
    g_walk.stepTicksDone = 0;
    g_walk.nextSequence = 0;
    EmptyQueue();
    g_walk.viewStepX = g_walk.viewStepY = 0;
    g_walk.blocked = false;
    if (player == nullptr) return;
    const MapState& map = MapManager::State();
    // With -1 the body jumps to the confirmed centre and x, y and z are ignored; m_z keeps its
    // value.
    if (flag == -1) {
        player->m_x = static_cast<std::int16_t>(map.centerX);
        player->m_y = static_cast<std::int16_t>(map.centerY);
    } else {
        MapManager::SetCenter(x, y, z, map.boundsId);
        player->m_x = static_cast<std::int16_t>(x);
        player->m_y = static_cast<std::int16_t>(y);
        player->m_z = static_cast<std::int16_t>(z);
    }
    player->AddToDrawList();
    DirtyFullScreen();
    // Run after the view step is zeroed and the place is set, since it derives the view origin
    // from both.
    player->CalcStepZ();
    UpdateRoofZ();
}

// ---- The animated steps ---------------------------------------------------------------------

std::int32_t PlayerCalcStepZ(CPlayerMobile& player) {
    // Draws the first two ticks on the cell being left and later ones on the cell being entered,
    // looking back from it. On a stair, ticks 1 and 2 give phases 1 and 2 (toward the edge), and
    // ticks 3 and 4 give phases 1 and 0 (from the edge to the middle).
    const std::int32_t t = g_walk.stepTicksDone;
    std::int32_t cx = player.m_x, cy = player.m_y, cz = player.m_z;
    std::int32_t facing = player.m_direction & 7, phase = t;
    if (t > 2 && g_walk.position < g_walk.length) {
        const WalkEntry& e = g_walk.queue[static_cast<std::size_t>(g_walk.position)];
        cx += kStepX[e.direction];
        cy += kStepY[e.direction];
        cz = e.newZ;
        facing ^= 4;
        phase = 4 - t;
    }
    std::int32_t drawn = cz;
    if (const CObj* stair = FirstObjectWithSurface(cx, cy, cz);
        stair != nullptr && (stair->GetTileFlags() & kStairFlag)) {
        drawn = StairZ(stair->GetTileFlags(), stair->m_z, stair->GetHeight(), facing, phase);
    } else if (g_walk.falling) {
        // The first two ticks keep the start height, then the drop is linear. From 20 to 0 with 6
        // ticks the span is 4, so tick 4 draws 20 - 20 * 2 / 4 = 10.
        const std::int32_t span = g_walk.stepTicks - 2;
        drawn = t <= 1 || span <= 0
                    ? g_walk.fallStartZ
                    : g_walk.fallStartZ + (g_walk.fallEndZ - g_walk.fallStartZ) * (t - 2) / span;
    }
    DrawWorld& world = World();
    // A cell is 22 pixels each way on the slanted grid and one unit of height 4 pixels. Setting
    // the view here is a side effect callers rely on.
    world.viewX = (player.m_x + world.mapWidth - player.m_y) * 22 + g_walk.viewStepX -
                  GraphicManager::GetGamePlayCenterX() + 1;
    world.viewY = (player.m_x + player.m_y) * 22 + g_walk.viewStepY - drawn * 4 -
                  GraphicManager::GetGamePlayCenterY() + 23;
    return drawn;
}

// The same for other mobiles, whose coordinates already name the cell entered. While more than
// half of the ticks are left the start cell is used, then the new one seen backwards: of 4 ticks,
// 3 left gives phase 1 on the start cell and 1 left gives phase 1 on the new one.
std::int32_t MobileCalcStepZ(CMobile& mobile) {
    const std::int32_t T = mobile.GetStepTicks();
    const std::int32_t l = mobile.m_stepTicksLeft;
    std::int32_t cx = mobile.m_x, cy = mobile.m_y, cz = mobile.m_z;
    std::int32_t facing = mobile.m_direction & 7, phase = 0;
    if (l > 0 && l > T / 2) {
        cx = mobile.m_stepStartX, cy = mobile.m_stepStartY, cz = mobile.m_stepStartZ;
        phase = T - l;
    } else if (l > 0) {
        facing ^= 4;
        phase = l;
    }
    if (const CObj* stair = FirstObjectWithSurface(cx, cy, cz);
        stair != nullptr && (stair->GetTileFlags() & kStairFlag))
        return StairZ(stair->GetTileFlags(), stair->m_z, stair->GetHeight(), facing, phase);
    if (!mobile.m_falling) return cz;
    std::int32_t z = cz + mobile.m_fallHeight;
    // The height above the landing place shrinks after two ticks: with m_fallHeight 20, 6 ticks in
    // all and 2 left, z is cz + 20 - 2 * 20 / 4 = cz + 10.
    if (T - l > 1 && T > 2) z += (T - l - 2) * (-mobile.m_fallHeight) / (T - 2);
    return z;
}

void UpdateWalking() {
    CPlayerMobile* player = ThePlayer();
    if (player == nullptr || (g_hooks.viewFrozen && g_hooks.viewFrozen())) return;
    // 1. The drop of the entry being animated.
    if (g_walk.position < g_walk.length && g_walk.queue[static_cast<std::size_t>(g_walk.position)].falling) {
        // Set anew on each tick. The player's m_z changes only when the step completes, so the
        // start height stays the same throughout the fall.
        g_walk.falling = true;
        g_walk.fallStartZ = player->m_z;
        g_walk.fallEndZ = g_walk.queue[static_cast<std::size_t>(g_walk.position)].newZ;
    } else {
        g_walk.falling = false;
    }
    // 2. At rest without steps, awake with them.
    if (player->m_linked) {
        // Comes before the early returns below, so the player comes to rest even when nothing is
        // left to animate.
        if (g_walk.length == 0 && !player->m_atRest) {
            player->RemoveFromDrawList();
            player->m_atRest = 1;
            player->m_frameCounter = 3;
            player->AddToDrawList();
        } else if (g_walk.length > 0 && player->m_atRest) {
            player->RemoveFromDrawList();
            player->m_atRest = 0;
            player->AddToDrawList();
        }
    }
    // 3.
    const std::int32_t oldX = player->m_x, oldY = player->m_y, oldZ = player->m_z;
    if (g_walk.position >= g_walk.length) return;
    // A copy, because RemoveEntry may shift the queue before the direction is used again for the
    // view offset.
    const WalkEntry entry = g_walk.queue[static_cast<std::size_t>(g_walk.position)];
    // In following mode a step is not shown ahead of the server: the entry waits for its answer.
    if (g_walk.followingMode && !entry.acknowledged) return;
    // 4.
    player->StopAction();
    WorldSide().DirtyCarriedLights(*player);
    player->RemoveFromDrawList();
    player->m_lastMovement = plat::tickMs();
    ++player->m_frameCounter;
    ++g_walk.stepTicksDone;
    // 5. The ticks of this step (at least one, so a body without counts still steps).
    const std::array<std::uint8_t, 2> counts = GraphicManager::AnimInfo(player->m_graphic);
    std::int32_t ticks = 0;
    if (player->m_layers[25] != nullptr)
        ticks = (entry.running ? counts[1] : counts[0]) / 2;
    else if (g_walk.falling)
        ticks = counts[0] + (g_walk.fallStartZ - g_walk.fallEndZ) / 11 * 2;
    else
        ticks = entry.running ? counts[1] : counts[0];
    // The offsets below divide by this value, so it must not be 0.
    g_walk.stepTicks = std::max(ticks, 1);
    // 6. A completed entry.
    if (g_walk.stepTicksDone >= g_walk.stepTicks || !entry.IsStep()) {
        // Drops of 11 to 21 are animated as falls without a cry or sound; ghosts make neither at
        // any height.
        if (g_walk.falling && !player->IsGhost() && g_walk.fallStartZ - g_walk.fallEndZ >= 22) {
            Bark(*player, "ouch!", static_cast<std::int16_t>(g_hooks.speechHue ? g_hooks.speechHue() : 0),
                 static_cast<std::int16_t>(g_hooks.speechFont ? g_hooks.speechFont() : 3));
            SoundManager::PlayEffect(((player->m_graphic & 1) ? 331 : 340) + RandomInt(5), 0, 0);
        }
        g_walk.falling = false;
        g_walk.stepTicksDone = 0;
        g_walk.running = entry.running;
        player->m_running = entry.running;
        player->m_direction = entry.direction;
        if (entry.IsStep()) {
            player->m_x = static_cast<std::int16_t>(player->m_x + kStepX[entry.direction]);
            player->m_y = static_cast<std::int16_t>(player->m_y + kStepY[entry.direction]);
            player->m_z = entry.newZ;
        }
        // On removal position already names the next entry. Without an answer the entry stays
        // behind position until ConfirmWalkStep takes it out.
        if (entry.acknowledged) {
            RemoveEntry(g_walk.position);
            if (g_hooks.closeOutOfReachContainers) g_hooks.closeOutOfReachContainers();
        } else {
            ++g_walk.position;
        }
    }
    // 7. The view's offset toward the next cell.
    const std::int32_t t = g_walk.stepTicksDone, T = g_walk.stepTicks;
    // After a completed step t is 0, so the offset vanishes in the same tick in which the
    // coordinates move by a cell, and the view does not jump.
    const std::int32_t a = 22 * t / T, b = 44 * t / T;
    // For each direction, the factors of a and b for x, then for y. At tick 4 of 8, a is 11 and b
    // is 22: direction 0 gives (11, -11), direction 1 gives (22, 0).
    static constexpr std::int32_t kOffsets[8][2][2] = {
        {{1, 0}, {-1, 0}}, {{0, 1}, {0, 0}},  {{1, 0}, {1, 0}},   {{0, 0}, {0, 1}},
        {{-1, 0}, {1, 0}}, {{0, -1}, {0, 0}}, {{-1, 0}, {-1, 0}}, {{0, 0}, {0, -1}}};
    const auto& o = kOffsets[entry.direction & 7];
    g_walk.viewStepX = o[0][0] * a + o[0][1] * b;
    g_walk.viewStepY = o[1][0] * a + o[1][1] * b;
    // 8. The view follows; the picture, the effects and the weather move the other way.
    const std::int32_t oldViewX = World().viewX, oldViewY = World().viewY;
    // Moves the view; the old origin had to be read before it to get the distance.
    player->CalcStepZ();
    const std::int32_t dx = World().viewX - oldViewX, dy = World().viewY - oldViewY;
    if (dx != 0 || dy != 0) {
        Weather().Shift(-dx, -dy);
        ShiftEffects(-dx, -dy);
        // A small move shifts the picture already drawn; a larger one redraws the whole screen.
        if (std::abs(dx) < 640 && std::abs(dy) < 240)
            ScrollBackBuffer(-dx, -dy);
        else
            DirtyFullScreen();
        if (g_hooks.repositionBarks) g_hooks.repositionBarks();
    }
    // 9.
    player->AddToDrawList();
    // The roof depends on the place, which changes only when a step completes, so the ticks
    // between skip this.
    if (player->m_x != oldX || player->m_y != oldY || player->m_z != oldZ) UpdateRoofZ();
}

// ---- Paths ----------------------------------------------------------------------------------

void LinkPathNodes(PathNode* goal) {
    // The nodes point from the goal back to the start; this adds the way forward. The goal's null
    // link is what ends the walk in WalkPathStep.
    if (goal != nullptr) goal->forward = nullptr;
    for (PathNode* n = goal; n != nullptr && n->parent != nullptr; n = n->parent) n->parent->forward = n;
}

namespace {
PathNode* FirstNode(PathNode* goal) {
    PathNode* n = goal;
    while (n != nullptr && n->parent != nullptr) n = n->parent;
    return n;
}

bool StartPath(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t limit) {
    // Clears the nodes of an earlier search first; pathNode is then either set from the new path
    // or nulled by StopPathWalking.
    PathManager::FreeLists();
    const MapState& map = MapManager::State();
    PathNode* goal = PathManager::FindPath(map.centerX, map.centerY, map.centerZ, x, y, z, limit, 1);
    if (goal == nullptr) {
        StopPathWalking();
        return false;
    }
    g_walk.pathWalking = true;
    LinkPathNodes(goal);
    g_walk.pathNode = FirstNode(goal);
    g_walk.pathTargetX = g_walk.pathNode->x;
    g_walk.pathTargetY = g_walk.pathNode->y;
    g_walk.pathTargetZ = g_walk.pathNode->z;
    if (const CPlayerMobile* player = ThePlayer()) g_walk.pathDirection = player->m_direction & 7;
    return true;
}
}  // namespace

void PathfindTo(std::int32_t x, std::int32_t y, std::int32_t z) {
    // Thins out repeated calls: after a search the next 18 calls only count down from 20, and the
    // 19th searches again.
    if (--g_walk.pathfindCountdown > 1) return;
    g_walk.pathfindCountdown = 20;
    CPlayerMobile* player = ThePlayer();
    char text[64];
    std::snprintf(text, sizeof text, "%d %d %d", x, y, z);
    if (player != nullptr) Bark(*player, text, 0, 0);
    if (!StartPath(x, y, z, 500)) return;
    std::snprintf(text, sizeof text, "Pathfinding to %d, %d, %d.", x, y, z);
    if (player != nullptr) Bark(*player, text, 0, 0);
}

bool WalkPathTo(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t limit) {
    return StartPath(x, y, z, limit);
}

PathToCell PathfindToCell(std::int32_t x, std::int32_t y, std::int32_t z) {
    // Steps that are animated but unanswered do not count as busy; the start of the search allows
    // for them.
    if (g_walk.pathWalking || g_walk.blocked || g_walk.position != g_walk.length) return PathToCell::Busy;
    // The search starts where the steps still unanswered will have put the player.
    const MapState& map = MapManager::State();
    std::int32_t sx = map.centerX, sy = map.centerY, sz = map.centerZ;
    for (std::int32_t i = 0; i < g_walk.length; ++i) {
        const WalkEntry& e = g_walk.queue[static_cast<std::size_t>(i)];
        if (e.acknowledged || !e.IsStep()) continue;
        sx += kStepX[e.direction];
        sy += kStepY[e.direction];
        sz = e.newZ;
    }
    PathManager::FreeLists();
    // The last argument is tried as 0 first, and as 1 only when that finds no path.
    PathNode* goal = PathManager::FindPath(sx, sy, sz, x, y, z, 500, 0);
    if (goal == nullptr) goal = PathManager::FindPath(sx, sy, sz, x, y, z, 500, 1);
    if (goal == nullptr) {
        StopPathWalking();
        return PathToCell::NoPath;
    }
    g_walk.pathWalking = true;
    LinkPathNodes(goal);
    g_walk.pathNode = FirstNode(goal);
    g_walk.pathTargetX = g_walk.pathNode->x;
    g_walk.pathTargetY = g_walk.pathNode->y;
    g_walk.pathTargetZ = g_walk.pathNode->z;
    if (const CPlayerMobile* player = ThePlayer()) g_walk.pathDirection = player->m_direction & 7;
    return PathToCell::Walking;
}

// Says that nothing is left to animate; answers may still be outstanding.
bool WalkingIdle() {
    return !g_walk.blocked && g_walk.position == g_walk.length;
}

void StopPathWalking() {
    g_walk.pathWalking = false;
    // Cleared together with freeing the lists, so no pointer to a freed node remains. Calling this
    // without a path does no harm.
    g_walk.pathNode = nullptr;
    PathManager::FreeLists();
}

void WalkPathStep() {
    // Keeps at most three entries queued, so a path does not run far ahead of the server's
    // answers.
    if (!g_walk.pathWalking || g_walk.length >= 3 || g_walk.pathNode == nullptr) return;
    PathNode* current = g_walk.pathNode;
    PathNode* next = current->forward;
    if (next == nullptr) {
        StopPathWalking();
        return;
    }
    std::int32_t direction = -1;
    for (std::size_t d = 0; d < 8; ++d)
        if (kStepX[d] == next->x - current->x && kStepY[d] == next->y - current->y)
            direction = static_cast<std::int32_t>(d);
    if (direction < 0) return;
    // A turn and a step are separate requests. If the node already stores this direction, the
    // player faces it and the request is the step, so the path moves on. If not, the direction is
    // stored and the request is the turn; the next call then takes the step.
    if (current->storedDirection == direction) {
        g_walk.pathNode = next;
        current = next;
    }
    current->storedDirection = direction;
    RequestWalkStep(direction + 1, -1, true);
}

void SetFightTarget(std::uint32_t serial) {
    g_walk.fightTarget = serial;
}

void FaceFollowTarget(CMobile& player) {
    // Turns only after more than 3 seconds without a request and with no answer outstanding, so it
    // does not interfere with walking.
    if (g_walk.unacknowledged > 0 || plat::wallSeconds() - g_walk.lastRequest <= 3) return;
    const CObj* object = CObjectManager::FindObj(g_walk.fightTarget);
    if (object == nullptr || !object->IsMobile()) return;
    auto sign = [](std::int32_t v) { return (v > 0) - (v < 0); };
    const std::int32_t sx = sign(object->m_x - player.m_x), sy = sign(object->m_y - player.m_y);
    // The loop tests 0 to 6, so 7 is the direction left over.
    std::int32_t direction = 7;
    for (std::size_t d = 0; d < 7; ++d)
        if (kStepX[d] == sx && kStepY[d] == sy) {
            direction = static_cast<std::int32_t>(d);
            break;
        }
    // Asks without a test, which makes it a turn on the spot.
    if (direction != (player.m_direction & 7)) RequestWalkStep(direction + 1, 0, false);
}

// ---- The service ----------------------------------------------------------------------------

void PlayerWalkService::WalkFromKey(std::int32_t direction) {
    ::WalkFromKey(direction + 1, 0, false);
}

// The free functions count directions from 1, so 0..7 becomes 1..8. The leading :: is needed
// because the member of the same name hides the free function.
void PlayerWalkService::WalkFromKeyWithControl(std::int32_t direction, bool control, bool repeat) {
    ::WalkFromKey(direction + 1, repeat ? kWalkKeyRepeat : 0u, control);
}

void PlayerWalkService::RecomputeViewOffset() {
    // Called for its side effect on the view origin; the returned height is not needed.
    if (CPlayerMobile* player = ThePlayer()) player->CalcStepZ();
}

PlayerWalkService& ThePlayerWalkService() {
    static PlayerWalkService service;
    return service;
}

void InstallWalkingHooks() {
    ObjectHooks& hooks = TheObjectHooks();
    // Sends CalcStepZ of the player to the version that also moves the view; other mobiles must
    // not touch it.
    hooks.calcStepZ = [](CMobile& mobile) {
        return mobile.IsPlayer() ? PlayerCalcStepZ(static_cast<CPlayerMobile&>(mobile))
                                 : MobileCalcStepZ(mobile);
    };
    hooks.playerStepCounter = [] {
        // Reports the ticks from the third on, the same point at which PlayerCalcStepZ changes to
        // the cell being entered.
        return g_walk.stepTicksDone > 2 && g_walk.position < g_walk.length ? g_walk.stepTicksDone : 0;
    };
    // The death screen holds the view while it fades.
    TheWalkHooks().viewFrozen = [] { return GraphicManager::DeathFadeStep() != 0; };
    // The player's light moves with the view during a step.
    TheLightingHooks().viewStepOffset = [](std::int32_t& x, std::int32_t& y) {
        x = g_walk.viewStepX;
        y = g_walk.viewStepY;
    };
}

void RemoveWalkingHooks() {
    TheObjectHooks().calcStepZ = nullptr;
    TheObjectHooks().playerStepCounter = nullptr;
    TheLightingHooks().viewStepOffset = nullptr;
    // Comes before the state is cleared, so the path nodes are released as well. Clearing g_hooks
    // also removes viewFrozen and the hooks installed by others.
    StopPathWalking();
    g_walk = {};
    g_hooks = {};
}
