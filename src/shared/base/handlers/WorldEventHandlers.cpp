// The world-event and graphical effect handlers.
#include "shared/base/handlers/WorldEventHandlers.h"

#include <array>

#include "shared/base/resources/DefManager.h"
#include "shared/base/ui/GumpService.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/Sequence.h"
#include "shared/base/world/objects.h"

namespace {
// Decodes the packets for time, light, weather, sound, music, movement, animation and effects, and
// hands most of them to WorldEvents(). The effect handlers share ReadEffect, and two of them
// continue with ReadHue on the same reader. Sounds depend on the sequence packets: between the
// start and the end of a recording they are added to the sequence instead of being played. Serials
// are turned into objects here, and one that is not known is no error.
constexpr std::uint8_t kAmbientMode = 0;

std::uint32_t PackPosition(std::uint16_t x, std::uint16_t y) {
    // y fills the high half and x the low: x 0x0123 and y 0x0456 give 0x04560123. y is widened
    // first because a shift of the promoted signed int could overflow from 0x8000 on.
    return (static_cast<std::uint32_t>(y) << 16) | x;
}

// A serial names a mobile the effect follows; anything else leaves the position to stand.
CMobile* MobileOf(std::uint32_t serial) {
    CObj* object = CObjectManager::FindObj(serial);
    return object != nullptr ? AsMobile(object) : nullptr;
}

// The fields 0x70, 0xC0 and 0xC7 share.
velmor::Result<EffectRequest> ReadEffect(velmor::ByteReader& body) {
    // The reader is taken by reference, so after this returns it stands at the first byte that the
    // three packets do not share.
    EffectRequest r;
    r.type = TRY(body.readU8());
    const std::uint32_t source = TRY(body.readU32BE());
    const std::uint32_t target = TRY(body.readU32BE());
    r.graphic = TRY(body.readU16BE());
    const std::uint16_t sourceX = TRY(body.readU16BE());
    const std::uint16_t sourceY = TRY(body.readU16BE());
    r.sourceZ = TRY(body.readI8());
    const std::uint16_t targetX = TRY(body.readU16BE());
    const std::uint16_t targetY = TRY(body.readU16BE());
    r.targetZ = TRY(body.readI8());
    // The number of bytes read follows the size of the request's array; resizing that array would
    // shift every field after it.
    for (std::uint8_t& b : r.bytes) b = TRY(body.readU8());
    r.sourcePosition = PackPosition(sourceX, sourceY);
    r.targetPosition = PackPosition(targetX, targetY);
    // The pointers are looked up at the time of the packet and may be null, in which case the
    // packed positions say where the effect belongs.
    r.source = MobileOf(source);
    r.target = MobileOf(target);
    return r;
}

// Must follow ReadEffect at once, since it reads on from where that stopped. On a failed read the
// request is already marked as hued, but the callers return the error and drop it.
velmor::Status ReadHue(velmor::ByteReader& body, EffectRequest& r) {
    r.hued = true;
    r.hue = TRY(body.readU32BE());
    r.renderMode = TRY(body.readU32BE());
    return {};
}
}  // namespace

void ResetWorldEventHandlerData() {
    ClearSequences();
}

velmor::Status HandleGameTimePacket(PacketContext&, velmor::ByteReader body) {
    const std::uint8_t hour = TRY(body.readU8());
    const std::uint8_t minute = TRY(body.readU8());
    const std::uint8_t second = TRY(body.readU8());
    WorldEvents().SetGameTime(hour, minute, second);
    return {};
}

velmor::Status HandlePersonalLightPacket(PacketContext&, velmor::ByteReader body) {
    const std::uint32_t serial = TRY(body.readU32BE());
    const std::int8_t level = TRY(body.readI8());
    // Only the player's light changes the lighting; the object sees to that.
    if (CObj* object = CObjectManager::FindObj(serial)) object->SetPersonalLight(level);
    return {};
}

velmor::Status HandleWeatherPacket(PacketContext&, velmor::ByteReader body) {
    const std::uint8_t type = TRY(body.readU8());
    const std::uint8_t count = TRY(body.readU8());
    // The temperature is signed, so 0xF6 is read as -10.
    const std::int8_t temperature = TRY(body.readI8());
    WorldEvents().SetWeather(type, count, temperature);
    return {};
}

