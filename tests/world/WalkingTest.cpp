// The player's walking: the surface rules of a step, the walk queue with its sequences,
// acknowledgements and resynchronisation, the animated steps and the view, and path finding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MapFixture.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/world/PathManager.h"
#include "shared/base/world/Lighting.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/world/Walking.h"

namespace {

using SF = std::int16_t;
// kLand and kBridge hold the same bits, 7, so flags alone don't tell ground from a thing; the last
// member of Surface does, true from Land() and false from Thing(). Bit 1 by itself blocks, as the
// column rows of the table show.
constexpr SF kLand = 7, kBlock = 1, kSurfaceBlock = 3, kBridge = 7;

// Takes the top and derives the height, the reverse of Thing(): Land(10, 12) is a slope from 10 to
// 12 with height 2.
Surface Land(std::int16_t z, std::int16_t top) {
    return {kLand, z, top, static_cast<std::int16_t>(top - z), nullptr, true};
}
// Takes the height and derives the top: Thing(kBlock, 15, 5) fills 15 to 20. Swapping the two
// helpers' last argument would still compile, since both take plain 16-bit numbers.
Surface Thing(SF flags, std::int16_t z, std::int16_t height) {
    return {flags, z, static_cast<std::int16_t>(z + height), height, nullptr, false};
}

// One step between two cells given as bare surface lists, so no map is needed. z is the mover's
// height before the step; newZ counts only where ok is true.
struct NewZCase {
    const char* name;
    std::vector<Surface> from;  // the cell the mover leaves
    std::vector<Surface> to;
    std::int32_t z;
    bool ok;
    std::int32_t newZ;
};

// Neighbouring rows pin the limits. From z 0 a block starting at 15 leaves too little headroom and
// one at 16 just enough. A mobile's 16-high entry stops the step with kBlock set, but is passed
// through when its flags are 0.
TEST(CalcNewZ, SurfaceTable) {
    const std::vector<NewZCase> cases = {
        {"flat land", {Land(0, 0)}, {Land(0, 0)}, 0, true, 0},
        {"sloped land up", {Land(0, 0)}, {Land(0, 2)}, 0, true, 2},
        {"land step too high", {Land(0, 0)}, {Land(10, 12)}, 0, false, 0},
        {"onto a bridge", {Land(0, 0)}, {Land(0, 0), Thing(kBridge, 0, 2)}, 0, true, 2},
        {"stairs up", {Land(0, 0), Thing(kBridge, 0, 5)}, {Land(0, 0), Thing(kBridge, 0, 10)}, 5, true, 10},
        {"stairs down", {Land(0, 0), Thing(kBridge, 0, 10)}, {Land(0, 0), Thing(kBridge, 0, 5)}, 10, true, 5},
        {"ceiling under 16", {Land(0, 0)}, {Land(0, 0), Thing(kBlock, 15, 5)}, 0, false, 0},
        {"ceiling at 16", {Land(0, 0)}, {Land(0, 0), Thing(kBlock, 16, 5)}, 0, true, 0},
        {"a column", {Land(0, 0)}, {Land(0, 0), Thing(kBlock, 0, 20)}, 0, false, 0},
        {"a table top is too high", {Land(0, 0)}, {Land(0, 0), Thing(kSurfaceBlock, 0, 6)}, 0, false, 0},
        {"nearest of two floors", {Land(0, 0)}, {Land(0, 0), Thing(kBridge, 20, 0)}, 0, true, 0},
        {"a standing mobile", {Land(0, 0)}, {Land(0, 0), Thing(kBlock, 0, 16)}, 0, false, 0},
        {"an open mobile entry", {Land(0, 0)}, {Land(0, 0), Thing(0, 0, 16)}, 0, true, 0},
    };
    for (const NewZCase& c : cases) {
        // The start has to come from the cell being left: climbing from 5 to 10 is allowed in
        // "stairs up" because the mover already stands on a bridge 5 high.
        const StartZ start = StartZFromSurfaces(c.from, c.z, 0);
        std::int32_t newZ = 0;
        EXPECT_EQ(NewZFromSurfaces(c.to, start, c.z, newZ), c.ok) << c.name;
        // A refused step promises nothing about newZ, so the height is compared only after a
        // success.
        if (c.ok) {
            EXPECT_EQ(newZ, c.newZ) << c.name;
        }
    }
}

// The top two bits of flags, k, choose the facing that climbs: 0 for k 0, 2 for k 1, 6 for k 2 and
// 4 for k 3. The opposite facing takes the low value and a sideways one the middle. So k 0 at
// phase 2 gives 18 facing 0, 10 facing 4, and facing 2 at phase 1 gives 14.
TEST(CalcNewZ, StairRule) {
    struct Case {
        std::uint32_t flags;
        std::int32_t facing, phase, z;
    };
    // Base 10, height 8: Low/High by phase 1 = 12/16, 2 = 10/18, else 14; Mid 14.
    const Case cases[] = {
        {0, 0, 1, 16},        {0, 0, 2, 18},        {0, 4, 1, 12},        {0, 4, 2, 10},
        {0, 2, 1, 14},        {0, 0, 3, 14},        {3u << 30, 0, 2, 10}, {3u << 30, 4, 2, 18},
        {1u << 30, 2, 2, 18}, {2u << 30, 6, 2, 18}, {1u << 30, 0, 2, 14},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StairZ(c.flags, 10, 8, c.facing, c.phase), c.z)
            << "k " << (c.flags >> 30) << " facing " << c.facing << " phase " << c.phase;
}

// Phase 0 is the middle of the cell, phase 2 its edge or corner toward the direction, and phase 1
// lies halfway: toward the bottom corner that is (10 + 20) / 2 = 15.
TEST(CalcNewZ, ZValOverCorners) {
    const std::array<std::int8_t, 4> c = {0, 10, 20, 10};  // top, right, bottom, left
    EXPECT_EQ(GetZVal(c, true, 0, 3), 10);
    EXPECT_EQ(GetZVal(c, true, 2, 3), 20);  // direction 3 meets the bottom corner
    EXPECT_EQ(GetZVal(c, true, 1, 3), 15);
    // A straight direction meets an edge, so the two corners of that edge are averaged: (0 + 10) /
    // 2 = 5.
    EXPECT_EQ(GetZVal(c, true, 2, 0), 5);  // the top-right edge
    EXPECT_EQ(GetZVal(c, true, 3, 0), 10);
    // With the flag false the direction plays no part: 9 is outside the eight directions and the
    // answer is still the middle height, 10.
    EXPECT_EQ(GetZVal(c, false, 2, 9), 10);
}

// ---- Path finding over a drawn grid ----

struct Grid {
    std::vector<std::string> rows;  // '#' wall, digits a floor height of 5 per digit
    // The returned test captures this, so the Grid must outlive every search that uses it; a
    // temporary Grid would leave it reading freed rows.
    StepTest Test() const {
        return [this](std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t, std::int32_t& newZ) {
            // The order matters: negative values are refused before the casts to size_t would turn
            // them into huge indexes, and y is checked before its row is asked for its length.
            if (y < 0 || x < 0 || y >= static_cast<std::int32_t>(rows.size()) ||
                x >= static_cast<std::int32_t>(rows[static_cast<std::size_t>(y)].size()))
                return false;
            const char c = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            if (c == '#') return false;
            // A character that is not a digit is floor at height 0, so '.' and '0' are the same
            // ground.
            const std::int32_t h = c >= '0' && c <= '9' ? (c - '0') * 5 : 0;
            // At most one digit of height per step, up or down: '1' to '2' is 5 and passes, '0' to
            // '2' is 10 and fails. newZ stays untouched on every refusal.
            if (std::abs(h - z) > 5) return false;
            newZ = h;
            return true;
        };
    }
};

// Follows the parent links back from the goal and inserts at the front, so the list runs from
// start to goal and includes both; the number of steps is its size less one. The coordinates are
// copied, so the list outlives the nodes.
std::vector<std::pair<int, int>> PathOf(PathNode* goal) {
    std::vector<std::pair<int, int>> cells;
    for (PathNode* n = goal; n != nullptr; n = n->parent) cells.insert(cells.begin(), {n->x, n->y});
    return cells;
}

class PathFinding : public ::testing::Test {
protected:
    // The nodes belong to PathManager and a returned goal stays in its lists, so they are freed
    // here and not by the tests. The count then exposes a leak in any search, failed ones
    // included.
    void TearDown() override {
        PathManager::FreeLists();
        EXPECT_EQ(PathManager::LiveNodes(), 0u);
    }
};

// "around a wall" takes 5 steps since no diagonal may pass the wall's foot: (0,1), (0,2), (1,2),
// (2,2), (2,1), which is within 1 of the goal (3,0). "up stairs" stops at (2,0), height 10, one
// short of the goal at 15.
TEST_F(PathFinding, StartAndGoalTable) {
    struct Case {
        const char* name;
        Grid grid;
        int sx, sy, gx, gy, gz;
        int steps;  // -1: no path
    };
    const Case cases[] = {
        {"straight", {{"........"}}, 0, 0, 7, 0, 0, 6},  // tolerance 1: one short of the goal
        {"around a wall", {{".#...", ".#...", "....."}}, 0, 0, 3, 0, 0, 5},
        {"up stairs", {{"0123"}}, 0, 0, 3, 0, 15, 2},
        {"too far in z", {{"0000"}}, 0, 0, 3, 0, 20, -1},
    };
    for (const Case& c : cases) {
        PathNode* goal = PathManager::FindPath(c.sx, c.sy, 0, c.gx, c.gy, c.gz, 500, 1, c.grid.Test());
        if (c.steps < 0) {
            EXPECT_EQ(goal, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(goal, nullptr) << c.name;
        EXPECT_EQ(static_cast<int>(PathOf(goal).size()) - 1, c.steps) << c.name;
    }
}

TEST_F(PathFinding, NeverCutsACorner) {
    // From (0,1) to (1,0) the diagonal passes between a wall and an open cell.
    const Grid grid{{"#.", ".."}};
    // Tolerance 0 demands the goal cell itself; with 1 the start would already be near enough and
    // no corner would be tried. One walled side is enough to forbid the diagonal, so the path goes
    // round by (1,1).
    PathNode* goal = PathManager::FindPath(0, 1, 0, 1, 0, 0, 500, 0, grid.Test());
    ASSERT_NE(goal, nullptr);
    const auto path = PathOf(goal);
    ASSERT_EQ(path.size(), 3u);
    EXPECT_EQ(path[1], (std::pair<int, int>{1, 1}));
}

TEST_F(PathFinding, EqualCostsKeepTheNewestFirst) {
    // A wall east of the start: north (2, 0) and south (2, 2) tie in f, and south, found
    // later, is expanded first.
    const Grid grid{{".....", "...#.", "....."}};
    const StepTest base = grid.Test();
    std::vector<std::pair<int, int>> expanded;
    const StepTest recording = [&](std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t d,
                                   std::int32_t& nz) {
        // Direction 7 leads to (x - 1, y - 1), so adding 1 to both gives back the cell being
        // expanded. The corner checks use straight neighbours only, which makes a direction 7 test
        // the mark of one expansion.
        if (d == 7) expanded.push_back({x + 1, y + 1});
        return base(x, y, z, d, nz);
    };
    ASSERT_NE(PathManager::FindPath(2, 1, 0, 4, 1, 0, 500, 0, recording), nullptr);
    // Guards the two indexed reads below, which would run past the end if the search stopped
    // early.
    ASSERT_GE(expanded.size(), 2u);
    EXPECT_EQ(expanded[0], (std::pair<int, int>{2, 1}));
    EXPECT_EQ(expanded[1], (std::pair<int, int>{2, 2}));
}

// Eight walls ring the goal at (101, 101). The 120 by 120 grid leaves over 14,000 open cells
// outside the ring, more than the largest limit tried, so the search ends by its limit and not by
// running out of cells.
TEST_F(PathFinding, AnEnclosedGoalEndsAtTheLimit) {
    std::vector<std::string> rows(120, std::string(120, '.'));
    rows[100][100] = rows[100][101] = rows[100][102] = rows[101][100] = rows[101][102] = '#';
    rows[102][100] = rows[102][101] = rows[102][102] = '#';
    rows[101][101] = '0';
    const Grid grid{rows};
    const StepTest base = grid.Test();
    for (const int limit : {100, 500, 5000, 9999}) {
        int expanded = 0;
        const StepTest counting = [&](std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t d,
                                      std::int32_t& nz) {
            if (d == 7) ++expanded;  // tested once per expansion, never as a corner
            return base(x, y, z, d, nz);
        };
        EXPECT_EQ(PathManager::FindPath(5, 5, 0, 101, 101, 0, limit, 0, counting), nullptr);
        // A caller's limit above kMaxPathExpansions is cut down to it, so a larger request can't
        // lengthen the search.
        EXPECT_EQ(expanded, std::min(limit, kMaxPathExpansions)) << limit;
    }
}

// The row is open from end to end, so only the failed allocation can explain the null result.
// TearDown then checks that the nodes made before the failure are released.
TEST_F(PathFinding, AFailedAllocationEndsWithoutAPath) {
    const Grid grid{{"....."}};
    PathManager::FailNextAllocation();
    EXPECT_EQ(PathManager::FindPath(0, 0, 0, 4, 0, 0, 500, 0, grid.Test()), nullptr);
}

// ---- The walk queue on a flat generated map ----

class Walking : public MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        InstallWalkingHooks();
        ResetWalkState();
        TheWalkState().resyncSent = false;
        CPlayerMobile& p = PlacePlayer(100, 100, 0);
        ThePlayer()->m_stamina = 1;  // other mobiles block
        (void)p;
        // A first argument of -1 clears the block and restarts the sequence but leaves the player
        // where it stands; the tests that pass 0 there give a new place in the other three
        // arguments.
        ResetPlayerPosition(-1, 0, 0, 0);
        Config().alwaysRun = false;
    }
    void TearDown() override {
        // The hooks go before the map fixture takes down the player and the map they work on.
        RemoveWalkingHooks();
        Config().alwaysRun = false;
        MapFixture::TearDown();
    }
    // The packets sent so far: (id, direction, sequence) of each 0x02 and (0x22, 0, 0) of each
    // resync; the buffer is emptied.
    struct Sent {
        // direction is the raw byte of the packet, so a running step north reads 0x80 and not 0.
        int id, direction, sequence;
        bool operator==(const Sent&) const = default;
    };
    // Walks the raw send buffer by packet length, 7 bytes for a walk request and 3 for a resync.
    // Each length is checked against the end first, so a cut-off packet is never read past the
    // buffer.
    std::vector<Sent> TakeSent() {
        auto& connection = Connections::CurrentConnection();
        std::vector<Sent> out;
        const auto bytes = connection->SendBuffer();
        for (std::size_t i = 0; i < bytes.size();) {
            if (bytes[i] == 0x02 && i + 7 <= bytes.size()) {
                out.push_back({0x02, bytes[i + 1], bytes[i + 2]});
                i += 7;
            } else if (bytes[i] == 0x22 && i + 3 <= bytes.size()) {
                out.push_back({0x22, 0, 0});
                i += 3;
            } else {
                ++i;
            }
        }
        // connection is a reference to the current connection, so this assignment installs a fresh
        // socket with an empty buffer. A pointer to the old one kept across TakeSent() would no
        // longer see what is sent.
        connection = std::make_shared<CClientSock>();
        return out;
    }
    // A blocking column at (x, y), out of the pools so that the pools' counts stay.
    static std::unique_ptr<CItem> Column(int x, int y, std::uint32_t serial = 0) {
        // The serial is built from the cell, 101101 above the base for (101, 101), so columns in
        // different cells differ by themselves; several in one cell need the serial argument. The
        // caller must keep the returned pointer for as long as the column should stand.
        auto item = std::make_unique<CItem>(0x40000000u + serial + static_cast<std::uint32_t>(x * 1000 + y),
                                            static_cast<std::uint16_t>(datagen::sample::kColumn), 0, true);
        item->PlaceAt(x, y, 0);
        return item;
    }
    // RequestWalkStep counts directions from 1, the tests and packets from 0: Request(2) passes 3
    // and puts 2 on the wire.
    static void Request(int direction) { RequestWalkStep(direction + 1, 0, true); }
    // One UpdateWalking() call is one tick. A step of the unmounted player takes four, while a
    // turn is finished in a single call.
    static void Steps(int n) {
        for (int i = 0; i < n; ++i) UpdateWalking();
    }
    WalkState& W() { return TheWalkState(); }
};

TEST_F(Walking, SequencesTurnsAndTheFullQueue) {
    Request(2);  // facing 0: a turn
    Request(2);  // then a step
    const auto sent = TakeSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], (Sent{0x02, 2, 0}));
    EXPECT_EQ(sent[1], (Sent{0x02, 2, 1}));
    // Whether a request is a turn or a step is judged against the direction already queued, not
    // the player's facing, which is still 0 here because nothing has been animated.
    EXPECT_FALSE(W().queue[0].IsStep());
    EXPECT_TRUE(W().queue[1].IsStep());
    Request(2);
    Request(2);
    Request(2);  // a fifth is ignored
    EXPECT_EQ(W().length, 4);
    EXPECT_EQ(TakeSent().size(), 2u);
    // The ignored fifth request used up no sequence: the four accepted ones took 0 to 3.
    EXPECT_EQ(W().nextSequence, 4);

    W().nextSequence = 255;
    W().length = 0;
    W().position = 0;
    Request(2);
    EXPECT_EQ(W().nextSequence, 1);  // 0 is used only after a reset
}

