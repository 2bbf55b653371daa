// The A* search of PathManager. The open list is kept sorted by f (a newcomer before equal f),
// the closed list newest first; an index by (x, y, z) finds a cell's node without walking the
// lists, which changes neither the order nor any result.
#include "shared/base/world/PathManager.h"

#include <cmath>
#include <cstdlib>
#include <deque>
#include <new>

#include "platform/MessageBox.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/world/Walking.h"

namespace {

// Finds a route over map cells with A*, one search at a time in g_search. FindPath moves the front
// open node to the closed list and tries the eight steps around it; Generate then adds a new node
// or gives a known one a better parent. Adding at the back of the deque leaves earlier nodes in
// place, so links, parents and the index can hold plain pointers. Those pointers, the returned
// goal included, last until FreeLists, which the next FindPath calls first.
struct Search {
    // Every node of the open and closed lists, side by side in memory: the open list's
    // insertion walks thousands of them a search.
    std::deque<PathNode> nodes;
    PathNode openHead, closedHead;
    // Nodes by cell; `closed` tells which list holds them.
    struct Entry {
        PathNode* node;
        bool closed;
    };
    std::unordered_map<std::uint64_t, Entry> index;
    std::int32_t expansions = 0;
    bool failNext = false;
};
Search g_search;

// Packs 20 bits of each coordinate, so distinct cells get distinct keys while the values fit. The
// mask also keeps a negative z out of the y bits: -5 becomes 0xFFFFB.
std::uint64_t Key(std::int32_t x, std::int32_t y, std::int32_t z) {
    return (std::uint64_t{static_cast<std::uint32_t>(x) & 0xFFFFFu} << 40) |
           (std::uint64_t{static_cast<std::uint32_t>(y) & 0xFFFFFu} << 20) |
           (std::uint64_t{static_cast<std::uint32_t>(z)} & 0xFFFFFu);
}

// Straight-line distance with height counted in: offsets of 3, 4 and 0 give 5.
float Distance(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t gx, std::int32_t gy,
               std::int32_t gz) {
    const double dx = gx - x, dy = gy - y, dz = gz - z;
    return std::sqrt(static_cast<float>(dx * dx + dy * dy + dz * dz));
}

void OutOfMemory() {
    QZReport::error("PathManager: Failed to calloc memory.\n");
    plat::messageBox("Failed to calloc memory.", "Oops.");
}

// Failures are logged and shown here, so callers only have to pass the null on and end the search.
PathNode* NewNode() {
    if (g_search.failNext) {
        g_search.failNext = false;
        OutOfMemory();
        return nullptr;
    }
    try {
        g_search.nodes.emplace_back();
    } catch (const std::bad_alloc&) {
        OutOfMemory();
        return nullptr;
    }
    return &g_search.nodes.back();
}

// With f values 5, 7 and 9 in the list, a new 7 lands right after the 5. Among equals the latest
// find is therefore expanded first, which can decide between routes of equal cost.
void InsertOpen(PathNode* node) {
    PathNode* before = &g_search.openHead;
    while (before->listLink != nullptr && before->listLink->f < node->f) before = before->listLink;
    node->listLink = before->listLink;
    before->listLink = node;
}

// Every child of `from` reachable more cheaply through it takes the better g, and so on down.
void Propagate(PathNode* from) {
    // An explicit stack spares the call stack on long chains. Only a strictly lower g pushes a
    // child, so the walk ends even where child links form a loop.
    std::vector<PathNode*> stack;
    auto improve = [&stack](PathNode* n) {
        const float g = std::trunc(n->g) + 1;
        for (PathNode* c : n->children) {
            if (c == nullptr || !(g < c->g)) continue;
            c->g = g;
            c->parent = n;
            c->f = g + c->h;
            stack.push_back(c);
        }
    };
    improve(from);
    while (!stack.empty()) {
        PathNode* r = stack.back();
        stack.pop_back();
        improve(r);
    }
}

// False when a node could not be made (the search ends).
bool Generate(PathNode* p, std::size_t slot, std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t gx,
              std::int32_t gy, std::int32_t gz) {
    const float g = std::trunc(p->g) + 1;
    if (auto it = g_search.index.find(Key(x, y, z)); it != g_search.index.end()) {
        PathNode* n = it->second.node;
        p->children[slot] = n;
        if (g < n->g) {
            n->g = g;
            n->parent = p;
            n->f = g + n->h;
            // A closed node may already have passed its old g on to children; an open one has not
            // been expanded and has none.
            if (it->second.closed) Propagate(n);
        }
        return true;
    }
    PathNode* n = NewNode();
    if (n == nullptr) return false;
    n->x = x, n->y = y, n->z = z;
    n->parent = p;
    n->g = g;
    n->h = Distance(x, y, z, gx, gy, gz);
    n->f = g + n->h;
    InsertOpen(n);
    g_search.index[Key(x, y, z)] = {n, false};
    p->children[slot] = n;
    return true;
}

}  // namespace

