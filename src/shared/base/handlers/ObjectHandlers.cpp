// The object and mobile handlers.
#include "shared/base/handlers/ObjectHandlers.h"

#include <vector>

#include "shared/base/foundation/QZReport.h"
#include "shared/base/gumps/GameWindowService.h"
#include "shared/base/gumps/ShopGump.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/WorldActionPackets.h"
#include "shared/base/net/socklib.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/CParty.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/MapService.h"
#include "shared/base/world/WalkService.h"
#include "shared/base/world/Walking.h"
#include "shared/base/world/WeatherService.h"
#include "shared/base/world/WorldServices.h"
#include "shared/base/world/obj_mem.h"
#include "shared/base/world/objects.h"

namespace {
constexpr std::uint32_t kAllMarked = 0xFFFFFFFF;
// The layers the release loop of a deleted party member walks.
constexpr std::size_t kReleasedLayers = 25;

// False while there is no player yet, so the handlers then treat the serial like that of another
// object.
bool IsPlayerSerial(std::uint32_t serial) {
    const CPlayerMobile* player = ThePlayer();
    return player != nullptr && player->m_serial == serial;
}

CMobile* FindMobile(std::uint32_t serial) {
    return AsMobile(CObjectManager::FindObj(serial));
}

void SendOnMain(const velmor::Result<Packet>& packet) {
    if (const auto& main = Connections::CurrentConnection()) main->Send(packet);
}

// The player's status flags change; placed, it is filed again; its bars redraw when they changed.
void SetPlayerStatusFlags(CPlayerMobile& player, std::uint8_t flags) {
    const bool changed = player.m_statusFlags != flags;
    // Both tests are needed: a player that has a place but is not in the draw list must not be
    // filed by a mere change of flags.
    const bool refile = player.IsPlaced() && player.m_linked;
    if (refile) player.RemoveFromDrawList();
    SetStatusFlags(&player, flags);
    if (refile) player.AddToDrawList();
    if (changed) GameWindows().RedrawStatusBars(player.m_serial);
}

struct WornEntry {
    std::uint32_t serial = 0;
    std::uint16_t graphic = 0;
    std::uint8_t layer = 0;
    std::uint16_t hue = 0;
};

// The worn items of 0x78 up to their 0 serial; a list that reaches the packet end without it
// is a fault, so nothing of the packet is applied.
velmor::Result<std::vector<WornEntry>> ReadWornItems(velmor::ByteReader& body) {
    std::vector<WornEntry> items;
    for (;;) {
        if (body.atEnd()) return velmor::MakeError("worn items without their 0");
        WornEntry entry;
        entry.serial = TRY(body.readU32BE());
        if (entry.serial == 0) return items;
        const std::uint16_t graphic = TRY(body.readU16BE());
        // The top bit says that a hue follows: 0x9F0C is graphic 0x1F0C with two more bytes, while
        // 0x1F0C has none and keeps hue 0.
        entry.graphic = graphic & 0x7FFF;
        entry.layer = TRY(body.readU8());
        if (graphic & 0x8000) entry.hue = TRY(body.readU16BE());
        // Tested after the entry has been read to its end, so skipping it leaves the reader at the
        // next serial.
        if (entry.layer >= kMobileLayers) {
            QZReport::warning("HandleMobileIncomingPacket: item 0x%08X on layer %u skipped.\n",
                              static_cast<unsigned>(entry.serial), entry.layer);
            continue;
        }
        items.push_back(entry);
    }
}

// Stores the pools on the player and passes them to the bars; for other mobiles just the bars are
// told. A pool whose given flag is off stays as it was on the player. An unknown serial changes
// nothing, bars included.
void ApplyAttributes(std::uint32_t serial, const MobileAttributes& a) {
    CMobile* mobile = FindMobile(serial);
    if (mobile == nullptr) return;
    if (mobile->IsPlayer()) {
        auto* player = static_cast<CPlayerMobile*>(mobile);
        if (a.hitsGiven) player->m_hitPoints = a.hits, player->m_maxHitPoints = a.maxHits;
        if (a.manaGiven) player->m_mana = a.mana, player->m_maxMana = a.maxMana;
        if (a.staminaGiven) player->m_stamina = a.stamina, player->m_maxStamina = a.maxStamina;
    }
    if (a.hitsGiven) GameWindows().UpdateTargetBarHits(serial, a.maxHits, a.hits);
    GameWindows().UpdateStatusBarAttributes(serial, a);
}

enum class Pool { Hits, Mana, Stamina };

// The shared body of the three single-pool packets. The maximum comes before the current value on
// the wire, and the single flag set here keeps ApplyAttributes from overwriting the player's two
// other pools.
velmor::Status HandlePool(velmor::ByteReader& body, Pool pool) {
    const std::uint32_t serial = TRY(body.readU32BE());
    const std::int32_t maximum = TRY(body.readU16BE());
    const std::int32_t current = TRY(body.readU16BE());
    MobileAttributes a;
    switch (pool) {
        case Pool::Hits:
            a.hits = current, a.maxHits = maximum, a.hitsGiven = true;
            break;
        case Pool::Mana:
            a.mana = current, a.maxMana = maximum, a.manaGiven = true;
            break;
        case Pool::Stamina:
            a.stamina = current, a.maxStamina = maximum, a.staminaGiven = true;
            break;
    }
    ApplyAttributes(serial, a);
    return {};
}
}  // namespace