velmor::Status HandlePlaySoundPacket(PacketContext&, velmor::ByteReader body) {
    const std::uint8_t mode = TRY(body.readU8());
    // Kept in 32 bits because the sound table looks up and returns wider ids; it is narrowed after
    // the range test.
    std::uint32_t id = TRY(body.readU16BE());
    TRY(body.skip(2));
    const std::uint16_t x = TRY(body.readU16BE());
    const std::uint16_t y = TRY(body.readU16BE());
    const std::uint16_t z = TRY(body.readU16BE());
    // The ambient sound leaves here with the id as sent: neither the remapping nor the upper limit
    // below applies to it, and its position is not used.
    if (mode == kAmbientMode) {
        WorldEvents().SetAmbientSound(static_cast<std::uint16_t>(id));
        return {};
    }
    const CDefTable* remap = DefManager::GetTable(DefManager::kSoundDef);
    // Only ids with an entry in the table are remapped; the others, and all of them when there is
    // no table, keep their number.
    if (remap != nullptr && remap->Find(id) != nullptr) id = remap->Remap(id, 0);
    // The limit applies to the remapped id, so a number above it still plays if the table leads to
    // one within it, and an unsuitable replacement is dropped.
    if (id > kHighestServerSound) return {};
    const auto sound = static_cast<std::uint16_t>(id);
    const SequenceRecording& recording = TheSequenceRecording();
    // While a sequence is being recorded the sound is stored and not played; it returns before
    // PlaySoundAt.
    if (recording.recording && recording.sequence != nullptr) {
        // Sound id, x, y, z: 16 bits each, low byte first, as the sequence reads them back.
        std::array<std::uint8_t, 8> record{};
        const std::uint16_t values[] = {sound, x, y, z};
        for (std::size_t i = 0; i < 4; ++i) {
            // Splitting by hand fixes the byte order whatever the machine: sound 0x0123 is stored
            // as 0x23, 0x01. The sound takes bytes 0 and 1, x 2 and 3, y 4 and 5, z 6 and 7.
            record[2 * i] = static_cast<std::uint8_t>(values[i] & 0xFF);
            record[2 * i + 1] = static_cast<std::uint8_t>(values[i] >> 8);
        }
        recording.sequence->AddRecord(SequenceRecordType::Sound, record);
        return {};
    }
    WorldEvents().PlaySoundAt(sound, x, y, z);
    return {};
}

velmor::Status HandlePlayMusicPacket(PacketContext&, velmor::ByteReader body) {
    const std::uint16_t song = TRY(body.readU16BE());
    WorldEvents().PlaySong(song);
    return {};
}

velmor::Status HandleSequencePacket(PacketContext&, velmor::ByteReader body) {
    const std::uint8_t repeat = TRY(body.readU8());
    // 0 starts recording; any other count ends it and plays the recorded sequence that many
    // passes (a sequence without records is deleted unplayed).
    if (repeat == 0) {
        // Starting twice or ending without a start gives the player a message, but the packet
        // counts as handled either way.
        if (!BeginSequenceRecording()) Gumps().ShowModalMessage("already sequencing!");
        return {};
    }
    if (!EndSequenceRecording(repeat)) Gumps().ShowModalMessage("not sequencing!");
    return {};
}

velmor::Status HandlePathfindPacket(PacketContext&, velmor::ByteReader body) {
    const std::uint16_t x = TRY(body.readU16BE());
    const std::uint16_t y = TRY(body.readU16BE());
    const std::uint16_t z = TRY(body.readU16BE());
    WorldEvents().PathfindTo(x, y, z);
    return {};
}

velmor::Status HandleMobileAnimationPacket(PacketContext&, velmor::ByteReader body) {
    const std::uint32_t serial = TRY(body.readU32BE());
    const std::uint16_t action = TRY(body.readU16BE());
    const std::uint16_t frames = TRY(body.readU16BE());
    const std::uint16_t repeat = TRY(body.readU16BE());
    const bool backward = TRY(body.readU8()) != 0;
    const bool backAndForth = TRY(body.readU8()) != 0;
    const std::uint8_t delay = TRY(body.readU8());
    // Mind the order of the arguments: the delay comes last in the packet but before the repeat
    // count in the call. A serial that is not a mobile plays nothing.
    if (CMobile* mobile = MobileOf(serial))
        WorldEvents().PlayAction(*mobile, action, frames, delay, repeat, backward, backAndForth);
    return {};
}

velmor::Status HandleGraphicEffectPacket(PacketContext&, velmor::ByteReader body) {
    // This form carries no hue, so the request keeps the defaults of EffectRequest for the hue
    // fields.
    const EffectRequest request = TRY(ReadEffect(body));
    WorldEvents().CreateEffect(request);
    return {};
}

velmor::Status HandleHuedEffectPacket(PacketContext&, velmor::ByteReader body) {
    EffectRequest request = TRY(ReadEffect(body));
    // A packet that ends before the hue or the render mode creates no effect at all, rather than
    // one without a hue.
    TRY(ReadHue(body, request));
    WorldEvents().CreateEffect(request);
    return {};
}

velmor::Status HandleEffectPacket(PacketContext&, velmor::ByteReader body) {
    EffectRequest request = TRY(ReadEffect(body));
    TRY(ReadHue(body, request));
    // The tail is read so that a short packet is refused as a whole; nothing uses it.
    TRY(body.skip(13));
    // Graphics 0 and 1 create nothing. Only this packet has the test; the other two effect
    // handlers pass every graphic on.
    if (request.graphic <= 1) return {};
    WorldEvents().CreateEffect(request);
    return {};
}