TEST_F(Walking, RunningBitAndAlwaysRun) {
    // The running flag is added to the direction as 0x80. The first request asks for it by its
    // second argument; the next passes 0 there and gets it from alwaysRun.
    RequestWalkStep(1, 1, true);
    Config().alwaysRun = true;
    RequestWalkStep(1, 0, true);
    const auto sent = TakeSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].direction, 0x80);
    EXPECT_EQ(sent[1].direction, 0x80);
}

TEST_F(Walking, KeysStopFollowingAndRepeatsWaitForTheQueue) {
    ThePlayer()->m_following = 1;
    WalkFromKey(1, 0, true);  // Control held: running
    EXPECT_EQ(ThePlayer()->m_following, 0);
    ASSERT_FALSE(ThePlayer()->m_barks.empty());
    EXPECT_EQ(ThePlayer()->m_barks.front().text.text, "Stopped following.");
    // Bit 30 of the second argument marks a key being held down. The first entry has not been
    // animated yet, so the repeat adds nothing.
    WalkFromKey(1, 1u << 30, false);  // a repeat waits until every entry is animated
    EXPECT_EQ(W().length, 1);
    WalkFromKey(1, 0, false);  // a fresh press does not
    EXPECT_EQ(W().length, 2);
    const auto sent = TakeSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].direction, 0x80);
    EXPECT_EQ(sent[1].direction, 0);
}

