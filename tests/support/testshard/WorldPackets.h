// The packets a game server sends to place and change the world, built as the server writes
// them; the world scripts, the handler tests and the fuzz seeds share them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/ByteReader.h"

namespace testshard {

using Bytes = std::vector<std::uint8_t>;

// A packet in the writing: fields in order, big-endian; `done` fills a variable packet's
// length field (bytes 1-2) when `variable`.
class Wire {
public:
    Wire(std::uint8_t id, bool variable);
    Wire& u8(std::uint8_t v);
    Wire& u16(std::uint16_t v);
    Wire& u32(std::uint32_t v);
    Wire& text(const std::string& text, std::size_t width);
    Wire& zeros(std::size_t count);
    Bytes done();

private:
    velmor::ByteWriter m_w;
    bool m_variable;
};

struct Place {
    std::uint16_t x = 0, y = 0;
    std::int8_t z = 0;
    std::uint8_t direction = 0;
};

struct LoginConfirm {
    std::uint32_t serial = 0;
    std::uint16_t body = 400;
    Place place;
    std::uint8_t area = 0;
    std::uint16_t areaX = 0, areaY = 0, areaWidth = 6144, areaHeight = 4096;
};
// 0x1B
Bytes LoginConfirmPacket(const LoginConfirm& c);

// A world item with the optional fields it carries when they are set.
struct WorldItem {
    std::uint32_t serial = 0;
    std::uint16_t graphic = 0;
    std::uint8_t increment = 0;
    std::uint16_t amount = 1;
    Place place;
    std::uint16_t hue = 0;
    std::uint8_t flags = 0;
    // Which optional fields are written.
    bool withIncrement = false, withAmount = false, withDirection = false, withHue = false, withFlags = false;
};
// 0x1A
Bytes WorldItemPacket(const WorldItem& item);

struct Worn {
    std::uint32_t serial = 0;
    std::uint16_t graphic = 0;
    std::uint8_t layer = 0;
    std::uint16_t hue = 0;  // written (graphic bit 15) when not 0
};
struct Mobile {
    std::uint32_t serial = 0;
    std::uint16_t body = 400;
    Place place;
    std::uint16_t hue = 0;
    std::uint8_t flags = 0;
    std::uint8_t notoriety = 1;
};
// 0x78 (the item list ends with its 0 unless `terminated` is false)
Bytes MobileIncomingPacket(const Mobile& m, const std::vector<Worn>& items, bool terminated = true);
// 0x77
Bytes MobileMovingPacket(const Mobile& m);
// 0x20
Bytes PlayerUpdatePacket(const Mobile& m, std::uint16_t area);
// 0x2E
Bytes WornItemPacket(const Worn& item, std::uint32_t wearer, std::uint8_t increment = 0);
// 0x89: (layer, item) entries, then the 0 unless `terminated` is false
Bytes CorpseEquipmentPacket(std::uint32_t corpse,
                            const std::vector<std::pair<std::uint8_t, std::uint32_t>>& entries,
                            bool terminated = true);
// 0x1D
Bytes DeleteObjectPacket(std::uint32_t serial);
// 0x21
Bytes MoveRejectPacket(std::uint8_t sequence, const Place& place);
// 0x22
Bytes MoveAckPacket(std::uint8_t sequence, std::uint8_t notoriety);
// 0x2D
Bytes MobileAttributesPacket(std::uint32_t serial, std::uint16_t maxHits, std::uint16_t hits,
                             std::uint16_t maxMana, std::uint16_t mana, std::uint16_t maxStamina,
                             std::uint16_t stamina);
// 0xA1, 0xA2, 0xA3
Bytes PoolPacket(std::uint8_t id, std::uint32_t serial, std::uint16_t maximum, std::uint16_t current);

struct Status {
    std::uint32_t serial = 0;
    std::string name;
    std::uint16_t hits = 0, maxHits = 0;
    std::uint8_t rename = 0;
    bool full = true;
    std::uint8_t female = 0;  // the status byte of the full form
    std::uint16_t strength = 0, dexterity = 0, intelligence = 0;
    std::uint16_t mana = 0, maxMana = 0, stamina = 0, maxStamina = 0;
    std::uint32_t money = 0;
};
// 0x11: 43 bytes without the full part, 66 with it
Bytes MobileStatusPacket(const Status& s);
// 0x4F, 0xBC, 0xB9
Bytes GlobalLightPacket(std::uint8_t level);
Bytes SeasonPacket(std::uint8_t season, std::uint8_t sound);
Bytes FeaturesPacket(std::uint16_t flags);
// 0x33 01 (open) and 0x33 00 (close)
Bytes GroupPacket(bool open);

// 0x3A: a list of the given kind (0 the player's full list, 0xFF one skill, 0xDF another
// mobile's), each record {number from 1 (from 0 in the one-skill form), value, base value, lock};
// lists end with number 0.
struct SkillValue {
    std::uint16_t number = 1, value = 0, base = 0;
    std::uint8_t lock = 0;
};
Bytes SkillListPacket(std::uint8_t kind, const std::vector<SkillValue>& skills);
// 0x90: a map item's window: gump art, the world rectangle and the picture's size.
struct MapArea {
    std::uint16_t left = 0, top = 0, right = 0, bottom = 0, width = 0, height = 0;
};
Bytes MapDisplayPacket(std::uint32_t serial, std::uint16_t art, const MapArea& area);
// 0x56: one edit of a map item's course (11 bytes; x and y in the picture's pixels).
Bytes MapPlotPacket(std::uint32_t serial, std::uint8_t action, std::uint8_t position, std::uint16_t x,
                    std::uint16_t y);

// The world the test shard plays after a login, and what it checks.
constexpr std::uint32_t kWorldPlayer = 0x00000100;
constexpr std::uint16_t kWorldX = 1000, kWorldY = 1000;

}  // namespace testshard
