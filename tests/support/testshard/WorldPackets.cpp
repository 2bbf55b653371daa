// The world packets as a server writes them.
#include "support/testshard/WorldPackets.h"

namespace testshard {

Wire::Wire(std::uint8_t id, bool variable) : m_variable(variable) {
    m_w.u8(id);
    // Holds bytes 1-2 for the length, so the fields of a variable packet start at offset 3; `done`
    // overwrites the zero.
    if (variable) m_w.u16be(0);
}
Wire& Wire::u8(std::uint8_t v) {
    m_w.u8(v);
    return *this;
}
Wire& Wire::u16(std::uint16_t v) {
    m_w.u16be(v);
    return *this;
}
Wire& Wire::u32(std::uint32_t v) {
    m_w.u32be(v);
    return *this;
}
// Writes exactly `width` bytes: a 6-character text in 30 gets 24 zeros, a longer one is cut, and
// one that fills the width has no closing zero.
Wire& Wire::text(const std::string& text, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) m_w.u8(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
    return *this;
}
Wire& Wire::zeros(std::size_t count) {
    m_w.zeros(count);
    return *this;
}
Bytes Wire::done() {
    // The length counts the whole packet, id and length field included, so it can only be filled
    // in after the last field and before the bytes are taken. It has 16 bits: a packet over 65535
    // bytes would wrap.
    if (m_variable) m_w.patchU16be(1, static_cast<std::uint16_t>(m_w.size()));
    return m_w.take();
}

//   0x1B  serial u32 | u32 | body u16 | x u16 | y u16 | z u16 | direction u8 | area u8 | u32 |
//         area x u16 | area y u16 | width u16 | height u16 | 6 bytes
Bytes LoginConfirmPacket(const LoginConfirm& c) {
    // Here z takes two bytes and keeps its sign: -5 goes out as FF FB, while the other packets
    // write it as the single byte FB. The whole packet is 37 bytes.
    return Wire(0x1B, false)
        .u32(c.serial)
        .u32(0)
        .u16(c.body)
        .u16(c.place.x)
        .u16(c.place.y)
        .u16(static_cast<std::uint16_t>(c.place.z))
        .u8(c.place.direction)
        .u8(c.area)
        .u32(0)
        .u16(c.areaX)
        .u16(c.areaY)
        .u16(c.areaWidth)
        .u16(c.areaHeight)
        .zeros(6)
        .done();
}

Bytes WorldItemPacket(const WorldItem& i) {
    Wire w(0x1A, true);
    // Optional fields are announced by high bits of the fields before them: amount by bit 31 of
    // the serial, increment by bit 15 of the graphic. The flags and the writes below must agree,
    // or a reader takes every later field from the wrong offset. The packet is 14 bytes with no
    // option and 21 with all five.
    w.u32(i.serial | (i.withAmount ? 0x80000000u : 0u));
    w.u16(static_cast<std::uint16_t>(i.graphic | (i.withIncrement ? 0x8000 : 0)));
    if (i.withIncrement) w.u8(i.increment);
    if (i.withAmount) w.u16(i.amount);
    // The flag bits share the word with the coordinate, so x must stay below 0x8000 and y below
    // 0x4000. For 1000 (0x03E8), x with a direction is 0x83E8, and y with hue and flags is 0xC3E8.
    w.u16(static_cast<std::uint16_t>(i.place.x | (i.withDirection ? 0x8000 : 0)));
    w.u16(static_cast<std::uint16_t>(i.place.y | (i.withHue ? 0x8000 : 0) | (i.withFlags ? 0x4000 : 0)));
    // Direction goes before z, hue and flags after it.
    if (i.withDirection) w.u8(i.place.direction);
    w.u8(static_cast<std::uint8_t>(i.place.z));
    if (i.withHue) w.u16(i.hue);
    if (i.withFlags) w.u8(i.flags);
    return w.done();
}

Bytes MobileIncomingPacket(const Mobile& m, const std::vector<Worn>& items, bool terminated) {
    Wire w(0x78, true);
    w.u32(m.serial).u16(m.body).u16(m.place.x).u16(m.place.y).u8(static_cast<std::uint8_t>(m.place.z));
    w.u8(m.place.direction).u16(m.hue).u8(m.flags).u8(m.notoriety);
    for (const Worn& item : items) {
        // Bit 15 of the graphic tells the reader that a hue follows, so an item takes 9 bytes with
        // a hue and 7 without.
        w.u32(item.serial).u16(static_cast<std::uint16_t>(item.graphic | (item.hue != 0 ? 0x8000 : 0)));
        w.u8(item.layer);
        if (item.hue != 0) w.u16(item.hue);
    }
    // The end mark is four bytes because it stands where the next item's serial would; an item
    // with serial 0 would therefore read as the end.
    if (terminated) w.u32(0);
    return w.done();
}

// The same fields in the same order as the fixed part of 0x78, without length or items: 17 bytes.
Bytes MobileMovingPacket(const Mobile& m) {
    return Wire(0x77, false)
        .u32(m.serial)
        .u16(m.body)
        .u16(m.place.x)
        .u16(m.place.y)
        .u8(static_cast<std::uint8_t>(m.place.z))
        .u8(m.place.direction)
        .u16(m.hue)
        .u8(m.flags)
        .u8(m.notoriety)
        .done();
}

// Direction comes before z here, the reverse of 0x77 and 0x78, and the notoriety of `m` is not
// sent.
Bytes PlayerUpdatePacket(const Mobile& m, std::uint16_t area) {
    return Wire(0x20, false)
        .u32(m.serial)
        .u16(m.body)
        .u8(0)
        .u16(m.hue)
        .u8(m.flags)
        .u16(m.place.x)
        .u16(m.place.y)
        .u16(area)
        .u8(m.place.direction)
        .u8(static_cast<std::uint8_t>(m.place.z))
        .done();
}

// The hue is written even when 0 and the graphic carries no flag bit, unlike the items in 0x78, so
// the packet is always 15 bytes.
Bytes WornItemPacket(const Worn& item, std::uint32_t wearer, std::uint8_t increment) {
    return Wire(0x2E, false)
        .u32(item.serial)
        .u16(item.graphic)
        .u8(increment)
        .u8(item.layer)
        .u32(wearer)
        .u16(item.hue)
        .done();
}

Bytes CorpseEquipmentPacket(std::uint32_t corpse,
                            const std::vector<std::pair<std::uint8_t, std::uint32_t>>& entries,
                            bool terminated) {
    Wire w(0x89, true);
    w.u32(corpse);
    for (const auto& [layer, item] : entries) w.u8(layer).u32(item);
    // Each entry starts with its layer, so one zero byte ends the list where 0x78 needs four. Two
    // entries give 7 + 10 + 1 = 18 bytes.
    if (terminated) w.u8(0);
    return w.done();
}

Bytes DeleteObjectPacket(std::uint32_t serial) {
    return Wire(0x1D, false).u32(serial).done();
}

Bytes MoveRejectPacket(std::uint8_t sequence, const Place& p) {
    return Wire(0x21, false)
        .u8(sequence)
        .u16(p.x)
        .u16(p.y)
        .u8(p.direction)
        .u8(static_cast<std::uint8_t>(p.z))
        .done();
}

// The client's resync request has the same id and length; with both arguments 0 the bytes are
// identical, and only the direction of travel tells them apart.
Bytes MoveAckPacket(std::uint8_t sequence, std::uint8_t notoriety) {
    return Wire(0x22, false).u8(sequence).u8(notoriety).done();
}

// Each maximum goes before its current value, while 0x11 puts the current value first. All six are
// the same type, so swapped arguments compile unnoticed.
Bytes MobileAttributesPacket(std::uint32_t serial, std::uint16_t maxHits, std::uint16_t hits,
                             std::uint16_t maxMana, std::uint16_t mana, std::uint16_t maxStamina,
                             std::uint16_t stamina) {
    return Wire(0x2D, false)
        .u32(serial)
        .u16(maxHits)
        .u16(hits)
        .u16(maxMana)
        .u16(mana)
        .u16(maxStamina)
        .u16(stamina)
        .done();
}

// One layout serves all three ids, and `id` is written unchecked.
Bytes PoolPacket(std::uint8_t id, std::uint32_t serial, std::uint16_t maximum, std::uint16_t current) {
    return Wire(id, false).u32(serial).u16(maximum).u16(current).done();
}

//   0x11  length u16 | serial u32 | name[30] | hits u16 | max u16 | rename u8 | full u8 | (full:) status u8 |
//         str u16 | dex u16 | int u16 | mana u16 | max u16 | stamina u16 | max u16 | money u32 | A u16 | B
//         u16
Bytes MobileStatusPacket(const Status& s) {
    Wire w(0x11, true);
    // The full flag is written in both forms, since it tells the reader whether the 23 bytes of
    // the second part follow.
    w.u32(s.serial).text(s.name, 30).u16(s.hits).u16(s.maxHits).u8(s.rename).u8(s.full ? 1 : 0);
    if (s.full) {
        w.u8(s.female).u16(s.strength).u16(s.dexterity).u16(s.intelligence);
        w.u16(s.mana).u16(s.maxMana).u16(s.stamina).u16(s.maxStamina).u32(s.money).u16(0).u16(0);
    }
    return w.done();
}

Bytes GlobalLightPacket(std::uint8_t level) {
    return Wire(0x4F, false).u8(level).done();
}
Bytes SeasonPacket(std::uint8_t season, std::uint8_t sound) {
    return Wire(0xBC, false).u8(season).u8(sound).done();
}
Bytes FeaturesPacket(std::uint16_t flags) {
    return Wire(0xB9, false).u16(flags).done();
}
Bytes GroupPacket(bool open) {
    return Wire(0x33, false).u8(open ? 1 : 0).done();
}

Bytes SkillListPacket(std::uint8_t kind, const std::vector<SkillValue>& skills) {
    Wire w(0x3A, true);
    w.u8(kind);
    for (const SkillValue& s : skills) w.u16(s.number).u16(s.value).u16(s.base).u8(s.lock);
    // The one-skill form numbers from 0, so a 0 could not mark its end and none is written: one
    // record makes 4 + 7 = 11 bytes. Two records of another kind make 4 + 14 + 2 = 20.
    if (kind != 0xFF) w.u16(0);
    return w.done();
}

Bytes MapDisplayPacket(std::uint32_t serial, std::uint16_t art, const MapArea& area) {
    return Wire(0x90, false)
        .u32(serial)
        .u16(art)
        .u16(area.left)
        .u16(area.top)
        .u16(area.right)
        .u16(area.bottom)
        .u16(area.width)
        .u16(area.height)
        .done();
}

Bytes MapPlotPacket(std::uint32_t serial, std::uint8_t action, std::uint8_t position, std::uint16_t x,
                    std::uint16_t y) {
    return Wire(0x56, false).u32(serial).u8(action).u8(position).u16(x).u16(y).done();
}

}  // namespace testshard