TEST_F(Walking, TheWalkServicePassesTheKeysRepeat) {
    ThePlayerWalkService().WalkFromKeyWithControl(0, false, false);
    ThePlayerWalkService().WalkFromKeyWithControl(0, false, true);  // held: waits for the queue
    EXPECT_EQ(W().length, 1);
    // Four ticks animate the first step. It stays queued because it is unconfirmed, yet the repeat
    // is now let through, which makes the length 2.
    Steps(4);
    ThePlayerWalkService().WalkFromKeyWithControl(0, false, true);
    EXPECT_EQ(W().length, 2);
}

// Eight ticks would normally finish two steps. During the fade they animate nothing, but the
// request is kept and completes in four ticks once the fade is off.
TEST_F(Walking, TheDeathScreenHoldsTheView) {
    Request(0);
    GraphicManager::SetDeathFadeStep(1);
    Steps(8);
    EXPECT_EQ(W().position, 0);
    EXPECT_EQ(ThePlayer()->m_y, 100);
    GraphicManager::SetDeathFadeStep(0);
    Steps(4);
    EXPECT_EQ(ThePlayer()->m_y, 99);
}

TEST_F(Walking, AcknowledgedStepsMoveTheCentreAndThePlayer) {
    for (int i = 0; i < 3; ++i) Request(0);
    ConfirmWalkStep(0);  // before it is animated: marked
    EXPECT_EQ(W().queue[0].acknowledged, 1u);
    // The centre follows the confirmation and not the animation: it is at 99 while the player is
    // still drawn at 100.
    EXPECT_EQ(MapManager::State().centerY, 99);
    Steps(8);  // two steps of four ticks
    EXPECT_EQ(ThePlayer()->m_y, 98);
    EXPECT_EQ(W().length, 2);  // the acknowledged one went when animated
    // position counts the animated entries still waiting in the queue. Removing the front one must
    // lower it together with length, or the next step would be skipped.
    EXPECT_EQ(W().position, 1);
    ConfirmWalkStep(1);  // animated first entry: removed
    EXPECT_EQ(W().length, 1);
    EXPECT_EQ(W().position, 0);
    EXPECT_EQ(MapManager::State().centerY, 98);
    EXPECT_FALSE(W().blocked);
}

