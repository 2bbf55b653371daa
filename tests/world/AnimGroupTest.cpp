// The group choice over body kinds and mobile states, the explicit action path, the conversion
// columns after a body remap, and corpse pictures.
#include <memory>

#include "ObjectFixture.h"
#include "shared/base/foundation/Random.h"
#include "shared/base/resources/DefManager.h"
#include "shared/base/world/AnimGroup.h"
#include "support/datagen/RemapFiles.h"

namespace {

// Checks which animation group and frame are chosen for a body, its facing and what it is doing.
// The three helpers give the expected group numbers: a block per body, five facing columns per
// action, with 35 actions in a people block. GetAnimGroup has two paths: a frame of -1 derives the
// action from the mobile's state and equipment, while a frame of 0 or more uses the action passed
// in. The tests take these paths one after the other, then add body remaps and corpses.
constexpr std::int32_t People(std::int32_t body, std::int32_t column, std::int32_t action) {
    return 35000 + (body - 400) * 175 + column + 5 * action;
}
// A block has 110 groups, which is 22 actions of 5 columns. Body 1, column 3, action 4 is 110 + 3
// + 20 = 133.
constexpr std::int32_t Monster(std::int32_t body, std::int32_t column, std::int32_t action) {
    return body * 110 + column + 5 * action;
}
// A block has 65 groups, which is 13 actions of 5 columns, counted from body 200.
constexpr std::int32_t Animal(std::int32_t body, std::int32_t column, std::int32_t action) {
    return 22000 + (body - 200) * 65 + column + 5 * action;
}

// Adds four item graphics to the tile data and keeps the mobiles and items a test makes, so that
// TearDown can delete them.
class AnimGroups : public ObjectFixture {
protected:
    void SetUp() override {
        ObjectFixture::SetUp();
        // A war-stance weapon, a light source (animation 400: the body holding it), a shield.
        TileData().statics[5000] = {0, 1, 0, 0, 611, 0, 0, 0, {}};
        TileData().statics[5001] = {0x800000, 1, 0, 0, 400, 0, 0, 0, {}};
        TileData().statics[5002] = {0, 1, 0, 0, 700, 0, 0, 0, {}};
        // In the walking cases animation 576 in the hand gives action 0, where the shield's 700
        // gives action 1.
        TileData().statics[5003] = {0, 1, 0, 0, 576, 0, 0, 0, {}};
    }
    void TearDown() override {
        // The layers are this test's own items, not the mobile's to release.
        for (auto* m : mobiles) {
            // Emptied first, so that the mobile's destructor finds no items and the loop below
            // deletes them just once.
            m->m_layers = {};
            delete m;
        }
        for (auto* i : items) delete i;
        // The remap test loads the def files; without this its body remaps would carry over into
        // the next test.
        DefManager::shutdown();
        ObjectFixture::TearDown();
    }
    CMobile* Mobile(std::uint16_t body) {
        // The serial is taken from the number made so far, so no two mobiles of a test share one.
        mobiles.push_back(new CMobile(0x100 + static_cast<std::uint32_t>(mobiles.size()), body, 0));
        return mobiles.back();
    }
    CItem* Item(std::uint16_t graphic) {
        items.push_back(new CItem(kItemSerialBit | (0x200 + static_cast<std::uint32_t>(items.size())),
                                  graphic, 0, false));
        return items.back();
    }
    std::vector<CMobile*> mobiles;
    std::vector<CItem*> items;
};

TEST_F(AnimGroups, FacingsAndMirroring) {
    EXPECT_EQ(FacingColumn(6), 3);
    // Facings 0 and 6 share column 3, and mirroring tells them apart.
    EXPECT_EQ(FacingColumn(0), 3);
    EXPECT_TRUE(FacingMirrored(0));
    EXPECT_FALSE(FacingMirrored(6));
    // The 0x80 bit that may come with a direction is ignored here.
    EXPECT_EQ(FacingColumn(0x80 | 7), 4);
    EXPECT_EQ(GetAnimGroup(0, 3, 0, -1, 0, 0, false, nullptr).group, 0);
}

TEST_F(AnimGroups, IdleChoiceByKindAndState) {
    struct Case {
        const char* name;
        std::uint16_t body;
        bool atRest, war, running;
        std::int32_t layer1, layer2, mount;  // graphics, 0 none
        // The frame comes from this counter, and the cycle depends on the action: 12 gives frame 3
        // for monster 1 walking but frame 2 for set D at rest.
        std::int32_t counter;
        AnimChoice want;
    };
    // A stance weapon in either hand gives war action 8, a shield action 7. A light source at rest
    // replaces the still picture (action 4, frame 0) with action 0 and a moving frame. Ghost body
    // 402 keeps action 0 even in war.
    for (const Case c : {
             Case{"war stance", 400, true, true, false, 0, 5000, 0, 3, {People(400, 0, 8), 0}},
             Case{"war stance left", 400, true, true, false, 5000, 0, 0, 3, {People(400, 0, 8), 0}},
             Case{"war no stance", 400, true, true, false, 0, 5002, 0, 3, {People(400, 0, 7), 0}},
             Case{"walking war", 400, false, true, false, 0, 5000, 0, 12, {People(400, 0, 15), 3}},
             Case{"rest light", 400, true, false, false, 0, 5001, 0, 12, {People(400, 0, 0), 3}},
             Case{"rest war light", 400, true, true, false, 0, 5001, 0, 12, {People(400, 0, 2), 3}},
             Case{"rest", 400, true, false, false, 0, 0, 0, 12, {People(400, 0, 4), 0}},
             Case{"walk held", 400, false, false, false, 0, 5002, 0, 1, {People(400, 0, 1), 1}},
             Case{"walk light hand", 400, false, false, false, 0, 5003, 0, 1, {People(400, 0, 0), 1}},
             Case{"run held", 400, false, false, true, 0, 5002, 0, 1, {People(400, 0, 3), 1}},
             Case{"run", 400, false, false, true, 0, 0, 0, 1, {People(400, 0, 2), 1}},
             Case{"mounted rest", 400, true, false, false, 0, 0, 5002, 1, {People(400, 0, 25), 0}},
             Case{"mounted rest light", 400, true, false, false, 0, 5001, 5002, 9, {People(400, 0, 28), 3}},
             Case{"mounted run", 400, false, false, true, 0, 0, 5002, 9, {People(400, 0, 24), 1}},
             Case{"ghost war", 402, false, true, false, 0, 0, 0, 1, {People(402, 0, 0), 1}},
             Case{"monster", 1, false, false, false, 0, 0, 0, 12, {Monster(1, 0, 0), 3}},
             Case{"monster set C run", 4, false, false, true, 0, 0, 0, 12, {Monster(4, 0, 19), 3}},
             Case{"monster rest set D", 13, true, false, false, 0, 0, 0, 12, {Monster(13, 0, 8), 2}},
             Case{"monster rest", 1, true, false, false, 0, 0, 0, 12, {Monster(1, 0, 1), 0}},
             Case{"574", 574, false, false, false, 0, 0, 0, 12, {People(574, 0, 0), 3}},
             Case{"set B", 206, false, false, true, 0, 0, 0, 6, {Animal(206, 0, 1), 2}},
             Case{"kind 1", 144, true, false, false, 0, 0, 0, 6, {Monster(144, 0, 2), 0}},
             Case{"kind 2 walk", 292, false, false, false, 0, 0, 0, 6, {Animal(292, 0, 0), 2}},
             Case{"kind 2 set A", 5, false, false, false, 0, 0, 0, 6, {Monster(5, 0, 0), 6}},
         }) {
        CMobile* m = Mobile(c.body);
        m->m_atRest = c.atRest;
        m->m_warMode = c.war;
        // Layers 1 and 2 are the hands and 25 is the mount; a graphic of 0 leaves the layer empty.
        if (c.layer1) m->m_layers[1] = Item(static_cast<std::uint16_t>(c.layer1));
        if (c.layer2) m->m_layers[2] = Item(static_cast<std::uint16_t>(c.layer2));
        if (c.mount) m->m_layers[25] = Item(static_cast<std::uint16_t>(c.mount));
        // Facing 3 is column 0, which is why the expected groups above have that column. Running
        // is passed as an argument, while rest and war are read from the mobile.
        const AnimChoice got = GetAnimGroup(c.body, 3, c.counter, -1, 0, 0, c.running, m);
        EXPECT_EQ(got.group, c.want.group) << c.name;
        EXPECT_EQ(got.frame, c.want.frame) << c.name;
    }
}

TEST_F(AnimGroups, ExplicitActions) {
    // Some actions of set A are chosen at random, so the seed is fixed.
    SeedRandom(1);
    struct Case {
        const char* name;
        std::int32_t body, action, frame;
        AnimChoice want;
    };
    // Too high an action falls back: people take action 0 and frame 0, kind 0 takes action 1,
    // kinds 1 and 2 take action 2. Only the low 7 bits count, so 128 + 5 is action 5. Action 12 is
    // converted before the limit is checked: kind 1 turns it into 5, although 9 is already too
    // high for it.
    for (const Case c : {
             Case{"people", 400, 9, 4, {People(400, 3, 9), 4}},
             Case{"above 34", 400, 40, 4, {People(400, 3, 0), 0}},
             Case{"7 bits", 400, 128 + 5, 2, {People(400, 3, 5), 2}},
             Case{"12 on kind 0", 1, 12, 1, {Monster(1, 3, 4), 1}},
             Case{"12 on kind 1", 144, 12, 1, {Monster(144, 3, 5), 1}},
             Case{"kind 0 limit", 1, 22, 1, {Monster(1, 3, 1), 1}},
             Case{"kind 1 limit", 144, 9, 1, {Monster(144, 3, 2), 1}},
             Case{"kind 2 limit", 292, 13, 1, {Animal(292, 3, 2), 1}},
             Case{"set F", 22, 9, 1, {Monster(22, 3, 4), 1}},
             Case{"set F 20", 22, 20, 1, {Monster(22, 3, 1), 1}},
             Case{"set G", 8, 11, 1, {Monster(8, 3, 17), 1}},
             Case{"set E", 12, 21, 1, {Monster(12, 3, 10), 1}},
             Case{"574", 574, 2, 1, {People(574, 3, 21), 1}},
             Case{"set A", 6, 1, 1, {Monster(6, 3, 19), 1}},
             Case{"body 5", 5, 5, 1, {Monster(5, 3, 4), 1}},
             Case{"set B", 206, 3, 1, {Animal(206, 3, 12), 1}},
         }) {
        // Facing 6 gives column 3, and the frame passed in selects the explicit path, which works
        // without a mobile.
        const AnimChoice got = GetAnimGroup(c.body, 6, 0, c.frame, 0, c.action, false, nullptr);
        EXPECT_EQ(got.group, c.want.group) << c.name;
        EXPECT_EQ(got.frame, c.want.frame) << c.name;
    }
    // Set A's 5-or-6 follows the parity of the next random value.
    SeedRandom(7);
    // Looks ahead at the value GetAnimGroup will draw; seeding again with 7 makes it draw the same
    // one. This holds as long as that is its first draw.
    const bool odd = (RandomInt(0x7FFF) & 1) != 0;
    SeedRandom(7);
    EXPECT_EQ(GetAnimGroup(6, 6, 0, 0, 0, 5, false, nullptr).group, Monster(6, 3, odd ? 5 : 6));
}

TEST_F(AnimGroups, BodyRemapConvertsActions) {
    datagen::WriteSampleDefs(m_install);
    datagen::WriteDef(m_install, "body.def", "290 {1} 0\n300 {400} 0\n");
    // The def files were written after the fixture had opened its files, so they must be opened
    // again before DefManager reads them.
    ReopenFiles();
    ASSERT_TRUE(DefManager::startup());
    // Kind 2 body 290 drawn as kind 0 body 1: action 3 becomes 11, the block is body 1's.
    EXPECT_EQ(GetAnimGroup(290, 6, 0, 0, 0, 3, false, nullptr).group, Monster(1, 3, 11));
    // The path without an explicit action goes through the same remap: 290 ends in body 1's block,
    // with action 0.
    EXPECT_EQ(GetAnimGroup(290, 6, 0, -1, 0, 0, false, nullptr).group, Monster(1, 3, 0));
    // A body without an entry (kind 4) drawn as kind 3 keeps the action.
    EXPECT_EQ(GetAnimGroup(300, 6, 0, 0, 0, 3, false, nullptr).group, People(400, 3, 3));
}

TEST_F(AnimGroups, BodiesWithoutEntriesLookUpNothingValid) {
    // 2000 and up have no entry: kind 4, people block; the cache refuses such groups.
    EXPECT_EQ(GetBodyKind(2000), 4);
    const AnimChoice c = GetAnimGroup(2000, 0, 0, -1, 0, 0, false, nullptr);
    // The number is still computed by the people formula, 35000 + 1600 * 175 + 3 = 315003, without
    // a range check.
    EXPECT_EQ(c.group, People(2000, 3, 0));
}

TEST_F(AnimGroups, CorpsePictures) {
    struct Case {
        std::int32_t body;
        std::uint8_t direction;
        AnimChoice want;
    };
    // The 0x80 bit chooses between two ways of lying: people use action 22 with it and 21 without,
    // body 292 uses 12 and 8. The low bits still give the column, so 0x83 is column 0 and 2 is
    // column 1. The frame is a fixed late one, 3 for bodies 1 and 5 and 5 for the others here.
    for (const Case c : {Case{144, 3, {Monster(144, 0, 8), 5}}, Case{400, 0x83, {People(400, 0, 22), 5}},
                         Case{400, 2, {People(400, 1, 21), 5}}, Case{292, 0x80, {Animal(292, 3, 12), 5}},
                         Case{292, 0, {Animal(292, 3, 8), 5}}, Case{206, 0x80, {Animal(206, 3, 12), 5}},
                         Case{574, 0x80, {People(574, 3, 22), 5}}, Case{1, 0x80, {Monster(1, 3, 3), 3}},
                         Case{5, 0, {Monster(5, 3, 2), 3}}}) {
        const AnimChoice got = GetCorpseAnimGroup(c.body, c.direction);
        EXPECT_EQ(got.group, c.want.group) << c.body;
        EXPECT_EQ(got.frame, c.want.frame) << c.body;
    }
}

}  // namespace
