// Object-record scripts: a headless scenario of items, containers with contents and mobiles
// with equipment, the lists checked after every step; and a table of hostile records.
#include "ObjectFixture.h"

#include "core/ByteReader.h"

namespace {

using namespace datagen::sample;
using namespace velmor::harness;
using ObjectScripts = ObjectFixture;

// Runs lists of object steps through ApplyObjectScript and then asks CheckObjectLists for faults,
// where an empty answer means the lists agree. The scenario checks after each step through a
// callback; the hostile table and the scripts decoded from bytes check once a script has ended.
// Each test first makes the player with serial 1, other mobiles take small serials, and items
// count up from kItem so that later steps can name what earlier steps created.
constexpr std::uint32_t kItem = 0x40000001;

TEST_F(ObjectScripts, AScenarioKeepsEveryListSoundAfterEachStep) {
    MakePlayer(1);
    // Order matters here, since a step refers to objects placed before it: the backpack kItem lies
    // on the ground, the chest kItem + 2 goes into it, and the coins kItem + 3 go into that chest.
    // Moving or releasing an outer object later therefore also tests what is nested in it.
    const std::vector<ObjectStep> script{
        MoveStep(kItem, kBackpack, 33, 33),
        ContainerStep(kItem + 1, kLeaf, kItem, 10, 10),
        ContainerStep(kItem + 2, kChest, kItem, 20, 20),
        ContainerStep(kItem + 3, kGoldCoin, kItem + 2, 5, 5, 40),
        MoveStep(2, 400, 34, 34),
        EquipStep(kItem + 4, kLantern, 2, 2),
        EquipStep(kItem + 5, kLeaf, 2, 5),
        EquipStep(kItem + 6, kBackpack, 2, 21),
        ContainerStep(kItem + 7, kApple, kItem + 6, 1, 1, 3),
        EquipStep(kItem + 8, kLeaf, 1, 24),
        ContainerStep(kItem + 9, kMap, 1, 3, 3),
        MoveStep(2, 400, 35, 34, 0, 2),
        MoveStep(2, 400, 36, 34, 0, 2),
        WorldStep(),
        FlagsStep(2, StatusFlag::WarMode),
        WorldStep(),
        MoveStep(kItem + 3, kGoldCoin, 36, 36),  // out of the chest onto the ground
        EquipStep(kItem + 5, kLeaf, 2, 6),       // another layer
        MoveStep(3, 401, 31, 31),
        EquipStep(kItem + 1, kLeaf, 3, 3),  // out of the bag onto a mobile
        TileDataStep(512 + kLantern / 32,
                     [] {
                         velmor::ByteWriter w;
                         // The payload is a zero header followed by 32 default records, one whole
                         // group of statics. Groups below 512 are land, so 512 + kLantern / 32 is
                         // the group holding the lantern that mobile 2 is wearing at this point.
                         w.u32le(0);
                         for (int i = 0; i < 32; ++i) w.bytes(datagen::EncodeStaticTileRecord({}));
                         return w.take();
                     }()),
        WorldStep(),
        ReleaseStep(kItem + 2),
        ReleaseStep(2),
        MoveStep(2, 400, 34, 34),
        ResetStep(),
        MoveStep(kItem, kBackpack, 33, 33),
        WorldStep(),
    };
    // The callback runs after each step, so a failure names the step that broke a list and not
    // just the end of the script.
    ApplyObjectScript(script, [&](std::size_t index) {
        const auto faults = CheckObjectLists();
        EXPECT_TRUE(faults.empty()) << "after step " << index << ": "
                                    << (faults.empty() ? "" : faults.front());
    });
    // The backpack is found because a step after ResetStep sends it again; the coins are not sent
    // again.
    EXPECT_NE(CObjectManager::FindObj(kItem), nullptr);
    EXPECT_EQ(CObjectManager::FindObj(kItem + 3), nullptr);  // reset
    EXPECT_NE(ThePlayer(), nullptr);
    // The leaf kItem + 8 was put on layer 24 and no step takes it off by name, so the empty layer
    // shows that the reset strips the player while keeping the player object.
    EXPECT_EQ(ThePlayer()->m_layers[24], nullptr);
}

struct Hostile {
    const char* name;
    std::vector<ObjectStep> steps;
    const char* logged;  // a line that must appear, or null
};

// The parameter is an index into HostileTable, so each row runs as its own test with a fresh
// fixture.
class HostileRecords : public ObjectFixture, public ::testing::WithParamInterface<int> {};

std::vector<Hostile> HostileTable() {
    // 100 bytes are too few for either kind of group: a land group takes 836 and a group of
    // statics 4 + 32 * 37 = 1188.
    std::vector<std::uint8_t> shortEdit(100, 0xFF);
    // Long enough for both kinds of group, so groups -1 and 1024 are refused for their number and
    // not for their length.
    std::vector<std::uint8_t> fullEdit(4 + 32 * 37, 0);
    ObjectStep belowTable = MoveStep(kItem + 1, 0, 33, 33);
    // The increment is added to the tile number, which takes the sum out of the table at both
    // ends: 0 - 128 = -128 here, and 0x3FFF + 0x7F = 0x407E below.
    belowTable.move.increment = -128;
    ObjectStep pastTable = MoveStep(kItem + 2, 0x3FFF, 33, 33);
    pastTable.move.increment = 0x7F;
    return {
        {"layer 30", {MoveStep(2, 400, 33, 33), EquipStep(kItem, kLeaf, 2, 30)}, "layer 30 is not a layer"},
        {"layer 255",
         {MoveStep(2, 400, 33, 33), EquipStep(kItem, kLeaf, 2, 255)},
         "layer 255 is not a layer"},
        {"tile -128", {belowTable, WorldStep()}, nullptr},
        {"tile 0x407E", {pastTable, WorldStep()}, nullptr},
        {"container into itself",
         {MoveStep(kItem, kBackpack, 33, 33), ContainerStep(kItem, kBackpack, kItem)},
         "cannot go into container"},
        {"the player as the item",
         {MoveStep(kItem, kBackpack, 33, 33), ContainerStep(1, kLeaf, kItem)},
         "cannot go into container"},
        {"a container into its own content",
         {MoveStep(kItem, kBackpack, 33, 33), ContainerStep(kItem + 1, kBackpack, kItem),
          ContainerStep(kItem + 2, kBackpack, kItem + 1), ContainerStep(kItem, kBackpack, kItem + 2)},
         "cannot go into container"},
        {"a mobile into its own backpack",
         {MoveStep(2, 400, 33, 33), EquipStep(kItem, kBackpack, 2, 21), ContainerStep(2, 400, kItem)},
         "cannot go into container"},
        {"group -1", {TileDataStep(-1, fullEdit)}, "group -1 is not a group of land"},
        {"group 1024", {TileDataStep(1024, fullEdit)}, "group 1024 is not a group of statics"},
        {"a short edit", {TileDataStep(600, shortEdit)}, "too few for a group of statics"},
        {"a short land edit", {TileDataStep(3, shortEdit)}, "too few for a group of land"},
    };
}

TEST_P(HostileRecords, LogAndLeaveTheListsSound) {
    MakePlayer(1);
    // Copied, not bound by reference to the element, because the table is a temporary that is gone
    // after this line.
    const Hostile h = HostileTable()[static_cast<std::size_t>(GetParam())];
    ApplyObjectScript(h.steps);
    const auto faults = CheckObjectLists();
    EXPECT_TRUE(faults.empty()) << h.name << ": " << (faults.empty() ? "" : faults.front());
    // Rows with null demand no log line, but the list check above still applies to them.
    if (h.logged != nullptr) {
        EXPECT_TRUE(Logged(h.logged)) << h.name;
    }
}

// Range leaves out its end, so 0 to 11 cover the twelve rows. A row added to the table runs only
// if this end is raised too.
INSTANTIATE_TEST_SUITE_P(Table, HostileRecords, ::testing::Range(0, 12));

TEST_F(ObjectScripts, TwoKeptBarksAndAShortTileFile) {
    MakePlayer(1);
    CObj* o = CObjectManager::FindObj(1);
    o->AddBark({"a"}, true);
    o->AddBark({"b"}, true);
    o->AddBark({"c"}, false);
    o->AddBark({"d"}, false);
    // Four barks go in and three remain, which fits both barks added with true staying while "d"
    // takes the place of "c". Only the count is checked.
    EXPECT_EQ(o->m_barks.size(), 3u);
    // 1000 bytes hold one land group of 836 bytes with 32 records, then a 4-byte header and 160
    // bytes, enough for 6 more whole records of 26 bytes: the 38 in the log line.
    m_install.writeFile("tiledata.mul", std::vector<std::uint8_t>(1000, 0xFF));
    ReopenFiles();
    CObjectManager::LoadTileData();
    EXPECT_TRUE(Logged("holds 38 of 32768 records"));
    ApplyObjectScript(ObjectScriptFromBytes(std::vector<std::uint8_t>(256, 0xA5)));
    const auto faults = CheckObjectLists();
    EXPECT_TRUE(faults.empty()) << (faults.empty() ? "" : faults.front());
}

TEST_F(ObjectScripts, RandomScriptsKeepTheListsSound) {
    MakePlayer(1);
    // A fixed seed makes the scripts the same on each execution, so a failing run number can be
    // reproduced. The seed carries on between runs, which gives each run other bytes.
    std::uint32_t seed = 12345;
    for (int run = 0; run < 20; ++run) {
        std::vector<std::uint8_t> bytes(400);
        for (auto& b : bytes) {
            seed = seed * 1103515245u + 12345u;
            // Takes bits 16 to 23, because the low bits of such a generator repeat after very
            // short periods.
            b = static_cast<std::uint8_t>(seed >> 16);
        }
        // The world is not rebuilt between runs, so a script starts from whatever objects the one
        // before it left.
        ApplyObjectScript(ObjectScriptFromBytes(bytes));
        const auto faults = CheckObjectLists();
        // The streamed text is evaluated only when the assertion fails, so front() is reached only
        // when there is a fault.
        ASSERT_TRUE(faults.empty()) << "run " << run << ": " << faults.front();
    }
}

}  // namespace
