// The weather: the weather packet's state table, the particles following the target count,
// the decay of the intensity, storms, and particles that the gump manager deleted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GumpFixture.h"
#include "shared/base/foundation/Random.h"
#include "shared/base/ui/WeatherManager.h"

// Runs the weather manager with its hooks replaced by functions that write a line into events, so
// the tests can compare messages, sounds and lightning as plain strings. A packet goes in through
// SetWeather, time passes one step per Update call, and the result is read back as state, counts
// and particle slots. LiveCount is often checked against the slots themselves, so that the counter
// and the particles cannot drift apart unseen. The hooks must be set before the manager starts and
// cleared after it has shut down.
class Weather : public GumpFixture {
protected:
    void SetUp() override {
        GumpFixture::SetUp();
        UseGumpArt({datagen::GumpArtItem(6000, datagen::SolidShape(8, 8, 0x7C00)),
                    datagen::GumpArtItem(6001, datagen::SolidShape(3, 3, 0x7FFF))});
        // A fixed seed repeats the same random choices on each run, which the storm test needs to
        // find its flashes and thunder.
        SeedRandom(7);
        TheWeatherHooks() = {
            [this](std::int32_t sound, std::int32_t x, std::int32_t y) {
                events.push_back("sound " + std::to_string(sound));
                EXPECT_GE(x, 22);
                EXPECT_LE(x, 51);
                EXPECT_EQ(y, 103);
            },
            [this](std::int32_t sound) { events.push_back("sound " + std::to_string(sound)); },
            [this](std::uint32_t position, std::int16_t z) {
                events.push_back("lightning z " + std::to_string(z));
                // The position packs two values; its upper 16 bits must be 103, the same as y in
                // the sound hook above.
                EXPECT_EQ(position >> 16, 103u);
            },
            [this](const char* text) { events.push_back(text); },
        };
        WeatherManager::startup();
    }
    void TearDown() override {
        // The hooks hold this fixture's pointer, so they must work until the manager stops and be
        // gone before the fixture is.
        WeatherManager::shutdown();
        TheWeatherHooks() = {};
        GumpFixture::TearDown();
    }
    bool Saw(const std::string& event) const {
        return std::find(events.begin(), events.end(), event) != events.end();
    }
    static std::int32_t ParticlesInSlots() {
        std::int32_t n = 0;
        // Adds 1 for a filled slot and 0 for an empty one, so gaps in the array do not matter.
        for (const CWeatherParticle* p : WeatherManager::Particles()) n += p != nullptr;
        return n;
    }
    std::vector<std::string> events;
};

