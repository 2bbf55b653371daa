// Mobile actions: stepping and ending, death and corpse links, idle gestures, ticks per step,
// footsteps, and the server sequences that record and replay actions and sounds.
#include <gtest/gtest.h>

#include "ObjectFixture.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/foundation/Random.h"
#include "shared/base/world/MobileActions.h"
#include "shared/base/world/Sequence.h"

namespace {

class MobileActions : public ObjectFixture {
protected:
    void SetUp() override {
        ObjectFixture::SetUp();
        TheWorldSoundHooks().play = [this](std::int32_t id, std::int32_t, std::int32_t, std::int32_t, bool) {
            sounds.push_back(id);
        };
        TheWorldSoundHooks().playAt = [this](std::int32_t id, std::int32_t, std::int32_t, std::int32_t,
                                             std::int32_t, bool) { sounds.push_back(id); };
        m_observer = QZReport::addObserver([this](const QZReport::Line& line) { log += line.text; });
    }
    void TearDown() override {
        QZReport::removeObserver(m_observer);
        TheWorldSoundHooks() = {};
        ObjectFixture::TearDown();
    }
    CMobile* Mobile(std::uint32_t serial, std::uint16_t body = 400) {
        return AsMobile(Move(serial, body, 33, 33, 0, 2));
    }
    // Steps the action until it ends; the number of steps, capped.
    static int StepsToEnd(CMobile& m, int cap) {
        int steps = 0;
        while (m.m_action.playing && steps < cap) {
            AdvanceAction(m);
            ++steps;
        }
        return steps;
    }

