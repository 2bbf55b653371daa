// Graphical effects: flights, arrival and explosions, homing, speeds that never wrap, frame
// cycling, the angle tables and rotated bounds, the hue entry, and sequences.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "GumpFixture.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/ui/MissileGump.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/MobileActions.h"
#include "shared/base/world/Sequence.h"
#include "shared/base/world/TileData.h"
#include "shared/base/world/animedit.h"
#include "shared/base/world/obj_mem.h"
#include "shared/base/world/objects.h"

namespace {

std::uint32_t Cell(std::int32_t x, std::int32_t y) {
    return static_cast<std::uint32_t>(y) << 16 | static_cast<std::uint32_t>(x);
}

std::vector<CMissileGump*> Effects() {
    std::vector<CMissileGump*> out;
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
        if (g->IsMissileGump()) out.push_back(static_cast<CMissileGump*>(g));
    return out;
}

}  // namespace

class Effects_ : public GumpFixture {
protected:
    void SetUp() override {
        GumpFixture::SetUp();
        ClearDrawMap();
        DrawManager::startup();
        animCrap::reset();
        TileData() = TileDataTables{};
    }
    void TearDown() override {
        DeleteAllEffects();
        ClearSequences();
        TileData() = TileDataTables{};
        DrawManager::shutdown();
        GumpFixture::TearDown();
    }
    // Updates until no effect is left or the limit is reached; the number of updates.
    static int RunOut(int limit) {
        int n = 0;
        while (!Effects().empty() && n < limit) {
            CGumpManager::Update();
            ++n;
        }
        return n;
    }
};
using EffectFlights = Effects_;

// Cells (10, 10, z 3) and (12, 12, z 0) lie 100 pixels apart, straight down the window.
TEST_F(EffectFlights, AFlightOf100PixelsAtSpeed0LeavesAnExplosion) {
    CMissileGump* effect = CreateMovingEffectLocToLoc(3000, Cell(10, 10), 3, Cell(12, 12), 0, 0, false, true);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->m_endY - effect->m_currentY, 100);
    EXPECT_EQ(effect->m_endX - effect->m_currentX, 0);
    EXPECT_EQ(effect->m_updatesLeft, 11);
    EXPECT_DOUBLE_EQ(effect->m_stepY, 10.0);
    for (int i = 0; i < 10; ++i) CGumpManager::Update();
    ASSERT_EQ(Effects().size(), 1u);
    EXPECT_EQ(Effects()[0], effect);
    EXPECT_EQ(effect->m_currentY, effect->m_endY);
    CGumpManager::Update();  // the 11th: it ends and explodes
    const std::vector<CMissileGump*> left = Effects();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]->m_firstGraphic, 14001);
    EXPECT_TRUE(left[0]->m_stationary);
    EXPECT_EQ(left[0]->m_targetCellX, 12);
    EXPECT_EQ(RunOut(100), 13);
}

// F5: a flight shorter than one step, or onto its own cell, ends at its first update.
TEST_F(EffectFlights, AFlightWithoutStepsEndsAtItsFirstUpdate) {
    for (const std::uint32_t target : {Cell(10, 10), Cell(10, 11)}) {  // 0 and 44 px at speed 20: n = 0
        CMissileGump* effect = CreateMovingEffectLocToLoc(3000, Cell(10, 10), 0, target, 0, 20, false, false);
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->m_stepX, 0.0);
        EXPECT_EQ(effect->m_stepY, 0.0);
        EXPECT_EQ(effect->m_angle, 0);
        EXPECT_EQ(effect->m_drawItem->m_stepX, 0.0);
        EXPECT_FALSE(std::isnan(effect->m_exactX));
        EXPECT_EQ(RunOut(10), 1);
    }
}

TEST_F(EffectFlights, HomingArrivesWithin24PixelsInBothAxes) {
    CItem* target = NewItemObj(0x40000001, 3000, 0);
    target->m_x = 20;
    target->m_y = 20;
    target->m_left = 500, target->m_right = 520, target->m_top = 300,
    target->m_bottom = 320;  // centre (510, 310)
    struct Case {
        std::int32_t dx, dy;
        bool arrives;
    };
    for (const Case c : {Case{24, 24, true}, Case{-24, 0, true}, Case{25, 0, false}, Case{0, -25, false}}) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        CMissileGump* effect = CreateMovingEffectLocToObj(3000, Cell(20, 20), 0, *target, 0, false, false);
        effect->m_exactX = effect->m_currentX = effect->m_endX + c.dx;
        effect->m_exactY = effect->m_currentY = effect->m_endY + c.dy;
        CGumpManager::Update();
        EXPECT_EQ(Effects().empty(), c.arrives);
        DeleteAllEffects();
    }
    target->Release();
}