// One instance, made on the first call and shared by the handlers. ResetObjectHandlerData assigns
// over it, so references taken from here stay valid.
ObjectHandlerState& ObjectHandlerData() {
    static ObjectHandlerState state;
    return state;
}

void ResetObjectHandlerData() {
    ObjectHandlerData() = ObjectHandlerState{};
}

// Puts an item on a mobile, making the item first if its serial is unknown. The graphic and
// increment serve just that making: a known item keeps its own and takes the hue and layer. The
// caller has to check the layer against kMobileLayers.
void PlaceWornItem(CMobile& mobile, std::uint32_t serial, std::uint16_t graphic, std::int8_t increment,
                   std::uint8_t layer, std::uint16_t hue) {
    CObj* existing = CObjectManager::FindObj(serial);
    CItem* item = nullptr;
    if (existing == nullptr) {
        item = IsContainerTile(graphic) ? new CContainerObj(serial, graphic, increment, true)
                                        : NewItemObj(serial, graphic, increment);
    } else {
        item = AsItem(existing);
        // The serial comes from a packet and can name anything, so a mobile, the wearer itself
        // included, is turned away before it could be equipped.
        if (item == nullptr || existing->IsMobile() || existing == &mobile) {
            QZReport::warning("PlaceWornItem: 0x%08X is not an item that can be worn; skipped.\n",
                              static_cast<unsigned>(serial));
            return;
        }
        // An item lying in the world leaves it before it is worn, or it would be in both places.
        if (item->IsPlaced()) item->RemoveFromWorld();
    }
    item->m_hue = ValidateHue(hue);
    item->UpdateDrawHue();
    // The wearer is out of the draw list while its items change and is filed again after; one that
    // was not filed stays out.
    const bool refile = mobile.m_linked != 0;
    if (refile) mobile.RemoveFromDrawList();
    item->EquipOn(&mobile, layer);
    if (refile) mobile.AddToDrawList();
}

// High bits of the fixed fields announce optional ones, and the reads must follow the order of the
// wire: the increment after the graphic, the amount before x, the direction before z, the hue and
// the flags at the end. Absent fields keep the record's defaults, except the amount, which becomes
// 1.
velmor::Status HandleWorldItemPacket(PacketContext&, velmor::ByteReader body) {
    ObjectMoveRecord r;
    const std::uint32_t serial = TRY(body.readU32BE());
    r.serial = serial & 0x7FFFFFFF;
    const std::uint16_t graphic = TRY(body.readU16BE());
    r.graphic = graphic & 0x7FFF;
    if (graphic & 0x8000) r.increment = static_cast<std::int8_t>(TRY(body.readU8()));
    r.amount = (serial & 0x80000000) ? TRY(body.readU16BE()) : 1;
    const std::uint16_t x = TRY(body.readU16BE());
    const std::uint16_t y = TRY(body.readU16BE());
    r.x = static_cast<std::int16_t>(x & 0x7FFF);
    // Bit 15 of y announces a hue and bit 14 the status flags; neither belongs to the place.
    // 0xC064 gives y = 100 with both following, 0x8064 gives 100 with a hue alone.
    r.y = static_cast<std::int16_t>(y & ((y & 0x4000) ? 0x3FFF : 0x7FFF));
    if (x & 0x8000) r.direction = TRY(body.readU8());
    r.z = TRY(body.readI8());
    if (y & 0x8000) r.hue = TRY(body.readU16BE());
    if (y & 0x4000) r.statusFlags = TRY(body.readU8());
    // Compared without the amount bit, which r.serial has already shed. A packet about the player
    // is read and then dropped.
    if (IsPlayerSerial(r.serial)) return {};
    CObjectManager::HandleMove(r);
    return {};
}