TEST_F(Walking, ResynchronisationOnceUntilThePlayerUpdate) {
    Request(0);
    ConfirmWalkStep(77);  // unknown
    EXPECT_TRUE(W().blocked);
    EXPECT_EQ(W().length, 0);
    // Dropped while blocked, so no second walk request is sent; the second unknown confirm
    // likewise adds no further resync. That leaves one walk and one resync in the buffer.
    Request(0);
    ConfirmWalkStep(78);
    auto sent = TakeSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].id, 0x22);
    // The player update clears the flag and the block; walking starts again at 0.
    ThePlayerWalkService().ClearResyncSent();
    ResetPlayerPosition(-1, 0, 0, 0);
    Request(0);
    sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (Sent{0x02, 0, 0}));
}

// Confirms must arrive in order once steps are animated. Sequence 1 is queued and animated, but 0
// stands before it, so the two sides are taken to disagree.
TEST_F(Walking, AnotherAnimatedEntryResynchronises) {
    Request(0);
    Request(0);
    Steps(8);
    EXPECT_EQ(W().position, 2);
    ConfirmWalkStep(1);
    EXPECT_TRUE(W().blocked);
}

TEST_F(Walking, RejectPutsThePlayerBack) {
    Request(0);
    Request(0);
    ResetPlayerPosition(0, 105, 106, 0);
    EXPECT_EQ(W().length, 0);
    EXPECT_EQ(ThePlayer()->m_x, 105);
    EXPECT_EQ(MapManager::State().centerY, 106);
}