// F6: the homing speed is computed wide, a step stops on the end point instead of passing it,
// and the frame delay of standing effects stays at least 1.
TEST_F(EffectFlights, NoSpeedWrapsOrOvershoots) {
    CItem* target = NewItemObj(0x40000001, 3000, 0);
    target->m_x = 40;
    target->m_y = 40;
    // Its centre 300 px right of and 200 px below the start at cell (30, 30).
    std::int32_t sx = 0, sy = 0;
    CellWindowPoint(30, 30, 0, false, sx, sy);
    target->m_left = sx + 290, target->m_right = sx + 310, target->m_top = sy + 190,
    target->m_bottom = sy + 210;
    for (const std::uint8_t speed : {0, 22, 124, 125, 255}) {
        SCOPED_TRACE(int{speed});
        EXPECT_EQ(HomingSpeed(speed), (speed + 3) * 2);
        EXPECT_GE(FrameDelayForSpeed(speed), 1);
        CMissileGump* effect =
            CreateMovingEffectLocToObj(3000, Cell(30, 30), 0, *target, speed, false, false);
        double last = 1e18;
        int updates = 0;
        while (!Effects().empty() && updates < 1000) {
            const double d = std::hypot(effect->m_endX - effect->m_exactX, effect->m_endY - effect->m_exactY);
            EXPECT_LE(d, last);
            last = d;
            CGumpManager::Update();
            ++updates;
        }
        EXPECT_TRUE(Effects().empty()) << "still flying after " << updates;
        CMissileGump* standing =
            CreateHuedGraphicalEffect({2, nullptr, nullptr, 3000, Cell(5, 5), 0, 0, 0, speed, 5});
        EXPECT_EQ(standing->m_frameDelay, FrameDelayForSpeed(speed));
        DeleteAllEffects();
    }
    target->Release();
}

TEST_F(EffectFlights, StandingEffectsCycleTheirFrames) {
    TileData().statics[100].quality = 4;  // graphics 100..103
    CMissileGump* bounce =
        CreateHuedGraphicalEffect({2, nullptr, nullptr, 100, Cell(5, 5), 0, 0, 0, 10, 50, 0, 1});
    std::vector<int> seen;
    for (int i = 0; i < 8; ++i) {
        CGumpManager::Update();
        seen.push_back(bounce->m_currentGraphic);
    }
    EXPECT_EQ(seen, (std::vector<int>{101, 102, 103, 102, 101, 100, 101, 102}));
    DeleteAllEffects();

    CMissileGump* slow = CreateHuedGraphicalEffect({2, nullptr, nullptr, 100, Cell(5, 5), 0, 0, 0, 1, 50});
    for (int i = 0; i < 9; ++i) CGumpManager::Update();
    EXPECT_EQ(slow->m_currentGraphic, 100);
    CGumpManager::Update();
    EXPECT_EQ(slow->m_currentGraphic, 101);
    for (int i = 0; i < 30; ++i) CGumpManager::Update();
    EXPECT_EQ(slow->m_currentGraphic, 100);  // past the last it starts again at the first
}

TEST_F(EffectFlights, FactoriesNeedTheirObjectsAndSequencesRecordInstead) {
    EXPECT_EQ(CreateGraphicalEffect({1}), nullptr);  // lightning without an object
    EXPECT_EQ(CreateGraphicalEffect({3}), nullptr);  // on an object without one
    EXPECT_EQ(CreateGraphicalEffect({4}), nullptr);  // no such type
    EXPECT_TRUE(Effects().empty());

    ASSERT_TRUE(BeginSequenceRecording());
    EXPECT_EQ(CreateGraphicalEffect({2, nullptr, nullptr, 777, Cell(5, 5)}), nullptr);
    ASSERT_EQ(TheSequenceRecording().sequence->Records().size(), 1u);
    EXPECT_EQ(TheSequenceRecording().sequence->Records()[0].type, 0);
    EXPECT_TRUE(Effects().empty());
    ClearSequences();

    CMissileGump* lightning = CreateLightningAt(Cell(30, 103), 4);
    EXPECT_TRUE(lightning->m_gumpArt);
    EXPECT_GE(lightning->m_currentGraphic, 20000);
    EXPECT_LE(lightning->m_currentGraphic, 20009);
    EXPECT_EQ(RunOut(10), 6);
}