namespace {

// The fields 0x78 and 0x77 share:
// serial u32 | body u16 | x u16 | y u16 | z i8 | direction u8 | hue u16 | flags u8 | notoriety u8
struct MobileRecord {
    ObjectMoveRecord move;
    std::uint8_t notoriety = 0;
};

// Amount and increment are not in these packets and keep the defaults of ObjectMoveRecord. The
// graphic is taken whole, with no flag bits cut off.
velmor::Result<MobileRecord> ReadMobileRecord(velmor::ByteReader& body) {
    MobileRecord m;
    ObjectMoveRecord& r = m.move;
    r.serial = TRY(body.readU32BE());
    r.graphic = TRY(body.readU16BE());
    r.x = static_cast<std::int16_t>(TRY(body.readU16BE()));
    r.y = static_cast<std::int16_t>(TRY(body.readU16BE()));
    r.z = TRY(body.readI8());
    r.direction = TRY(body.readU8());
    r.hue = TRY(body.readU16BE());
    r.statusFlags = TRY(body.readU8());
    m.notoriety = TRY(body.readU8());
    return m;
}

}  // namespace

velmor::Status HandleMobileIncomingPacket(PacketContext&, velmor::ByteReader body) {
    const MobileRecord record = TRY(ReadMobileRecord(body));
    const ObjectMoveRecord& r = record.move;
    const std::uint8_t notoriety = record.notoriety;
    const std::vector<WornEntry> items = TRY(ReadWornItems(body));

    // Asked before HandleMove, which can make the serial known; the answer decides at the end
    // whether the name is requested.
    const bool knownBefore = CObjectManager::FindObj(r.serial) != nullptr;
    const bool isPlayer = IsPlayerSerial(r.serial);
    if (isPlayer)
        SetPlayerStatusFlags(*ThePlayer(), r.statusFlags);
    else
        CObjectManager::HandleMove(r);

    // Looked up after the move, so a mobile that the move created is found as well.
    if (CMobile* mobile = FindMobile(r.serial)) {
        // Out of the draw list while notoriety and worn items change. The way back in asks whether
        // the mobile has a place, not whether it was filed before, so one that is new to the list
        // gets in too.
        if (mobile->m_linked) mobile->RemoveFromDrawList();
        mobile->SetNotoriety(notoriety);
        for (const WornEntry& item : items)
            PlaceWornItem(*mobile, item.serial, item.graphic, 0, item.layer, item.hue);
        mobile->m_inWorld = 1;
        if (mobile->IsPlaced()) mobile->AddToDrawList();
        // An open status bar needs a request of its own, since this packet carries no hit points.
        if (GameWindows().HasStatusBar(r.serial))
            SendOnMain(BuildStatusRequestPacket(StatusRequestType::Status, r.serial));
    }
    // Asks for the name of a mobile that has just become known; hidden ones, graphic 0 and the
    // player are left out, and one known before is not asked for again.
    if (Config().showIncomingNames && !knownBefore && !(r.statusFlags & StatusFlag::Hidden) &&
        r.graphic != 0 && !isPlayer)
        SendOnMain(BuildSingleClickPacket(r.serial));
    return {};
}

