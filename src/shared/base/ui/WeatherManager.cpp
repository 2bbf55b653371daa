// The weather manager and its particles.
#include "shared/base/ui/WeatherManager.h"

#include <algorithm>

#include "shared/base/foundation/QZReport.h"
#include "shared/base/foundation/Random.h"
#include "shared/base/media/SoundManager.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/TextManager.h"

namespace {

// Keeps up to 70 particle gumps in a fixed table and moves them once per Update. SetWeather starts
// or changes the weather and sets the wanted count; Update then adds or removes one particle per
// call to approach it, fades the weather out, plays the storm effects and steps the particles. The
// gump manager can delete a particle by itself, so a stored pointer must pass IsLiveTopLevel
// before it is used. All state sits in the one WeatherData behind Data(), hooks included.
constexpr std::array<std::uint16_t, 9> kRainPicture = {0x01A5, 0x001E, 0x001E, 0x01A5, 0x001E,
                                                       0x01A5, 0x001E, 0x001E, 0x01A5};
constexpr std::array<std::uint16_t, 9> kSnowPicture = {0x001E, 0x7FFF, 0x001E, 0x7FFF, 0x7FFF,
                                                       0x7FFF, 0x001E, 0x7FFF, 0x001E};
constexpr std::int32_t kSnowSizeArt = 6001;
constexpr std::int32_t kSnowRespawnArt = 6000;
constexpr std::int32_t kThunder = 40;
constexpr std::int32_t kLightningSound = 41;
constexpr std::int32_t kSnowSound = 22;

// live is the number of occupied slots. target is the count that Update steers live towards, while
// current is the strength that the fade lowers; when current reaches 0 the weather ends.
struct WeatherData {
    std::array<CWeatherParticle*, WeatherManager::kMaxParticles> particles{};
    std::int32_t live = 0;
    WeatherManager::State state = WeatherManager::None;
    std::int8_t target = 0;
    std::int8_t current = 0;
    std::int32_t stormCounter = 0;
    std::int32_t intensityTimer = 0;
    WeatherManager::Wind wind;
    WeatherHooks hooks;
};
WeatherData& Data() {
    // Built on first use, so hooks can be installed before startup() runs.
    static WeatherData data;
    return data;
}

// Compares addresses only and never reads through the argument, which is why it can be asked about
// a gump that is already deleted.
bool IsLiveTopLevel(const CGump* gump) {
    for (const CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
        if (g == gump) return true;
    return false;
}

void PlayAt(std::int32_t sound, std::int32_t x, std::int32_t y) {
    // An installed hook replaces the default sound, it does not add to it.
    if (Data().hooks.playSoundAt) {
        Data().hooks.playSoundAt(sound, x, y);
        return;
    }
    SoundManager::PlaySoundAt(sound, x, y, 0, 1.0f, false, 0, false);
}

void SystemLine(const char* text) {
    if (Data().hooks.systemMessage) {
        Data().hooks.systemMessage(text);
        return;
    }
    ShowSystemMessage(0, 3, text);
}

// Storm effects land on fixed cells near the map's origin.
void StormCell(std::int32_t& x, std::int32_t& y) {
    x = 22 + RandomInt(30);
    y = 103;
}
void Thunder() {
    std::int32_t x = 0, y = 0;
    StormCell(x, y);
    PlayAt(kThunder, x, y);
}
void ThreeWaySound() {
    std::int32_t x = 0, y = 0;
    StormCell(x, y);
    PlayAt(20 + RandomInt(3), x, y);
}
void Lightning() {
    std::int32_t x = 0, y = 0;
    StormCell(x, y);
    // The position packs y into the high half and x into the low half: x 30 and y 103 give
    // 0x0067001E. Without the hook there is no flash, but the sound still plays.
    if (Data().hooks.createLightningAt)
        Data().hooks.createLightningAt(static_cast<std::uint32_t>(y) << 16 | static_cast<std::uint32_t>(x),
                                       4);
    PlayAt(kLightningSound, x, y);
}

void DeleteParticleAt(std::size_t slot) {
    WeatherData& data = Data();
    CWeatherParticle* particle = data.particles[slot];
    if (particle == nullptr) return;
    // The slot is emptied before the gump is deleted, so the table never points at a gump being
    // destroyed. The count drops even when the gump manager had deleted the gump already.
    data.particles[slot] = nullptr;
    if (IsLiveTopLevel(particle)) DeleteGump(particle);
    --data.live;
}

void DeleteAllParticles() {
    for (std::size_t slot = 0; slot < WeatherManager::kMaxParticles; ++slot) DeleteParticleAt(slot);
    Data().live = 0;
}

// Takes the lowest occupied slot. Freed slots are filled again from the front, so this need not be
// the oldest particle.
void DeleteFirstParticle() {
    for (std::size_t slot = 0; slot < WeatherManager::kMaxParticles; ++slot) {
        if (Data().particles[slot] == nullptr) continue;
        DeleteParticleAt(slot);
        return;
    }
}

void RandomPlace(std::int32_t& x, std::int32_t& y) {
    // The bound is kept at 1 or more, for a play area that has no size.
    x = RandomInt(std::max(GraphicManager::GetGamePlayWidth(), 1));
    y = RandomInt(std::max(GraphicManager::GetGamePlayHeight(), 1));
}

void CreateParticle(bool snow) {
    WeatherData& data = Data();
    if (data.current > static_cast<std::int32_t>(WeatherManager::kMaxParticles)) return;
    // The slot is found before the gump is made; otherwise a full table would leave a gump that
    // nothing here tracks.
    auto free = std::find(data.particles.begin(), data.particles.end(), nullptr);
    if (free == data.particles.end()) return;
    std::int32_t width = 0, height = 0;
    // Only success matters: without the size of this art no flake is made, and width and height
    // are not read again.
    if (snow && !GetGumpArtSize(kSnowSizeArt, width, height)) return;
    std::int32_t x = 0, y = 0;
    RandomPlace(x, y);
    auto* particle = CreateGump<CWeatherParticle>(nullptr, x, y, snow ? kSnowPicture : kRainPicture);
    if (snow) {
        particle->m_driftX = 2 + RandomInt(4);
        particle->m_fallY = 2 + RandomInt(4);
        particle->m_life = 40 + RandomInt(40);
    } else {
        particle->m_driftX = 16;
        particle->m_fallY = 16;
        particle->m_life = 10 + RandomInt(10);
    }
    *free = particle;
    ++data.live;
}

void CreateParticles(std::int32_t count, bool snow) {
    for (std::int32_t i = 0; i < count; ++i) CreateParticle(snow);
}

// Runs once per live flake, not once per Update, so the counter moves faster in thick snow: with
// 50 flakes a duration of 15000 lasts about 300 updates.
void StepWind(WeatherManager::Wind& wind) {
    if (!wind.on) {
        if (RandomInt(25000) != 0) return;
        wind = {true, 0, RandomInt(10), 2, 15000 + RandomInt(500), 0};
        ThreeWaySound();
        return;
    }
    ++wind.counter;
    // Every 100 counts the strength moves by step within 0 and maximum. With a maximum of 7 it
    // climbs 2, 4, 6, 7 and later falls 5, 3, 1, 0.
    if (wind.counter % 100 == 0) wind.current = std::clamp(wind.current + wind.step, 0, wind.maximum);
    // Past half time the step turns negative once; the test for a positive step keeps it from
    // flipping back on the next call.
    if (wind.counter > wind.duration / 2 && wind.step > 0) wind.step = -wind.step;
    if (wind.counter > wind.duration) wind.on = false;
}

// Reuses the gump instead of deleting and creating one, so the slot and the live count stay as
// they are. Rain keeps its speed of 16 by 16 and only draws a new life; snow draws new speeds too.
void Respawn(CWeatherParticle& particle, bool snow) {
    std::int32_t x = 0, y = 0;
    RandomPlace(x, y);
    // Move takes an offset, hence the difference between the new place and the present one.
    particle.Move(x - particle.m_x, y - particle.m_y, false);
    if (!snow) {
        particle.m_life = 10 + RandomInt(10);
        return;
    }
    particle.m_driftX = 2 + RandomInt(4);
    particle.m_fallY = 2 + RandomInt(4);
    particle.m_life = 40 + RandomInt(40);
    if (PixelBlock* frame = particle.CurrentFrame())
        DrawGumpArt(SpanBlend25, kSnowRespawnArt, 0, 0, frame->Pixels(), frame->width, frame->height);
}

void StepParticles() {
    WeatherData& data = Data();
    const bool snow = data.state == WeatherManager::Snow;
    if (!snow) data.wind.on = false;
    const std::int32_t width = GraphicManager::GetGamePlayWidth(),
                       height = GraphicManager::GetGamePlayHeight();
    for (CWeatherParticle*& slot : data.particles) {
        if (slot == nullptr) continue;
        // This must come before the particle is touched. slot is a reference, so setting it to
        // null frees the table entry for CreateParticle.
        if (!IsLiveTopLevel(slot)) {  // the gump manager deleted it
            slot = nullptr;
            --data.live;
            continue;
        }
        CWeatherParticle& particle = *slot;
        if (snow) StepWind(data.wind);
        --particle.m_life;
        // Both terms push to the left: a drift of 3 with a wind of 4 gives -7. It is worked out
        // before the drift changes below, so a change shows from the next step on.
        std::int32_t dx = -particle.m_driftX - data.wind.current;
        if (snow && RandomInt(10) == 0) particle.m_driftX += RandomInt(2) - 1;
        particle.Move(dx, particle.m_fallY, false);
        if (particle.m_life < 1 || particle.m_x < 0 || particle.m_y < 0 || particle.m_x >= width ||
            particle.m_y >= height)
            Respawn(particle, snow);
    }
}

}  // namespace

CWeatherParticle::CWeatherParticle(std::int32_t x, std::int32_t y, std::span<const std::uint16_t> picture)
    : CDumbGump(x, y, 0, 3, 3, 0, picture, -1) {}

WeatherHooks& TheWeatherHooks() {
    return Data().hooks;
}

void WeatherManager::startup() {
    QZReport::message("WeatherManager::startup: begin.\n");
    // The hooks are carried over the reset, so those installed before startup stay in place.
    WeatherHooks hooks = std::move(Data().hooks);
    Data() = WeatherData{};
    Data().hooks = std::move(hooks);
}

void WeatherManager::shutdown() {
    DeleteAllParticles();
    Data().state = None;
}

void WeatherManager::SetWeather(std::uint8_t type, std::uint8_t count, std::int8_t) {
    if (Config().filterWeather) return;
    WeatherData& data = Data();
    // Both timers restart on every report that is not filtered, a season report included, so
    // repeated reports put off the fade and the next storm effect.
    data.stormCounter = 0;
    data.intensityTimer = 0;
    if (type == 254) return;  // a season report: neither season nor temperature is used here
    // The cap of 70 also makes the value fit the signed byte: a count of 200 becomes 70.
    const auto wanted = static_cast<std::int8_t>(std::min<std::uint8_t>(count, kMaxParticles));
    data.target = wanted;
    if (data.state == None) {
        switch (type) {
            case 0:
                SystemLine("It begins to rain.");
                data.state = Rain;
                // Rain starts with 23 drops whatever the count says; Update then closes the gap to
                // target one at a time, so a count of 40 takes 17 more calls.
                data.current = 23;
                CreateParticles(23, false);
                return;
            case 1:
                SystemLine("A fierce storm approaches.");
                Thunder();
                data.state = FierceStorm;
                data.current = wanted;
                CreateParticles(wanted, false);
                return;
            case 2:
                SystemLine("It begins to snow.");
                if (data.hooks.playSound)
                    data.hooks.playSound(kSnowSound);
                else
                    SoundManager::PlaySound(kSnowSound, 0, 0, false, 0, false);
                data.state = Snow;
                data.current = wanted;
                CreateParticles(wanted, true);
                return;
            // Only a warning: the state stays None and no particles are made.
            case 3:
                SystemLine("A storm is brewing.");
                Thunder();
                return;
            default:
                return;
        }
    }
    // While weather is running this is a single stroke of lightning; the state and current stay as
    // they are.
    if (type == 3) {
        Lightning();
        return;
    }
    if (type == 255) {
        data.state = None;
        DeleteAllParticles();
    }
    if (wanted > data.current) {
        CreateParticles(wanted - data.current, type == 0 || type == 1);
    } else {
        for (std::int32_t i = wanted; i < data.current; ++i) DeleteFirstParticle();
    }
    data.current = wanted;
}

void WeatherManager::Update() {
    WeatherData& data = Data();
    // Clears up after the fade below, which sets the state to None but leaves the particles for
    // the next call.
    if (data.state == None) DeleteAllParticles();
    if (data.state == Snow || data.state == Rain || data.state == FierceStorm) {
        if (data.live < data.target) {
            CreateParticle(data.state == Snow);
        } else if (data.live > data.target) {
            DeleteFirstParticle();
        }
    }
    // Every 361 calls without a report take 2 off current, never below 0. Rain begun at 23 reaches
    // 0 after 12 such rounds.
    if (++data.intensityTimer > 360) {
        data.current = static_cast<std::int8_t>(std::max(data.current - 2, 0));
        if (data.current == 0) data.state = None;
        data.intensityTimer = 0;
    }
    // A storm effect is drawn every 91 calls. In a fierce storm a draw from 50 to 70 stays silent;
    // in rain one from 20 to 90 does.
    if (++data.stormCounter > 90) {
        const std::int32_t r = RandomInt(100);
        if (data.state == Rain) {
            if (r < 20)
                Lightning();
            else if (r > 90)
                Thunder();
        } else if (data.state == FierceStorm) {
            if (r < 50)
                Lightning();
            else if (r >= 71 && r <= 80)
                ThreeWaySound();
            else if (r > 80)
                Thunder();
        }
        data.stormCounter = 0;
    }
    // Comes last, so a particle made in this call already moves in it.
    StepParticles();
}

void WeatherManager::Clear() {
    Data().state = None;
    DeleteAllParticles();
}

void WeatherManager::Shift(std::int32_t dx, std::int32_t dy) {
    // Deleted particles are skipped but their slots are left alone; StepParticles empties them.
    for (CWeatherParticle* particle : Data().particles)
        if (particle != nullptr && IsLiveTopLevel(particle)) particle->Move(dx, dy, false);
}

WeatherManager::State WeatherManager::CurrentState() {
    return Data().state;
}
std::int32_t WeatherManager::LiveCount() {
    return Data().live;
}
std::int32_t WeatherManager::TargetCount() {
    return Data().target;
}
std::int32_t WeatherManager::CurrentCount() {
    return Data().current;
}
const WeatherManager::Wind& WeatherManager::CurrentWind() {
    return Data().wind;
}
// Covers all 70 slots, so callers must expect null entries between the live ones.
std::span<CWeatherParticle* const> WeatherManager::Particles() {
    return Data().particles;
}