TEST_F(EffectFlights, ViewScrollsAndSeamShiftsMoveEffects) {
    CMissileGump* effect =
        CreateMovingEffectLocToLoc(3000, Cell(10, 10), 3, Cell(12, 12), 0, 0, false, false);
    const std::int32_t x = effect->m_currentX, endY = effect->m_endY;
    ShiftEffects(-22, 22);  // nothing installed yet: the world's hook is empty
    EXPECT_EQ(effect->m_currentX, x);
    InstallEffects();
    ShiftEffects(-22, 22);
    EXPECT_EQ(effect->m_currentX, x - 22);
    EXPECT_EQ(effect->m_endY, endY + 22);
    TheEffectHooks().shiftEffectCells(-5120, 0);
    EXPECT_EQ(effect->m_targetCellX, 12 - 5120);
    EXPECT_DOUBLE_EQ(effect->m_drawItem->m_mapX, 10.0 - 5120);
    TheEffectHooks().deleteAllEffects();
    EXPECT_TRUE(Effects().empty());
    RemoveEffects();
    EXPECT_FALSE(TheEffectHooks().shiftEffects);
}

TEST(EffectAngles, TablesAndRotatedBounds) {
    EXPECT_EQ(RadiansToAngle(static_cast<float>(std::numbers::pi)), 128);
    EXPECT_EQ(RadiansToAngle(0.0f), 0);
    struct Turn {
        std::size_t angle;
        std::int32_t sine, cosine;
    };
    for (const Turn t : {Turn{0, 0, 65536}, Turn{64, 65536, 0}, Turn{128, 0, -65536}, Turn{192, -65536, 0}}) {
        EXPECT_EQ(SineTable()[t.angle], t.sine) << t.angle;
        EXPECT_EQ(CosineTable()[t.angle], t.cosine) << t.angle;
    }
    const ClipRect r = RotateBounds(64, {0, 0, 10, 4});
    EXPECT_EQ(r.left, 3);
    EXPECT_EQ(r.top, -3);
    EXPECT_EQ(r.right, 7);
    EXPECT_EQ(r.bottom, 7);
    const ClipRect same = RotateBounds(0, {0, 0, 10, 4});
    EXPECT_EQ(same.right, 10);
    EXPECT_EQ(same.bottom, 4);
}

// F3: an effect's hue names the entry of that number, one later than an object's; numbers
// outside the table read entry 0.
TEST(EffectHues, TheHueNumberIsTheEntry) {
    EXPECT_EQ(EffectHueIndex(38), 38);
    EXPECT_EQ(EffectHueIndex(2999), 2999);
    EXPECT_EQ(EffectHueIndex(3000), 0);
    EXPECT_EQ(EffectHueIndex(0xFFFFFFFFu), 0);
}

// F14: graphics past the tile range read no animated art and no tile data, and keep their id.
TEST_F(EffectFlights, GraphicsPastTheTileRangeKeepTheirArtId) {
    TileData().statics[0x1000].quality = 9;  // what 0x5000 would reach through a mask
    CMissileGump* effect =
        CreateHuedGraphicalEffect({2, nullptr, nullptr, 0x5000, Cell(5, 5), 0, 0, 0, 10, 5});
    ASSERT_NE(effect, nullptr);
    EXPECT_FALSE(effect->m_animated);
    EXPECT_EQ(effect->Look().graphic, 0x5000);
    EXPECT_LT(effect->m_lastGraphic, effect->m_firstGraphic + 1);  // no frames beyond its own
    EXPECT_EQ(RunOut(10), 5);
}

// Effects on a mobile join the end of its chain in the order they start and leave it when they
// end, wherever they stand in it; an effect on an item has no chain to join.
TEST_F(EffectFlights, EffectsOnAMobileJoinAndLeaveItsChain) {
    auto mobile = std::make_unique<CMobile>(0x1234, 400, 0);
    CItem* item = NewItemObj(0x40000002, 3000, 0);
    EffectCall on{3};
    on.source = mobile.get();
    on.graphic = 3000;
    on.duration = 50;
    CMissileGump* a = CreateGraphicalEffect(on);
    CMissileGump* b = CreateGraphicalEffect(on);
    CMissileGump* c = CreateGraphicalEffect(on);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(mobile->m_attachedEffects, a);
    EXPECT_EQ(a->m_nextOnObject, b);
    EXPECT_EQ(b->m_nextOnObject, c);
    EXPECT_EQ(c->m_nextOnObject, nullptr);
    DeleteGump(b);
    EXPECT_EQ(a->m_nextOnObject, c);
    DeleteGump(a);
    EXPECT_EQ(mobile->m_attachedEffects, c);
    DeleteGump(c);
    EXPECT_EQ(mobile->m_attachedEffects, nullptr);

    on.source = item;
    ASSERT_NE(CreateGraphicalEffect(on), nullptr);
    DeleteAllEffects();
    item->Release();
}