TEST_F(Weather, TheWeatherPacketsStateTable) {
    using W = WeatherManager;
    struct Case {
        const char* what;
        std::int32_t startType;  // -1: from no weather
        std::uint8_t startCount, type, count;
        W::State state;
        // live is the number of particles right after the packet, target the number to reach: rain
        // with 50 has 23 of 50.
        std::int32_t live, target;
        std::vector<std::string> events;
    };
    // A second packet of the running type repeats no message. Type 3 during rain keeps the state
    // and the 23 drops, and sets the target to 0.
    const Case cases[] = {
        {"rain starts with 23 whatever the count", -1, 0, 0, 50, W::Rain, 23, 50, {"It begins to rain."}},
        {"a storm with 200 makes 70",
         -1,
         0,
         1,
         200,
         W::FierceStorm,
         70,
         70,
         {"A fierce storm approaches.", "sound 40"}},
        {"snow", -1, 0, 2, 10, W::Snow, 10, 10, {"It begins to snow.", "sound 22"}},
        {"a brewing storm only thunders", -1, 0, 3, 10, W::None, 0, 10, {"A storm is brewing.", "sound 40"}},
        {"an unknown type", -1, 0, 9, 10, W::None, 0, 10, {}},
        {"type 3 in the rain flashes", 0, 30, 3, 0, W::Rain, 23, 0, {"lightning z 4", "sound 41"}},
        {"type 255 stops the weather", 1, 40, 255, 0, W::None, 0, 0, {}},
        {"a lower count deletes particles", 1, 40, 1, 10, W::FierceStorm, 10, 10, {}},
        {"a higher count makes them", 1, 10, 1, 30, W::FierceStorm, 30, 30, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WeatherManager::Clear();
        if (c.startType >= 0)
            WeatherManager::SetWeather(static_cast<std::uint8_t>(c.startType), c.startCount, 0);
        // Drops what the starting weather announced, so that the comparison below sees the tested
        // packet's events alone, in their order.
        events.clear();
        WeatherManager::SetWeather(c.type, c.count, 20);
        EXPECT_EQ(WeatherManager::CurrentState(), c.state);
        EXPECT_EQ(WeatherManager::LiveCount(), c.live);
        EXPECT_EQ(ParticlesInSlots(), c.live);
        EXPECT_EQ(WeatherManager::TargetCount(), c.target);
        EXPECT_EQ(events, c.events);
    }
}

TEST_F(Weather, FilterWeatherChangesNothing) {
    Config().filterWeather = true;
    // Without the filter this packet would make 23 particles and a message.
    WeatherManager::SetWeather(0, 30, 0);
    EXPECT_EQ(WeatherManager::CurrentState(), WeatherManager::None);
    EXPECT_EQ(WeatherManager::LiveCount(), 0);
    EXPECT_TRUE(events.empty());
}

TEST_F(Weather, ParticlesApproachTheTargetOnePerStep) {
    WeatherManager::SetWeather(0, 30, 0);
    // From 23 particles, step 7 reaches 30; steps 8 to 10 check that the count stays there.
    for (std::int32_t step = 1; step <= 10; ++step) {
        WeatherManager::Update();
        EXPECT_EQ(WeatherManager::LiveCount(), std::min(23 + step, 30)) << step;
    }
    for (const CWeatherParticle* p : WeatherManager::Particles()) {
        if (p == nullptr) continue;
        EXPECT_GE(p->m_x, 0);
        EXPECT_GE(p->m_y, 0);
        EXPECT_LT(p->m_x, GraphicManager::GetGamePlayWidth());
        EXPECT_LT(p->m_y, GraphicManager::GetGamePlayHeight());
    }
}

TEST_F(Weather, TheIntensityFallsByTwoEvery361Steps) {
    WeatherManager::SetWeather(2, 4, 0);
    // The first drop comes on step 361, from 4 to 2, and the second on step 722, to 0, which also
    // ends the snow.
    for (int i = 0; i < 360; ++i) WeatherManager::Update();
    EXPECT_EQ(WeatherManager::CurrentCount(), 4);
    WeatherManager::Update();
    EXPECT_EQ(WeatherManager::CurrentCount(), 2);
    EXPECT_EQ(WeatherManager::CurrentState(), WeatherManager::Snow);
    for (int i = 0; i < 361; ++i) WeatherManager::Update();
    EXPECT_EQ(WeatherManager::CurrentCount(), 0);
    EXPECT_EQ(WeatherManager::CurrentState(), WeatherManager::None);
    // The state is None as soon as the count is 0; the particles are checked after one more step.
    WeatherManager::Update();
    EXPECT_EQ(WeatherManager::LiveCount(), 0);
    EXPECT_EQ(ParticlesInSlots(), 0);
}

TEST_F(Weather, StormsFlashAndThunderFromTimeToTime) {
    WeatherManager::SetWeather(1, 5, 0);
    // The start of the storm plays sound 40 too, so it is dropped here and the one found below
    // must come from the updates.
    events.clear();
    for (int i = 0; i < 91 * 40; ++i) WeatherManager::Update();
    EXPECT_TRUE(Saw("lightning z 4"));
    EXPECT_TRUE(Saw("sound 40"));
    for (const std::string& e : events)
        EXPECT_TRUE(e == "lightning z 4" || e == "sound 40" || e == "sound 41" || e == "sound 20" ||
                    e == "sound 21" || e == "sound 22")
            << e;
}

TEST_F(Weather, ParticlesDeletedByTheGumpManagerComeBack) {
    WeatherManager::SetWeather(1, 12, 0);
    ASSERT_EQ(WeatherManager::LiveCount(), 12);
    // The particles are gumps, so this deletes them without the weather manager being asked.
    CGumpManager::CloseAllGumps();
    WeatherManager::Update();  // the slots are dropped and the count falls with them
    EXPECT_EQ(WeatherManager::LiveCount(), ParticlesInSlots());
    // At one new particle per step, 12 steps refill the 12 slots even from none.
    for (int i = 0; i < 12; ++i) WeatherManager::Update();
    EXPECT_EQ(WeatherManager::LiveCount(), 12);
    EXPECT_EQ(ParticlesInSlots(), 12);
}

TEST_F(Weather, ShiftAndClearMoveAndRemoveTheParticles) {
    // Rain starts with 23 particles even for a count of 0, so slot 0 is filled.
    WeatherManager::SetWeather(0, 0, 0);
    const CWeatherParticle* first = WeatherManager::Particles()[0];
    ASSERT_NE(first, nullptr);
    const std::int32_t x = first->m_x, y = first->m_y;
    WeatherManager::Shift(5, -3);
    EXPECT_EQ(first->m_x, x + 5);
    EXPECT_EQ(first->m_y, y - 3);
    WeatherManager::Clear();
    EXPECT_EQ(WeatherManager::CurrentState(), WeatherManager::None);
    EXPECT_EQ(WeatherManager::LiveCount(), 0);
    // Particles stand in the gump list, so an empty list shows that Clear took them out of it.
    // first is not read after Clear, which removes the particle it points to.
    EXPECT_EQ(CGumpManager::firstGump, nullptr);
}