TEST_F(Walking, ServerStepOnAFullQueue) {
    for (int i = 0; i < 4; ++i) Request(0);
    // Discards the four requests, so that the next count covers only what the ordered step sends.
    TakeSent();
    ServerWalkStep(0x0C);  // masked to 4
    const auto sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, 0x22);
    EXPECT_TRUE(W().blocked);
    EXPECT_EQ(W().length, 1);  // emptied, then the ordered step queued and confirmed

    ResetPlayerPosition(-1, 0, 0, 0);
    // The facing is still 0, so direction 4 is only a turn. The server ordered it and needs no
    // request for it, so the entry is queued already acknowledged and nothing is sent.
    ServerWalkStep(0x0C);  // a turn, at once confirmed
    EXPECT_EQ(W().length, 1);
    EXPECT_EQ(W().queue[0].acknowledged, 1u);
    EXPECT_EQ(W().queue[0].direction, 4);
    EXPECT_TRUE(TakeSent().empty());
}

TEST_F(Walking, DiagonalSlidesAlongTheFreeSide) {
    // Direction 3 (south-east) from (100, 100): (101, 101) blocked, d + 1 = 4 (100, 101) free.
    auto a = Column(101, 101);
    // d is both the wish and the answer: CheckWalk overwrites it with the direction really taken,
    // so it is set to 3 again before each call. The three columns stay standing together, closing
    // one more cell each time.
    std::int32_t d = 3, z = 0;
    ThePlayer()->m_direction = 3;
    ASSERT_TRUE(CheckWalk(d, z, true));
    EXPECT_EQ(d, 4);
    // d + 1 blocked too: d - 1.
    auto b = Column(100, 101);
    d = 3;
    ASSERT_TRUE(CheckWalk(d, z, true));
    EXPECT_EQ(d, 2);
    // All three blocked: only a turn away from the facing.
    auto c = Column(101, 100);
    d = 3;
    EXPECT_FALSE(CheckWalk(d, z, true));
}