// Server sequences: the factories record instead of making, and the replay rebuilds the
// effect, hands it the sequence and waits for it.
class EffectSequences : public Effects_ {
protected:
    void SetUp() override {
        Effects_::SetUp();
        InstallEffects();
        TheWorldSoundHooks().playAt = [this](std::int32_t id, std::int32_t, std::int32_t, std::int32_t,
                                             std::int32_t, bool) { sounds.push_back(id); };
        source = Item(0x40000001, 20, 20, 400, 300);
        target = Item(0x40000002, 25, 22, 600, 360);
    }
    void TearDown() override {
        ClearSequences();
        TheWorldSoundHooks() = {};
        RemoveEffects();
        if (target != nullptr) target->Release();
        source->Release();
        Effects_::TearDown();
    }
    static CItem* Item(std::uint32_t serial, std::int16_t x, std::int16_t y, std::int32_t left,
                       std::int32_t top) {
        CItem* item = NewItemObj(serial, 3000, 0);
        item->m_x = x;
        item->m_y = y;
        item->m_left = left, item->m_right = left + 20, item->m_top = top, item->m_bottom = top + 20;
        return item;
    }
    static void AddSound(std::uint16_t id) {
        const std::vector<std::uint8_t> record{
            static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8), 20, 0, 20, 0, 0, 0};
        TheSequenceRecording().sequence->AddRecord(SequenceRecordType::Sound, record);
    }
    // Updates until `done` holds or the limit is reached; the number of updates.
    template <typename Done>
    static int UpdateUntil(Done done, int limit) {
        int n = 0;
        while (!done() && n < limit) {
            CGumpManager::Update();
            ++n;
        }
        return n;
    }

    CItem* source = nullptr;
    CItem* target = nullptr;
    std::vector<std::int32_t> sounds;
};

struct EffectShape {
    std::uint16_t first, last;
    std::int32_t updatesLeft, frameDelay, endX, endY;
    std::uint8_t angle;
    bool stationary, explode, gumpArt;
    const CObj* targetObject;
    std::uint32_t hue, renderMode;
    bool operator==(const EffectShape&) const = default;
};

EffectShape ShapeOf(const CMissileGump& e) {
    return {e.m_firstGraphic, e.m_lastGraphic, e.m_updatesLeft, e.m_frameDelay, e.m_endX,
            e.m_endY,         e.m_angle,       e.m_stationary,  e.m_explode,    e.m_gumpArt,
            e.m_targetObject, e.m_hue,         e.m_renderMode};
}

TEST_F(EffectSequences, EveryKindIsRecordedByItsLayoutAndPlaysAsTheFactoryMakesIt) {
    struct Case {
        std::uint8_t factoryType;
        bool withSource, withTarget;
        std::int32_t recordType;
    };
    const Case cases[] = {
        {2, false, false, 0},                                                                // stationary
        {3, true, false, 1},                                                                 // on an object
        {1, true, false, 2},                                                                 // lightning
        {0, false, false, 3}, {0, false, true, 4}, {0, true, false, 5}, {0, true, true, 6},  // moving
    };
    for (const Case& c : cases) {
        for (const bool hued : {false, true}) {
            SCOPED_TRACE(testing::Message() << "record " << c.recordType << (hued ? " hued" : ""));
            EffectCall call{c.factoryType,
                            c.withSource ? source : nullptr,
                            c.withTarget ? target : nullptr,
                            3000,
                            Cell(20, 20),
                            2,
                            Cell(24, 23),
                            -1,
                            4,
                            7,
                            1,
                            1,
                            0,
                            1,
                            38,
                            2};
            auto make = [&] { return hued ? CreateHuedGraphicalEffect(call) : CreateGraphicalEffect(call); };

            CMissileGump* direct = make();
            ASSERT_NE(direct, nullptr);
            const EffectShape expected = ShapeOf(*direct);
            DeleteAllEffects();

            ASSERT_TRUE(BeginSequenceRecording());
            CSequence* sequence = TheSequenceRecording().sequence;
            EXPECT_EQ(make(), nullptr);
            EXPECT_TRUE(Effects().empty());
            ASSERT_EQ(sequence->Records().size(), 1u);
            const CSequence::Record& record = sequence->Records()[0];
            EXPECT_EQ(record.type, c.recordType + (hued ? 9 : 0));
            std::vector<std::uint32_t> named;
            if (c.withSource) named.push_back(source->m_serial);
            if (c.withTarget) named.push_back(target->m_serial);
            EXPECT_EQ(SequenceRecordObjects(record.type, record.data), named);

            ASSERT_TRUE(EndSequenceRecording(1));
            const std::vector<CMissileGump*> played = Effects();
            ASSERT_EQ(played.size(), 1u);
            EXPECT_EQ(played[0]->m_sequence, sequence);
            EXPECT_EQ(ShapeOf(*played[0]), expected);
            EXPECT_TRUE(IsLiveSequence(sequence));  // waiting for the effect
            DeleteAllEffects();
            EXPECT_FALSE(IsLiveSequence(sequence));  // its only pass ended with the effect
        }
    }
}