velmor::Status HandleMobileMovingPacket(PacketContext&, velmor::ByteReader body) {
    const MobileRecord record = TRY(ReadMobileRecord(body));
    const ObjectMoveRecord& r = record.move;
    const std::uint8_t notoriety = record.notoriety;
    CObj* object = CObjectManager::FindObj(r.serial);
    // Unlike HandleMobileIncomingPacket, this handler passes over an unknown serial and does not
    // go on to HandleMove.
    if (object == nullptr) return {};
    if (CMobile* mobile = AsMobile(object)) mobile->SetNotoriety(notoriety);
    if (IsPlayerSerial(r.serial)) {
        SetPlayerStatusFlags(*ThePlayer(), r.statusFlags);
        return {};
    }
    // A party member that HandleDeleteObjectPacket took out of the world has m_inWorld at 0; a
    // move brings it back.
    if (CItem* item = AsItem(object)) item->m_inWorld = 1;
    if (object->IsPlaced()) object->AddToDrawList();
    CObjectManager::HandleMove(r);
    return {};
}

velmor::Status HandlePlayerUpdatePacket(PacketContext&, velmor::ByteReader body) {
    const std::uint32_t serial = TRY(body.readU32BE());
    const std::uint16_t graphic = TRY(body.readU16BE());
    TRY(body.skip(1));
    const std::uint16_t hue = TRY(body.readU16BE());
    const std::uint8_t flags = TRY(body.readU8());
    const auto x = static_cast<std::int16_t>(TRY(body.readU16BE()));
    const auto y = static_cast<std::int16_t>(TRY(body.readU16BE()));
    const std::uint16_t area = TRY(body.readU16BE());
    const std::uint8_t direction = TRY(body.readU8());
    const std::int8_t z = TRY(body.readI8());
    CPlayerMobile* player = ThePlayer();
    // A packet for a serial other than the player's is read in full and dropped before anything
    // changes.
    if (player == nullptr || player->m_serial != serial) return {};

    GameWindows().DeleteMarkedContainerGump();
    Walking().ClearResyncSent();
    Maps().SetCenter(x, y, z, area);
    if (player->m_linked) player->RemoveFromDrawList();
    player->SetGraphic(graphic);
    // Keeps the low three bits, the eight directions: 0x83 becomes 3.
    player->m_direction = direction & 7;
    player->PlaceAt(x, y, z);
    player->m_hue = ValidateHue(hue);
    player->UpdateDrawHue();
    const bool changed = player->m_statusFlags != flags;
    SetStatusFlags(player, flags);
    Walking().ResetPlayerPosition(-1, -1, -1, -1);
    Weather().Clear();
    if (changed) GameWindows().RedrawStatusBars(serial);
    return {};
}

velmor::Status HandleWornItemPacket(PacketContext&, velmor::ByteReader body) {
    const std::uint32_t serial = TRY(body.readU32BE());
    const std::uint16_t graphic = TRY(body.readU16BE());
    const auto increment = static_cast<std::int8_t>(TRY(body.readU8()));
    const std::uint8_t layer = TRY(body.readU8());
    const std::uint32_t wearer = TRY(body.readU32BE());
    const std::uint16_t hue = TRY(body.readU16BE());
    // A layer at or past kMobileLayers has no slot on a mobile. The test stands here because
    // PlaceWornItem does not make it.
    if (layer >= kMobileLayers) {
        QZReport::warning("HandleWornItemPacket: item 0x%08X on layer %u skipped.\n",
                          static_cast<unsigned>(serial), layer);
        return {};
    }
    CMobile* mobile = FindMobile(wearer);
    if (mobile == nullptr) return {};
    if (mobile->IsPlayer()) {
        // PlaceWornItem leaves the graphic of a known item alone, so for things the player wears
        // the new graphic and increment are set here first. An unknown item gets them when it is
        // made.
        if (CObj* existing = CObjectManager::FindObj(serial); existing != nullptr && !existing->IsMobile()) {
            existing->SetGraphic(graphic & 0x3FFF);
            existing->m_increment = increment;
        }
    }
    PlaceWornItem(*mobile, serial, graphic, increment, layer, hue);
    return {};
}