TEST_F(Walking, MountedTicksHalvedAndViewOffsets) {
    ASSERT_EQ(GraphicManager::AnimInfo(400)[0], 4);
    Request(2);
    Request(2);
    Steps(1);  // the turn completes at once
    Steps(1);
    EXPECT_EQ(W().stepTicks, 4);
    EXPECT_EQ(W().viewStepX, 22 * 1 / 4);
    EXPECT_EQ(W().viewStepY, 22 * 1 / 4);
    const int viewX = World().viewX;
    Steps(1);
    // The product is divided last, so the offsets after one and two ticks are 5 and 11 and the
    // view moves by 6. Adding a fixed 22 / 4 per tick would drift.
    EXPECT_EQ(World().viewX - viewX, 22 * 2 / 4 - 22 * 1 / 4);
    Steps(2);
    EXPECT_EQ(ThePlayer()->m_x, 101);
    EXPECT_EQ(W().viewStepX, 0);

    auto mount = std::make_unique<CItem>(0x40000100, 0x3EA0, 0, true);
    ThePlayer()->m_layers[25] = mount.get();
    Request(2);
    Steps(1);
    EXPECT_EQ(W().stepTicks, GraphicManager::AnimInfo(400)[0] / 2);
    // The layer holds a bare pointer to an item this test owns, so it is cleared before the item
    // is destroyed.
    ThePlayer()->m_layers[25] = nullptr;
}