    std::vector<std::int32_t> sounds;
    std::string log;

private:
    int m_observer = 0;
};

TEST_F(MobileActions, AdvanceActionStepsFramesRepeatsAndTurns) {
    struct Case {
        std::uint16_t frames, repeats, backward, backAndForth;
        int steps;
        std::vector<int> shownFrames;  // the current frame after each step but the last
    };
    const Case cases[] = {
        {1, 1, 0, 0, 1, {}},           {3, 1, 0, 0, 3, {1, 2}}, {3, 2, 0, 0, 6, {1, 2, 0, 1, 2}},
        {3, 1, 0, 1, 5, {1, 2, 1, 0}}, {3, 1, 1, 0, 3, {1, 0}}, {3, 2, 1, 0, 6, {1, 0, 2, 1, 0}},
        {2, 1, 1, 1, 3, {0, 1}},
    };
    MakePlayer();
    CMobile* m = Mobile(2);
    ASSERT_NE(m, nullptr);
    for (const Case& c : cases) {
        m->PlayAction(9, c.frames, 0, c.repeats, c.backward, c.backAndForth);
        ASSERT_TRUE(IsOnActionList(*m));
        std::vector<int> shown;
        int steps = 0;
        while (m->m_action.playing && steps < 100) {
            AdvanceAction(*m);
            ++steps;
            if (m->m_action.playing) shown.push_back(m->m_action.currentFrame);
        }
        EXPECT_EQ(steps, c.steps) << c.frames << " " << c.repeats << " " << c.backward << c.backAndForth;
        EXPECT_EQ(shown, c.shownFrames)
            << c.frames << " " << c.repeats << " " << c.backward << c.backAndForth;
        EXPECT_FALSE(IsOnActionList(*m));
    }
    ExpectListsSound();
}

TEST_F(MobileActions, ARepeatCountOfZeroWrapsThroughEveryRepeatAndEnds) {
    MakePlayer();
    CMobile* m = Mobile(2);
    m->PlayAction(9, 1, 0, 0, 0, 0);
    EXPECT_EQ(StepsToEnd(*m, 70000), 65536);
    EXPECT_FALSE(m->m_action.playing);
}

TEST_F(MobileActions, EachFrameHoldsForTheDelayPlusTwoVisits) {
    MakePlayer();
    CMobile* m = Mobile(2);
    m->PlayAction(9, 3, 2, 1, 0, 0);
    EXPECT_FALSE(AnimationsIdle());
    std::vector<int> frames;
    for (int visit = 0; visit < 12 && m->m_action.playing; ++visit) {
        UpdateAnimations();
        frames.push_back(m->m_action.currentFrame);
    }
    EXPECT_EQ(frames, (std::vector<int>{0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 2}));
    EXPECT_FALSE(m->m_action.playing);
    EXPECT_TRUE(AnimationsIdle());
    EXPECT_EQ(ActionListSize(), 0u);
}

TEST_F(MobileActions, StopActionEndsAndAMobileThatGoesLeavesTheList) {
    MakePlayer();
    CMobile* m = Mobile(2);
    EXPECT_FALSE(m->StopAction());
    m->PlayAction(9, 5, 0, 1, 0, 0);
    EXPECT_FALSE(m->StopAction());
    EXPECT_FALSE(m->m_action.playing);
    EXPECT_EQ(ActionListSize(), 0u);
    m->PlayAction(9, 5, 0, 1, 0, 0);
    m->Release();
    EXPECT_EQ(ActionListSize(), 0u);
    UpdateAnimations();
}

TEST_F(MobileActions, DeathPicksTheActionByKindAndLinksTheCorpseOnce) {
    struct Case {
        std::uint16_t body;
        std::uint32_t flag;
        std::int16_t action, frames;
    };
    // 2500 lies past the body table: no entry, drawn as people.
    const Case cases[] = {{1, 0, 3, 5}, {1, 1, 2, 5},    {144, 0, 8, 15}, {5, 0, 12, 5},
                          {5, 1, 8, 5}, {400, 0, 22, 5}, {400, 1, 21, 5}, {2500, 0, 22, 5}};
    MakePlayer();
    std::uint32_t serial = 10;
    for (const Case& c : cases) {
        CMobile* m = Mobile(serial, c.body);
        ASSERT_NE(m, nullptr);
        m->PlayDeathAnim(0x40000000 + serial, c.flag);
        EXPECT_EQ(m->m_action.action, c.action) << c.body;
        EXPECT_EQ(m->m_action.frameCount, c.frames) << c.body;
        EXPECT_EQ(m->m_serial, serial | 0x80000000u);
        EXPECT_TRUE(m->m_dying);
        ++serial;
    }
    EXPECT_EQ(CorpseLinks().size(), std::size(cases));
    EXPECT_EQ(AddCorpseLink(0x4000000A, 99, 0, 0), 0);
    EXPECT_EQ(CorpseLinks().size(), std::size(cases));
}

TEST_F(MobileActions, TheEndOfADeathTurnsTheCorpseAndReleasesTheMobile) {
    MakePlayer();
    auto* corpse = new CCorpse(0x40000020, 400);
    corpse->PlaceAt(33, 33, 0);
    CMobile* m = Mobile(2);
    m->m_direction = 3;
    m->PlayDeathAnim(0x40000020, 0);
    EXPECT_TRUE(IsPendingCorpseLink(0x40000020, 0));
    EXPECT_TRUE(WorldSide().IsPendingCorpseLink(0x80000002));
    EXPECT_EQ(FindCorpseOfMobile(0x80000002), corpse);
    for (int i = 0; i < 100 && LiveMobileCount() > 1; ++i) UpdateAnimations();
    EXPECT_EQ(LiveMobileCount(), 1);
    EXPECT_EQ(CObjectManager::FindObj(0x80000002), nullptr);
    EXPECT_FALSE(IsPendingCorpseLink(0x40000020, 0x80000002));
    EXPECT_EQ(corpse->m_direction, 0x80 | 3);
    ExpectListsSound();
}

TEST_F(MobileActions, AStopWhileDyingHandsTheMobileOnOnceAndKeepFlagKeepsIt) {
    MakePlayer();
    CMobile* m = Mobile(2);
    m->PlayDeathAnim(0x40000021, 1);
    EXPECT_TRUE(EndAction(*m, true));
    EXPECT_EQ(LiveMobileCount(), 2);
    EXPECT_TRUE(CorpseLinks().empty());
    EXPECT_FALSE(m->m_dying);
    EXPECT_FALSE(EndAction(*m, false));
}

TEST_F(MobileActions, IdleActionsNeedQuietCrowdsAndAStillMobile) {
    MakePlayer();
    CMobile* m = Mobile(2);
    const std::int32_t n = 4 * LiveMobileCount() + 120;
    std::uint32_t seed = 0;
    for (; seed < 100000; ++seed) {
        SeedRandom(seed);
        if (RandomInt(n) == 1) break;
    }
    m->m_lastMovement = plat::tickMs() - 20000;
    SeedRandom(seed);
    m->PlayIdleAction();
    EXPECT_TRUE(m->m_action.playing);
    EXPECT_EQ(m->m_action.action, 5);  // people, r = 1
    EXPECT_EQ(m->m_action.backAndForth, 1);
    m->StopAction();

    m->m_lastMovement = plat::tickMs();
    SeedRandom(seed);
    m->PlayIdleAction();
    EXPECT_FALSE(m->m_action.playing);

    for (std::uint32_t s = 100; s < 120; ++s) Mobile(s, 200);
    m->m_lastMovement = plat::tickMs() - 20000;
    for (int i = 0; i < 200; ++i) m->PlayIdleAction();
    EXPECT_FALSE(m->m_action.playing);
}

TEST_F(MobileActions, StepTicksByBodyRunningAndFalling) {
    MakePlayer();
    CMobile* m = Mobile(2, 1200);
    EXPECT_EQ(m->GetStepTicks(), 4);
    EXPECT_EQ(m->m_graphic, 50);
    m->m_running = 1;
    EXPECT_EQ(m->GetStepTicks(), 2);
    m->m_falling = 1;
    m->m_fallHeight = 25;
    EXPECT_EQ(m->GetStepTicks(), 8);
}

TEST_F(MobileActions, FootstepsOnTheirFrames) {
    Config().footsteps = true;
    MakePlayer();
    CMobile* m = Mobile(2);
    m->m_atRest = 0;
    m->m_running = 0;
    std::vector<std::int32_t> heard;
    for (int f = 0; f < 9; ++f) {
        sounds.clear();
        m->m_frameCounter = f;
        m->PlayFootsteps();
        heard.insert(heard.end(), sounds.begin(), sounds.end());
    }
    EXPECT_EQ(heard, (std::vector<std::int32_t>{299, 300}));  // frames 1 and 6 of 9
    sounds.clear();
    m->PlayAction(24, 5, 0, 1, 0, 0);
    m->m_action.currentFrame = 3;
    m->PlayFootsteps();
    EXPECT_EQ(sounds, (std::vector<std::int32_t>{298}));
    sounds.clear();
    m->m_statusFlags = StatusFlag::Hidden;
    m->PlayFootsteps();
    EXPECT_TRUE(sounds.empty());
}

// ---- sequences -----------------------------------------------------------------------------

std::vector<std::uint8_t> SoundRecord(std::uint16_t id) {
    return {static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8), 33, 0, 33, 0, 0, 0};
}