velmor::Status HandleCorpseEquipmentPacket(PacketContext&, velmor::ByteReader body) {
    const std::uint32_t serial = TRY(body.readU32BE());
    struct Entry {
        std::uint8_t layer;
        std::uint32_t item;
    };
    // Entries are gathered first and written to the corpse after the list has ended, so a packet
    // cut short changes nothing.
    std::vector<Entry> entries;
    // Ends at layer 0, or after kMaxCorpseEntries entries without one; skipped entries count
    // towards that limit too.
    for (std::size_t i = 0; i < kMaxCorpseEntries; ++i) {
        if (body.atEnd()) return velmor::MakeError("corpse equipment without its 0");
        const std::uint8_t layer = TRY(body.readU8());
        if (layer == 0) break;
        const std::uint32_t item = TRY(body.readU32BE());
        if (layer >= kCorpseLayers) {
            QZReport::warning("HandleCorpseEquipmentPacket: item 0x%08X on layer %u skipped.\n",
                              static_cast<unsigned>(item), layer);
            continue;
        }
        entries.push_back({layer, item});
    }
    CObj* object = CObjectManager::FindObj(serial);
    if (object == nullptr || !object->IsCorpse()) return {};
    auto* corpse = static_cast<CCorpse*>(object);
    // The tests above leave layers from 1 to kCorpseLayers - 1, which keeps the index in range. If
    // a layer comes twice, the later item stays.
    for (const Entry& entry : entries) corpse->m_equipment[entry.layer] = entry.item;
    return {};
}

velmor::Status HandleDeleteObjectPacket(PacketContext&, velmor::ByteReader body) {
    const std::uint32_t serial = TRY(body.readU32BE());
    CObj* object = CObjectManager::FindObj(serial);
    if (object == nullptr || IsPlayerSerial(serial)) return {};
    CMobile* mobile = AsMobile(object);
    if (mobile != nullptr && WorldSide().IsPendingCorpseLink(serial)) return {};
    // The object in the player's layer 0 is compared before the release below, while the pointer
    // still names a live object.
    if (const CPlayerMobile* player = ThePlayer(); player != nullptr && player->m_layers[0] == object)
        GameWindows().ClearHoldingFlag();
    // A vendor that goes takes its shop and bill with it.
    if (mobile != nullptr)
        while (CShopGump* shop = CShopGump::Find(serial)) DeleteGump(shop);
    if (GameWindows().LastTargetSerial() == serial) {
        GameWindows().CloseTargetGump(TargetBar::LastTarget);
        GameWindows().CloseTargetGump(TargetBar::Combatant);
        GameWindows().CloseTargetGump(TargetBar::Third);
    }
    // For an object outside the party this is the end. Its barks are saved before the release,
    // after which the object may no longer be touched.
    if (!Party().IsMember(serial)) {
        CObjectManager::SaveBarks(object);
        object->Release();
        return {};
    }
    // A party member stays known, out of the world, for its bar and the party list.
    object->RemoveFromWorld();
    if (CItem* item = AsItem(object)) item->m_inWorld = 0;
    if (mobile != nullptr) {
        // Layers 0 to 24 are walked, and a pointer is cleared once its item is released, so the
        // mobile that stays behind does not point to things that are gone.
        for (std::size_t layer = 0; layer < kReleasedLayers; ++layer) {
            CObj* worn = mobile->m_layers[layer];
            if (worn == nullptr) continue;
            worn->Release();
            mobile->m_layers[layer] = nullptr;
        }
    }
    return {};
}

velmor::Status HandleMoveRejectPacket(PacketContext&, velmor::ByteReader body) {
    const std::uint8_t sequence = TRY(body.readU8());
    const std::uint16_t x = TRY(body.readU16BE());
    const std::uint16_t y = TRY(body.readU16BE());
    const std::uint8_t direction = TRY(body.readU8());
    const std::int8_t z = TRY(body.readI8());
    // Walking goes back to the place the server gives, along with the number of the rejected step.
    // This happens even without a player; the direction needs one.
    Walking().ResetPlayerPosition(sequence, x, y, z);
    if (CPlayerMobile* player = ThePlayer()) player->m_direction = direction & 7;
    return {};
}

