// PathManager: an A* search over the eight directions for the player, with the surface rules of
// a player step. One search and its node lists exist at a time; they stay until FreeLists.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

struct PathNode {
    float f = 0, h = 0, g = 0;
    std::int32_t x = 0, y = 0, z = 0;
    std::int32_t storedDirection = 0;
    PathNode* parent = nullptr;
    PathNode* forward = nullptr;
    std::array<PathNode*, 8> children{};
    PathNode* listLink = nullptr;
};

// Whether a step in `direction` onto (x, y) from z is possible, and the z it arrives at.
using StepTest = std::function<bool(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t direction,
                                    std::int32_t& newZ)>;

constexpr std::int32_t kMaxPathExpansions = 5000;

class PathManager {
public:
    static void startup();
    static void shutdown();
    // The goal node (its parents lead back to the start) or null. The walk test defaults to the
    // player's (CalcNewZ).
    static PathNode* FindPath(std::int32_t startX, std::int32_t startY, std::int32_t startZ,
                              std::int32_t goalX, std::int32_t goalY, std::int32_t goalZ, std::int32_t limit,
                              std::int32_t tolerance, const StepTest& test = {});
    static void FreeLists();
    // Expansions of the last search, and the nodes alive now.
    static std::int32_t Expansions();
    static std::size_t LiveNodes();
    // Tests make the next allocation fail.
    static void FailNextAllocation();
};