TEST_F(MobileActions, ARecordedActionWaitsForItsEndAndPassesRepeat) {
    MakePlayer();
    CMobile* m = Mobile(2);
    ASSERT_TRUE(BeginSequenceRecording());
    EXPECT_FALSE(BeginSequenceRecording());
    EXPECT_NE(log.find("CSequence::CSequence(): begin."), std::string::npos);
    m->PlayAction(9, 2, 0, 1, 1, 0);  // backward: from its last frame
    EXPECT_FALSE(m->m_action.playing);
    TheSequenceRecording().sequence->AddRecord(SequenceRecordType::Sound, SoundRecord(77));
    ASSERT_EQ(TheSequenceRecording().sequence->Records().size(), 2u);
    EXPECT_EQ(TheSequenceRecording().sequence->Records()[0].type, 7);
    EXPECT_EQ(TheSequenceRecording().sequence->Records()[0].data.size(), 16u);

    StartMobileAction(*m, {4, 7, 0, 1, 0, 0});  // an action before the replay gives way to it
    ASSERT_TRUE(EndSequenceRecording(2));
    EXPECT_EQ(m->m_action.action, 9);
    EXPECT_EQ(m->m_action.currentFrame, 1);
    EXPECT_TRUE(sounds.empty());
    for (int i = 0; i < 50 && LiveSequenceCount() > 0; ++i) UpdateAnimations();
    EXPECT_EQ(sounds, (std::vector<std::int32_t>{77, 77}));
    EXPECT_EQ(LiveSequenceCount(), 0u);
    EXPECT_FALSE(m->m_action.playing);
    EXPECT_EQ(m->m_actionSequence, nullptr);
}