TEST_F(EffectSequences, TheSequenceWaitsForEachEffectAndGoesOnWhenItEnds) {
    ASSERT_TRUE(BeginSequenceRecording());
    CSequence* sequence = TheSequenceRecording().sequence;
    ASSERT_EQ(CreateGraphicalEffect({3, source, nullptr, 3000, 0, 0, 0, 0, 10, 3}), nullptr);
    AddSound(9);
    ASSERT_TRUE(EndSequenceRecording(2));
    // A sequence recorded meanwhile does not take the replay's effects.
    ASSERT_TRUE(BeginSequenceRecording());

    ASSERT_EQ(Effects().size(), 1u);
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(UpdateUntil([&] { return !sounds.empty(); }, 20), 3);  // the effect's lifetime
    EXPECT_EQ(sounds, (std::vector<std::int32_t>{9}));
    ASSERT_EQ(Effects().size(), 1u);  // the second pass began at once
    EXPECT_EQ(Effects()[0]->m_sequence, sequence);
    EXPECT_EQ(TheSequenceRecording().sequence->Records().size(), 0u);

    EXPECT_EQ(UpdateUntil([&] { return sounds.size() == 2; }, 20), 3);
    EXPECT_TRUE(Effects().empty());
    EXPECT_FALSE(IsLiveSequence(sequence));
}

TEST_F(EffectSequences, ARecordWhoseObjectIsGoneIsSkippedInEveryPass) {
    ASSERT_TRUE(BeginSequenceRecording());
    CSequence* sequence = TheSequenceRecording().sequence;
    CreateGraphicalEffect({1, target});  // lightning on it
    CreateHuedGraphicalEffect({0, source, target, 3000, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 38, 2});  // to it
    CreateGraphicalEffect({3, nullptr, nullptr, 3000});  // on no object at all
    AddSound(5);
    ASSERT_EQ(sequence->Records().size(), 4u);
    target->Release();
    target = nullptr;
    ASSERT_TRUE(EndSequenceRecording(3));
    EXPECT_EQ(sounds, (std::vector<std::int32_t>{5, 5, 5}));
    EXPECT_TRUE(Effects().empty());
    EXPECT_FALSE(IsLiveSequence(sequence));
}

TEST_F(EffectSequences, AShortRecordIsSkippedWithALogLine) {
    std::string log;
    const int observer = QZReport::addObserver([&](const QZReport::Line& line) { log += line.text; });
    ASSERT_TRUE(BeginSequenceRecording());
    CSequence* sequence = TheSequenceRecording().sequence;
    sequence->AddRecord(0, std::vector<std::uint8_t>{1, 2, 3});  // a stationary record cut short
    AddSound(4);
    ASSERT_TRUE(EndSequenceRecording(1));
    QZReport::removeObserver(observer);
    EXPECT_TRUE(Effects().empty());
    EXPECT_EQ(sounds, (std::vector<std::int32_t>{4}));
    EXPECT_NE(log.find("PlayEffectRecord: record of type 0 skipped"), std::string::npos);
}

// A flight between cells far off the map (the server names any 16-bit cell) files its draw
// item at the cell numbers the objects would keep, without an out-of-range conversion.
TEST_F(EffectFlights, FarCellsFileAsSixteenBitCellNumbers) {
    CMissileGump* effect = CreateMovingEffectLocToLoc(3000, Cell(0xFFFF, 0xFFF0), 0, Cell(0x7FFF, 3), 0, 0,
                                                      false, false);
    ASSERT_NE(effect, nullptr);
    ASSERT_NE(effect->m_drawItem, nullptr);
    EXPECT_EQ(effect->m_drawItem->m_x, static_cast<std::int16_t>(0xFFFF));
    EXPECT_EQ(effect->m_drawItem->m_y, static_cast<std::int16_t>(0xFFF0));
    CGumpManager::Update();
    DeleteAllEffects();
}