TEST_F(Walking, EveryDirectionsViewOffset) {
    const int expect[8][2] = {{11, -11}, {22, 0},  {11, 11},   {0, 22},
                              {-11, 11}, {-22, 0}, {-11, -11}, {0, -22}};
    for (int d = 0; d < 8; ++d) {
        ResetPlayerPosition(0, 100, 100, 0);
        // Facing the requested way beforehand makes the request a step; as a turn it would give no
        // view offset. Two ticks of four are half a cell: 11 on both axes for a straight
        // direction, 22 on one for a diagonal.
        ThePlayer()->m_direction = static_cast<std::uint8_t>(d);
        Request(d);
        Steps(2);
        EXPECT_EQ(W().viewStepX, expect[d][0]) << d;
        EXPECT_EQ(W().viewStepY, expect[d][1]) << d;
    }
}

TEST_F(Walking, DropsOf21And22) {
    struct Case {
        int drop;
        bool ghost;
        bool ouch;
    };
    for (const Case c : {Case{21, false, false}, Case{22, false, true}, Case{22, true, false}}) {
        // Sets the player down at the drop's height over ground at 0, so the next step falls by
        // exactly that much. Both 21 and 22 count as falling, but only 22 hurts, and only a living
        // body cries out.
        ResetPlayerPosition(0, 100, 100, c.drop);
        // Without this the cry from the second case would still be found in the ghost's.
        ThePlayer()->m_barks.clear();
        ThePlayer()->SetGraphic(c.ghost ? 402 : 400);
        Request(0);
        ASSERT_EQ(W().length, 1);
        EXPECT_TRUE(W().queue[0].falling);
        Steps(12);
        EXPECT_EQ(ThePlayer()->m_z, 0);
        bool ouch = false;
        for (const auto& b : ThePlayer()->m_barks) ouch = ouch || b.text.text == "ouch!";
        EXPECT_EQ(ouch, c.ouch) << c.drop << (c.ghost ? " ghost" : "");
    }
}

TEST_F(Walking, ACellOf300ThingsGives256Surfaces) {
    std::vector<std::unique_ptr<CItem>> items;
    // Distinct serials keep the 300 columns apart in one cell. The array has room for
    // kMaxCellSurfaces entries, so the collecting must stop there instead of writing past its end.
    for (std::uint32_t i = 0; i < 300; ++i) items.push_back(Column(102, 102, 0x10000 + i));
    std::array<Surface, kMaxCellSurfaces> cell;
    EXPECT_EQ(GetCellSurfaces(102, 102, 0, cell), kMaxCellSurfaces);
}