TEST_F(MobileActions, SoundsOnlyPlayEveryPassInOneCall) {
    ASSERT_TRUE(BeginSequenceRecording());
    for (std::uint16_t id = 1; id <= 3; ++id) TheSequenceRecording().sequence->AddRecord(8, SoundRecord(id));
    ASSERT_TRUE(EndSequenceRecording(255));
    EXPECT_EQ(sounds.size(), 3u * 255u);
    EXPECT_EQ(LiveSequenceCount(), 0u);
}

TEST_F(MobileActions, EmptySequencesGoAtOnceAndGoneObjectsAreSkipped) {
    ASSERT_TRUE(BeginSequenceRecording());
    ASSERT_TRUE(EndSequenceRecording(3));
    EXPECT_EQ(LiveSequenceCount(), 0u);
    EXPECT_FALSE(EndSequenceRecording(3));

    MakePlayer();
    CMobile* gone = Mobile(2);
    ASSERT_TRUE(BeginSequenceRecording());
    gone->PlayAction(9, 2, 0, 1, 0, 0);
    const std::vector<std::uint8_t> lightning{2, 0, 0, 0};  // on mobile 2
    TheSequenceRecording().sequence->AddRecord(2, lightning);
    TheSequenceRecording().sequence->AddRecord(8, SoundRecord(5));
    gone->Release();
    // A new mobile may reuse the freed memory: it is not the recorded one.
    CMobile* fresh = Mobile(3);
    ASSERT_TRUE(EndSequenceRecording(4));
    EXPECT_FALSE(fresh->m_action.playing);
    EXPECT_EQ(sounds, (std::vector<std::int32_t>{5, 5, 5, 5}));
    EXPECT_EQ(LiveSequenceCount(), 0u);
}

TEST_F(MobileActions, EffectRecordsPlayThroughTheEffectCodeAndWaitForIt) {
    MakePlayer();
    Mobile(2);
    CSequence* waiting = nullptr;
    std::vector<std::int32_t> played;
    TheSequenceHooks().playEffect = [&](CSequence& s, std::int32_t type, std::span<const std::uint8_t>) {
        played.push_back(type);
        waiting = &s;
        return true;
    };
    ASSERT_TRUE(BeginSequenceRecording());
    TheSequenceRecording().sequence->AddRecord(11,
                                               std::vector<std::uint8_t>{2, 0, 0, 0, 9, 0, 0, 0, 1, 0, 0, 0});
    TheSequenceRecording().sequence->AddRecord(8, SoundRecord(6));
    ASSERT_TRUE(EndSequenceRecording(1));
    EXPECT_EQ(played, (std::vector<std::int32_t>{11}));
    EXPECT_TRUE(sounds.empty());
    ASSERT_NE(waiting, nullptr);
    waiting->PlayNext();  // the effect went
    EXPECT_EQ(sounds, (std::vector<std::int32_t>{6}));
    EXPECT_EQ(LiveSequenceCount(), 0u);
    TheSequenceHooks() = {};
}

TEST_F(MobileActions, ASequenceKeepsAtMostItsCapOfRecords) {
    ASSERT_TRUE(BeginSequenceRecording());
    CSequence* s = TheSequenceRecording().sequence;
    for (std::size_t i = 0; i < kMaxSequenceRecords + 10; ++i) s->AddRecord(8, SoundRecord(1));
    EXPECT_EQ(s->Records().size(), kMaxSequenceRecords);
    const std::string line = "later records are dropped";
    const auto first = log.find(line);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(log.find(line, first + 1), std::string::npos);
}

}  // namespace