velmor::Status HandleMoveAckPacket(PacketContext&, velmor::ByteReader body) {
    const std::uint8_t sequence = TRY(body.readU8());
    const std::uint8_t notoriety = TRY(body.readU8());
    if (CPlayerMobile* player = ThePlayer()) player->SetNotoriety(notoriety);
    Walking().ConfirmWalkStep(sequence);
    return {};
}

velmor::Status HandleMovePlayerPacket(PacketContext&, velmor::ByteReader body) {
    Walking().ServerWalkStep(TRY(body.readU8()));
    return {};
}

velmor::Status HandleMobileAttributesPacket(PacketContext&, velmor::ByteReader body) {
    const std::uint32_t serial = TRY(body.readU32BE());
    MobileAttributes a;
    a.maxHits = TRY(body.readU16BE());
    a.hits = TRY(body.readU16BE());
    a.maxMana = TRY(body.readU16BE());
    a.mana = TRY(body.readU16BE());
    a.maxStamina = TRY(body.readU16BE());
    a.stamina = TRY(body.readU16BE());
    a.hitsGiven = a.manaGiven = a.staminaGiven = a.compare = true;
    ApplyAttributes(serial, a);
    return {};
}

velmor::Status HandleHitsPacket(PacketContext&, velmor::ByteReader body) {
    return HandlePool(body, Pool::Hits);
}
velmor::Status HandleManaPacket(PacketContext&, velmor::ByteReader body) {
    return HandlePool(body, Pool::Mana);
}
velmor::Status HandleStaminaPacket(PacketContext&, velmor::ByteReader body) {
    return HandlePool(body, Pool::Stamina);
}

velmor::Status HandleAutoFollowTargetPacket(PacketContext&, velmor::ByteReader body) {
    // The first five bytes are not used. The serial after them is kept in the handler state as
    // well as made the fight target.
    TRY(body.skip(5));
    ObjectHandlerData().autoFollowTarget = TRY(body.readU32BE());
    SetFightTarget(ObjectHandlerData().autoFollowTarget);
    return {};
}

velmor::Status HandleCombatantPacket(PacketContext&, velmor::ByteReader body) {
    const std::uint32_t serial = TRY(body.readU32BE());
    ObjectHandlerState& state = ObjectHandlerData();
    // The old combatant is looked up and redrawn before the new serial is stored, since its own
    // serial is lost afterwards.
    if (CObj* old = state.combatant != 0 ? CObjectManager::FindObj(state.combatant) : nullptr)
        DirtyDrawItem(old);
    state.combatant = serial;
    // Serial 0 leaves no combatant. An unknown serial is still stored, but neither case opens a
    // gump.
    CObj* fresh = serial != 0 ? CObjectManager::FindObj(serial) : nullptr;
    if (fresh == nullptr) return {};
    DirtyDrawItem(fresh);
    GameWindows().OpenCombatantGump(serial);
    return {};
}

velmor::Status HandleDisplayDeathPacket(PacketContext&, velmor::ByteReader body) {
    const std::uint32_t serial = TRY(body.readU32BE());
    const std::uint32_t corpse = TRY(body.readU32BE());
    const std::uint32_t flag = TRY(body.readU32BE());
    if (CMobile* mobile = FindMobile(serial)) WorldSide().PlayDeathAnim(*mobile, corpse, flag);
    return {};
}

velmor::Status HandleMarkObjectPacket(PacketContext& context, velmor::ByteReader body) {
    const std::uint32_t serial = TRY(body.readU32BE());
    const std::uint8_t flag = TRY(body.readU8());
    std::set<std::uint32_t>& marked = context.record.markedSerials;
    // This serial stands for the whole set, and the flag is not used. The redraw comes before the
    // clearing because the set is what tells which objects to redraw; serials without an object
    // are forgotten too.
    if (serial == kAllMarked) {
        for (std::uint32_t each : marked)
            if (CObj* object = CObjectManager::FindObj(each)) DirtyDrawItem(object);
        marked.clear();
        return {};
    }
    CObj* object = CObjectManager::FindObj(serial);
    // A serial without an object is neither marked nor unmarked. Marking twice changes nothing, as
    // the set holds a serial once.
    if (object == nullptr) return {};
    if (flag != 0)
        marked.insert(serial);
    else
        marked.erase(serial);
    DirtyDrawItem(object);
    return {};
}