void PathManager::startup() {
    QZReport::message("PathManager::startup: begin.\n");
    TheWalkState().pathWalking = false;
    FreeLists();
}

void PathManager::shutdown() {
    FreeLists();
    g_search.failNext = false;
}

PathNode* PathManager::FindPath(std::int32_t sx, std::int32_t sy, std::int32_t sz, std::int32_t gx,
                                std::int32_t gy, std::int32_t gz, std::int32_t limit, std::int32_t tolerance,
                                const StepTest& test) {
    FreeLists();
    g_search.expansions = 0;
    // Either branch yields a temporary, a copy of the test or a wrapped CalcNewZ, and the const
    // reference keeps it alive until the function returns.
    const StepTest& step = test ? test : StepTest(CalcNewZ);
    PathNode* start = NewNode();
    if (start == nullptr) return nullptr;
    start->x = sx, start->y = sy, start->z = sz;
    start->h = start->f = Distance(sx, sy, sz, gx, gy, gz);
    g_search.openHead.listLink = start;
    g_search.index[Key(sx, sy, sz)] = {start, false};
    for (;;) {
        PathNode* node = g_search.openHead.listLink;
        if (node == nullptr) return nullptr;
        // Both lists use listLink, so the open head must take the successor before the node is
        // relinked into the closed list.
        g_search.openHead.listLink = node->listLink;
        node->listLink = g_search.closedHead.listLink;
        g_search.closedHead.listLink = node;
        g_search.index[Key(node->x, node->y, node->z)].closed = true;
        ++g_search.expansions;
        // Checked before the goal test, and the start counts as the first expansion. A limit of 1
        // can thus succeed only at the start, and 0 fails even there.
        if (g_search.expansions > limit || g_search.expansions > kMaxPathExpansions) return nullptr;
        // The tolerance applies to x and y separately, so 1 accepts a square of nine cells; the
        // height may differ by up to 8 whatever the tolerance.
        if (std::abs(node->x - gx) <= tolerance && std::abs(node->y - gy) <= tolerance &&
            std::abs(node->z - gz) <= 8)
            return node;
        for (std::size_t i = 0; i < 8; ++i) {
            const std::int32_t tx = node->x + kStepX[i], ty = node->y + kStepY[i];
            std::int32_t newZ = 0;
            if (!step(tx, ty, node->z, static_cast<std::int32_t>(i), newZ)) continue;
            // An odd direction also needs both neighbouring directions to be passable from the
            // same z. For direction 7 these are 6 and, through the wrap, 0.
            if (i & 1) {
                const std::size_t a = i - 1, b = (i + 1) & 7;
                std::int32_t unused = 0;
                if (!step(node->x + kStepX[a], node->y + kStepY[a], node->z, static_cast<std::int32_t>(a),
                          unused) ||
                    !step(node->x + kStepX[b], node->y + kStepY[b], node->z, static_cast<std::int32_t>(b),
                          unused))
                    continue;
            }
            // The arrival height is part of the cell's key, so one map position reached at two
            // heights gives two nodes.
            if (!Generate(node, i, tx, ty, newZ, gx, gy, gz)) return nullptr;
        }
    }
}

// The heads and the index point into the deque, so they are reset with it. The expansion count
// stays readable until the next search.
void PathManager::FreeLists() {
    g_search.openHead.listLink = nullptr;
    g_search.closedHead.listLink = nullptr;
    g_search.index.clear();
    g_search.nodes.clear();
}

std::int32_t PathManager::Expansions() {
    return g_search.expansions;
}

std::size_t PathManager::LiveNodes() {
    return g_search.nodes.size();
}

// Stays armed until a node is next asked for, so the following FindPath fails at its start node;
// shutdown disarms it.
void PathManager::FailNextAllocation() {
    g_search.failNext = true;
}