TEST_F(Walking, MobilesBlockOnlyOnMapZero) {
    auto* other = new CMobile(0x00000099, 400, 0);
    other->PlaceAt(100, 99, 0);
    std::int32_t z = 0;
    EXPECT_FALSE(CalcNewZ(100, 99, 0, 0, z));
    ThePlayer()->m_stamina = ThePlayer()->m_maxStamina;  // full stamina pushes through
    EXPECT_TRUE(CalcNewZ(100, 99, 0, 0, z));
    ThePlayer()->m_stamina = 1;
    MapManager::SetServerMapNumber(1);
    EXPECT_TRUE(CalcNewZ(100, 99, 0, 0, z));
    // The map number outlives the local objects, so it is put back before the mobile is released.
    MapManager::SetServerMapNumber(0);
    other->Release();
}

TEST_F(Walking, PathWalkingTurnsThenSteps) {
    W().pathfindCountdown = 1;
    PathfindTo(103, 100, 0);
    ASSERT_TRUE(W().pathWalking);
    ThePlayer()->m_direction = 0;
    // The turn must not use up a cell of the path, or the walk would lose its first step; the same
    // cell is aimed at again by the second call.
    WalkPathStep();  // toward east: a turn
    WalkPathStep();  // a step
    const auto sent = TakeSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].direction, 2);
    EXPECT_EQ(sent[1].direction, 2);
    EXPECT_FALSE(W().queue[0].IsStep());
    EXPECT_TRUE(W().queue[1].IsStep());
    StopPathWalking();
    EXPECT_EQ(PathManager::LiveNodes(), 0u);
}

// A countdown of 20 holds back 18 calls and lets the 19th search, just as a countdown of 1 lets
// the very first one through in the test above.
TEST_F(Walking, PathfindCountdown) {
    W().pathfindCountdown = 20;
    for (int i = 0; i < 18; ++i) PathfindTo(103, 100, 0);
    EXPECT_FALSE(W().pathWalking);
    PathfindTo(103, 100, 0);
    EXPECT_TRUE(W().pathWalking);
    StopPathWalking();
}

TEST_F(Walking, FaceFollowTargetTurnsTowardTheFightTarget) {
    m_session.clock().advance(100'000);
    auto* foe = new CMobile(0x00000077, 400, 0);
    foe->PlaceAt(105, 105, 0);
    SetFightTarget(0x77);
    // Set relative to the current second: a gap of exactly 3 is refused and 4 accepted. From (100,
    // 100) the foe at (105, 105) lies south-east, direction 3.
    W().lastRequest = plat::wallSeconds() - 3;
    FaceFollowTarget(*ThePlayer());
    EXPECT_EQ(W().length, 0);  // not more than 3 seconds yet
    W().lastRequest = plat::wallSeconds() - 4;
    FaceFollowTarget(*ThePlayer());
    ASSERT_EQ(W().length, 1);
    EXPECT_EQ(W().queue[0].direction, 3);
    FaceFollowTarget(*ThePlayer());  // unacknowledged: nothing
    EXPECT_EQ(W().length, 1);
    foe->Release();
}

}  // namespace

// The player's light follows the view through a step: its centre takes the view's step offset.
TEST_F(Walking, ThePlayersLightMovesWithTheViewDuringAStep) {
    CPlayerMobile& player = *ThePlayer();
    std::int32_t restX = 0, restY = 0;
    LightCenter(player, restX, restY);
    // Different sizes and opposite signs, so swapped axes or a lost sign would show in the
    // results.
    W().viewStepX = 11;
    W().viewStepY = -7;
    std::int32_t x = 0, y = 0;
    LightCenter(player, x, y);
    EXPECT_EQ(x, restX + 11);
    EXPECT_EQ(y, restY - 7);
    RemoveWalkingHooks();  // no walker: no offset
    // The offset is set again after the hooks are gone, so an unmoved light proves that it is
    // ignored and not merely zero.
    W().viewStepX = 11;
    LightCenter(player, x, y);
    EXPECT_EQ(x, restX);
    // Puts back what SetUp installed, so TearDown finds the hooks it is going to remove.
    InstallWalkingHooks();
}
