// CObjectManager: tile data, object records, the world step, look-ups, pick-up and use,
// saved barks and the world reset.
#include "shared/base/world/CObjectManager.h"

#include "shared/base/world/MobileActions.h"
#include "shared/base/world/Sequence.h"

#include <algorithm>
#include <cstdlib>

#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/resources/LanguageManager.h"
#include "shared/base/world/CMultiCompList.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/ObjLink.h"
#include "shared/base/world/ObjectService.h"
#include "shared/base/world/TileData.h"
#include "shared/base/world/animedit.h"
#include "shared/base/world/obj_mem.h"

namespace {

constexpr const char* kTileDataFile = "tiledata.mul";

// A copy of values and not a pointer, since GetObject releases the item as soon as it is lifted.
DraggedItem g_dragged;
GumpRef g_dragGump = 0;
// Raised by GetObject when it sends the lift; afterwards SetPickUpPending decides.
bool g_pickUpPending = false;
std::uint32_t g_lastObjectSerial = 0;
std::uint16_t g_lastObjectGraphic = 0;
// Barks keyed by serial, waiting for an object with that serial to be made again. ExpireSavedBarks
// drops those that wait too long.
std::vector<SavedBark> g_savedBarks;
bool g_zeroTicksReported = false;

bool HasComponents(const CItem& item) {
    return item.m_multiComponents != nullptr && !item.m_multiComponents->Empty();
}

// The image of a coordinate nearest the centre across the wrap seam.
std::int32_t NearestImage(std::int32_t value, std::int32_t centre, std::int32_t wrap) {
    // With a wrap of 1000, a centre at 5 sees 995 as -5, and a centre at 990 sees 3 as 1003. The
    // differences from the centre are then small numbers that range tests can use.
    if (centre < 18 && value > wrap - 18) return value - wrap;
    if (centre >= wrap - 18 && value <= 18) return value + wrap;
    return value;
}

void Refile(CDrawItem& item) {
    // An item in no cell stays out: this renews a place in the list and does not create one. Sort
    // key, bounds and screen area are taken anew from the item's present state.
    if (!item.m_linked) return;
    item.RemoveFromDrawList();
    item.AddToDrawList();
}

// The player's and other mobiles' bodies whose at-rest picture moves each tick.
bool AnimatedAtRest(const CMobile& mobile) {
    const std::int32_t body = mobile.m_graphic;
    if (body == 13 || body == 15 || body == 16 || body == 574) return true;
    // From body 400 on, only something held in layer 2 with the light-source flag makes the
    // resting picture move.
    if (body < 400) return false;
    const CObj* held = mobile.m_layers[2];
    return held != nullptr && (held->GetTileFlags() & StaticFlag::LightSource);
}

void StepOffsets(CMobile& mobile) {
    // Cleared first, so a mobile with no ticks left stands exactly on its cell.
    mobile.m_stepOffsetX = mobile.m_stepOffsetY = 0;
    const std::int32_t d = mobile.m_stepTicksLeft;
    if (d <= 0) return;
    std::int32_t t = mobile.GetStepTicks();
    // This number is a divisor below, so 0 has to be replaced. The message box appears once, not
    // on every tick.
    if (t == 0) {
        if (!g_zeroTicksReported) {
            g_zeroTicksReported = true;
            plat::messageBox("CObjectManager::UpdateMovement: the body has 0 ticks per step; 1 is used.",
                             "Note!", plat::BoxButtons::Ok, plat::BoxIcon::Warning);
        }
        t = 1;
    }
    // The share of the step still to go, in pixels. With 3 of 4 ticks left, half is 66 / 4 = 16
    // and full is 132 / 4 = 33. Even directions shift both screen axes by half a cell picture, odd
    // ones a single axis by a whole one.
    const std::int32_t half = 22 * d / t, full = 44 * d / t;
    switch (mobile.m_direction & 7) {
        case 0:
            mobile.m_stepOffsetX = half, mobile.m_stepOffsetY = -half;
            break;
        case 1:
            mobile.m_stepOffsetX = full;
            break;
        case 2:
            mobile.m_stepOffsetX = half, mobile.m_stepOffsetY = half;
            break;
        case 3:
            mobile.m_stepOffsetY = full;
            break;
        case 4:
            mobile.m_stepOffsetX = -half, mobile.m_stepOffsetY = half;
            break;
        case 5:
            mobile.m_stepOffsetX = -full;
            break;
        case 6:
            mobile.m_stepOffsetX = -half, mobile.m_stepOffsetY = -half;
            break;
        default:
            mobile.m_stepOffsetY = -full;
            break;
    }
}

// One world step of a mobile other than the player; false when the mobile went.
bool StepMobile(CMobile& mobile, std::uint32_t now) {
    WorldServices& side = WorldSide();
    // The first flag remembers that the mobile was taken out of the draw list and must be filed
    // again at the end; the second that a tick of a step was used up.
    bool left = false, stepped = false;
    if (mobile.m_stepTicksLeft > 0 || mobile.m_queuedSteps > 0) {
        mobile.m_lastMovement = now;
        // A moving mobile leaves its cell before its position changes, because the base removal
        // finds the cell from the position. Its carried lights are dirtied here at the old place
        // and again below at the new one.
        if (mobile.m_linked) {
            side.DirtyCarriedLights(mobile);
            mobile.RemoveFromDrawList();
            left = true;
        }
        // A true answer means the mobile is gone, so nothing of it may be touched from here on.
        // The caller goes on with a neighbour it looked up beforehand.
        if (mobile.m_action.playing && side.StopAction(mobile)) return false;
        ++mobile.m_frameCounter;
    } else if (mobile.m_atRest) {
        if (!mobile.m_warMode && !mobile.m_action.playing) side.PlayIdleAction(mobile);
        if (AnimatedAtRest(mobile)) {
            ++mobile.m_frameCounter;
            Refile(mobile);
        }
    } else if (now - mobile.m_lastMovement > 2000 || mobile.m_graphic == 80 || mobile.m_graphic == 81) {
        // Reached after more than two seconds without movement, or at once for graphics 80 and 81.
        // The subtraction is unsigned, so it stays right when the millisecond counter wraps. The
        // item is filed again to show the resting picture.
        mobile.m_atRest = 1;
        mobile.m_frameCounter = 3;
        Refile(mobile);
    }

    // The tick is used up before the queue is looked at, so the end of one step and the start of
    // the next fall into the same call and the walk does not pause.
    if (mobile.m_stepTicksLeft > 0) {
        --mobile.m_stepTicksLeft;
        stepped = true;
    }
    if (mobile.m_stepTicksLeft == 0 && mobile.m_queuedSteps > 0) {
        // The step is copied out before the others move down one place and overwrite it. The freed
        // last slot is emptied.
        const QueuedStep step = mobile.m_steps[0];
        std::copy(mobile.m_steps.begin() + 1, mobile.m_steps.end(), mobile.m_steps.begin());
        mobile.m_steps.back() = {};
        --mobile.m_queuedSteps;
        mobile.m_direction = step.direction & 0x7F;
        // Positive when going down: from 30 to 5 is 25, more than 21, and counts as a fall.
        // Climbing gives a negative number and never does. The fall height keeps its old value
        // when there is no fall.
        const std::int32_t drop = mobile.m_z - step.z;
        mobile.m_falling = drop > 21 ? 1 : 0;
        if (mobile.m_falling) mobile.m_fallHeight = drop;
        mobile.m_running = (step.direction & 0x80) ? 1 : 0;
        mobile.m_stepStartX = mobile.m_x;
        mobile.m_stepStartY = mobile.m_y;
        mobile.m_stepStartZ = mobile.m_z;
        // Only a move to one of the eight adjoining cells is spread over ticks. A turn on the spot
        // or a longer jump leaves the count at 0 and takes effect at once.
        const bool neighbour = std::abs(step.x - mobile.m_x) <= 1 && std::abs(step.y - mobile.m_y) <= 1 &&
                               (step.x != mobile.m_x || step.y != mobile.m_y);
        mobile.SetGraphic(step.graphic);
        mobile.m_x = step.x;
        mobile.m_y = step.y;
        mobile.m_z = step.z;
        SetStatusFlags(&mobile, step.statusFlags);
        // The ticks are asked for after the graphic and the running flag have been updated. A step
        // of 4 ticks leaves 3, and the lower limit of 1 keeps a result of 0 from becoming -1.
        if (neighbour) mobile.m_stepTicksLeft = std::max(mobile.GetStepTicks(), 1) - 1;
    }
    // Run on every call, also when nothing moved, so that the offsets return to 0 at the end of a
    // step.
    StepOffsets(mobile);
    if (left) {
        // The altitude for this point of the step is worked out before the mobile is filed, so the
        // draw list receives the new one.
        mobile.CalcStepZ();
        mobile.AddToDrawList();
        if (stepped) side.DirtyCarriedLights(mobile);
    }
    if (stepped && !mobile.m_barks.empty()) side.PlaceBarksOver(mobile);
    return true;
}

void StepPlayer(CPlayerMobile& player) {
    // A player who is moving or out of the world is left alone here; only the resting state is
    // handled.
    if (!player.IsPlaced() || !player.m_atRest) return;
    if (AnimatedAtRest(player)) {
        ++player.m_frameCounter;
        Refile(player);
    }
    // At peace the player may start an idle action when none is playing; in war mode the body is
    // turned by FaceFollowTarget instead.
    if (!player.m_warMode) {
        if (!player.m_action.playing) WorldSide().PlayIdleAction(player);
    } else {
        WorldSide().FaceFollowTarget(player);
    }
}

// Releases every object there is, the player too.
void ReleaseEverything() {
    // This goes first because it marks the multis so that their components are released once. The
    // three loops then empty what is left, the player included.
    CObjectManager::ReleaseAll();
    ObjectWorldLists& lists = WorldLists();
    // Release is expected to take the object out of the list. If it is still at the front it is
    // unlinked by hand, as the loop would otherwise meet the same object each time. The guard puts
    // an upper limit on the loop.
    for (std::int32_t guard = 0; lists.objects.Front() != nullptr && guard < 1'000'000; ++guard) {
        CItem* first = lists.objects.Front();
        first->Release();
        if (lists.objects.Front() == first) lists.objects.Remove(first);
    }
    for (std::int32_t guard = 0; lists.multiComponents.Front() != nullptr && guard < 1'000'000; ++guard) {
        CObj* first = lists.multiComponents.Front();
        first->Release();
        if (lists.multiComponents.Front() == first) lists.multiComponents.Remove(first);
    }
    for (std::int32_t guard = 0; lists.placed.Front() != nullptr && guard < 1'000'000; ++guard) {
        CObj* first = lists.placed.Front();
        first->Release();
        if (lists.placed.Front() == first) lists.placed.Remove(first);
    }
    // Nothing of a gone world may be stepped, linked or replayed.
    ClearActionList();
    ClearCorpseLinks();
    ClearSequences();
}

class ObjectManagerServiceImpl final : public ObjectService {
public:
    void ExpireSavedBarks() override { CObjectManager::ExpireSavedBarks(); }
    void UpdateMovement() override { CObjectManager::UpdateMovement(); }
    std::optional<bool> PlayerWarFlag() override {
        // An empty answer means there is no player, which callers can tell apart from a player at
        // peace.
        if (ThePlayer() == nullptr) return std::nullopt;
        return ThePlayer()->m_warMode != 0;
    }
    void ApplyPlayerWarFlag(bool war) override {
        CPlayerMobile* player = ThePlayer();
        if (player == nullptr) return;
        // A ghost stays at peace whatever is asked. The body is filed again because its picture
        // can depend on the mode.
        player->m_warMode = war && !player->IsGhost() ? 1 : 0;
        Refile(*player);
    }
    bool PlayerIsGhost() override { return ThePlayer() != nullptr && ThePlayer()->IsGhost(); }
    void FreeObjLinkList() override { ::FreeObjLinkList(); }
    bool ObjectExists(std::uint32_t serial) override { return CObjectManager::FindObj(serial) != nullptr; }
    bool SetPlayerWalkKey(std::size_t slot, std::uint32_t key) override {
        if (ThePlayer() == nullptr) return false;
        ThePlayer()->SetWalkKey(key, slot);
        return true;
    }
    bool AddPlayerWalkKey(std::uint32_t key) override {
        if (ThePlayer() == nullptr) return false;
        ThePlayer()->AddWalkKey(key);
        return true;
    }
};

}  // namespace

ObjectService& ObjectManagerService() {
    static ObjectManagerServiceImpl service;
    return service;
}

bool IsContainerTile(std::int32_t tile) {
    return (StaticTileFlags(tile) & StaticFlag::Container) != 0;
}
bool IsMapTile(std::int32_t tile) {
    return (StaticTileFlags(tile) & StaticFlag::MapItem) != 0;
}
bool CanDropAt(std::int32_t, std::int32_t) {
    return true;
}

// ---- start-up, shut-down and tile data ------------------------------------------------------

void CObjectManager::startup() {
    QZReport::message("CObjectManager::startup: begin.\n");
    // The objects have to go while the old lists still exist, since releasing them unlinks them.
    // Only then are the lists replaced by empty ones.
    ReleaseEverything();
    ObjectWorldLists& lists = WorldLists();
    lists = ObjectWorldLists{};
    g_dragGump = 0;
    SetThePlayer(nullptr);
    LoadTileData();
    g_pickUpPending = false;
    // Adding the negative of the present count brings it to 0.
    AdjustLiveMobileCount(-LiveMobileCount());
    DrawHooks().forEachFoliage = [](const std::function<void(CDrawItem&)>& visit) {
        for (CObj* o = WorldLists().foliage.Front(); o != nullptr;) {
            // The next link is read before the visit, so the visitor may take the object out of
            // the foliage list.
            CObj* next = o->m_foliageLinks.next;
            visit(*o);
            o = next;
        }
    };
    DrawHooks().hiddenFoliage = [](const CDrawItem& item) {
        // The draw list passes in any kind of item; the cast is valid only after IsObject has said
        // yes.
        return item.IsObject() && static_cast<const CObj&>(item).m_hiddenFoliage != 0;
    };
}

void CObjectManager::shutdown() {
    ReleaseEverything();
    WorldLists() = ObjectWorldLists{};
    SetThePlayer(nullptr);
    AdjustLiveMobileCount(-LiveMobileCount());
    // An empty input leaves all tile records zero.
    ReadTileData({}, TileData());
    g_savedBarks.clear();
    g_dragged = {};
    g_dragGump = 0;
    g_pickUpPending = false;
    g_lastObjectSerial = 0;
    g_lastObjectGraphic = 0;
    g_zeroTicksReported = false;
    // The hooks go as well, so the draw list no longer calls into a world that has been taken
    // down.
    DrawHooks().forEachFoliage = nullptr;
    DrawHooks().hiddenFoliage = nullptr;
}

void CObjectManager::LoadTileData() {
    // Every record is zero before reading, so a missing or short file leaves empty records.
    ReadTileData({}, TileData());
    const FileStream file = FileManager::open(kTileDataFile, "rb");
    if (!file) {
        QZReport::error("CObjectManager::SetItemTileData: cannot open '%s'.\n", kTileDataFile);
        return;
    }
    // A negative size counts as an empty file, and anything beyond the full length of the tile
    // data is left unread.
    const std::int64_t size =
        std::clamp<std::int64_t>(FileManager::getOpenFileSize(file), 0, kTileDataFileSize);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    const std::size_t got = bytes.empty() ? 0 : FileManager::read(bytes.data(), 1, bytes.size(), file);
    FileManager::close(file);
    // After a short read the buffer is cut to what arrived, so the untouched rest is not decoded
    // as records.
    bytes.resize(got);
    const std::int32_t records = ReadTileData(bytes, TileData());
    // The total is twice kTileCount because land and statics have that many records each.
    if (records < 2 * kTileCount)
        QZReport::warning("CObjectManager::LoadTileData: '%s' holds %d of %d records; the rest are empty.\n",
                          kTileDataFile, records, 2 * kTileCount);
}

namespace {

// Opens the file for an edit and writes the group's bytes at `offset`; false when it cannot.
bool WriteTileDataGroup(const char* function, std::int64_t offset, std::span<const std::uint8_t> group) {
    // This mode opens an existing file without emptying it, so the other groups stay as they are.
    const FileStream file = FileManager::open(kTileDataFile, "r+b");
    if (!file) {
        QZReport::error("CObjectManager::%s: cannot open '%s'.\n", function, kTileDataFile);
        return false;
    }
    bool ok = FileManager::seek(file, offset, SEEK_SET) == 0;
    if (ok) ok = FileManager::write(group.data(), 1, group.size(), file) == group.size();
    FileManager::close(file);
    if (!ok) QZReport::error("CObjectManager::%s: cannot write '%s'.\n", function, kTileDataFile);
    return true;
}

void RebuildLightAndAnimatedLists() {
    ObjectWorldLists& lists = WorldLists();
    // The list is drained one by one because each object also carries a mark of its membership,
    // which has to be cleared along with the link before JoinLightListIfSource decides anew.
    while (CObj* light = lists.lights.Front()) {
        lists.lights.Remove(light);
        light->m_inLightList = 0;
    }
    WorldSide().LightListChanged();
    lists.animated.Clear();
    // Only placed objects are looked at; those out of the world are in neither list after this.
    for (CObj* o = lists.placed.Front(); o != nullptr; o = o->m_placedLinks.next) {
        if (StaticTileFlags(o->m_graphic) & StaticFlag::Animated) lists.animated.PushFront(o);
        JoinLightListIfSource(*o);
    }
}

}  // namespace

bool CObjectManager::SetItemTileData(std::int32_t group, std::span<const std::uint8_t> data) {
    // Statics follow land in the numbering, so their first group is kLandGroups itself. Land
    // groups are handled by SetLandTileData.
    if (group < kLandGroups || group >= 2 * kLandGroups) {
        QZReport::warning("CObjectManager::SetItemTileData: group %d is not a group of statics; refused.\n",
                          group);
        return false;
    }
    if (data.size() < static_cast<std::size_t>(kStaticGroupSize)) {
        QZReport::warning(
            "CObjectManager::SetItemTileData: %zu bytes are too few for a group of statics; refused.\n",
            data.size());
        return false;
    }
    const auto groupBytes = data.first(kStaticGroupSize);
    // Static groups are counted from the start of their own part of the file, hence the
    // subtraction before the multiplication.
    const std::int64_t offset = kStaticPartOffset + std::int64_t{group - kLandGroups} * kStaticGroupSize;
    // The file comes before memory: when it cannot be opened, the loaded records and the objects
    // stay unchanged.
    if (!WriteTileDataGroup("SetItemTileData", offset, groupBytes)) return false;

    bool listBitsChanged = false;
    std::vector<std::int32_t> refile;
    for (std::int32_t i = 0; i < kRecordsPerGroup; ++i) {
        const std::int32_t tile = (group - kLandGroups) * kRecordsPerGroup + i;
        // Each group begins with 4 bytes that belong to no record, so record i starts at 4 + i *
        // kStaticRecordSize. A record that does not decode leaves the held one in place.
        const auto record =
            DecodeStaticTileData(groupBytes.subspan(4 + i * kStaticRecordSize, kStaticRecordSize));
        if (!record) continue;
        StaticTileData& held = TileData().statics[static_cast<std::size_t>(tile)];
        // The exclusive or leaves the bits that differ. Only a change in those that decide list
        // membership makes the lists worth rebuilding.
        if ((held.flags ^ record->flags) & StaticFlag::ListBits) listBitsChanged = true;
        // Flags and hue are compared with the old record before it is overwritten below; tiles
        // where both are equal cause no refiling.
        if (held.flags != record->flags || held.hue != record->hue) refile.push_back(tile);
        held = record.value();
    }
    // Refiled after storing, so the objects take their new flags and heights.
    for (std::int32_t tile : refile) RefileObjectsWithGraphic(tile);
    // Left to the end and done once for the group, as it walks every placed object.
    if (listBitsChanged) RebuildLightAndAnimatedLists();
    return true;
}

bool CObjectManager::SetLandTileData(std::int32_t group, std::span<const std::uint8_t> data) {
    if (group < 0 || group >= kLandGroups) {
        QZReport::warning("CObjectManager::SetLandTileData: group %d is not a group of land; refused.\n",
                          group);
        return false;
    }
    if (data.size() < static_cast<std::size_t>(kLandGroupSize)) {
        QZReport::warning(
            "CObjectManager::SetLandTileData: %zu bytes are too few for a group of land; refused.\n",
            data.size());
        return false;
    }
    const auto groupBytes = data.first(kLandGroupSize);
    if (!WriteTileDataGroup("SetLandTileData", std::int64_t{group} * kLandGroupSize, groupBytes))
        return false;
    for (std::int32_t i = 0; i < kRecordsPerGroup; ++i) {
        const std::int32_t tile = group * kRecordsPerGroup + i;
        const auto record = DecodeLandTileData(groupBytes.subspan(4 + i * kLandRecordSize, kLandRecordSize));
        if (!record) continue;
        LandTileData& held = TileData().land[static_cast<std::size_t>(tile)];
        // The comparison has to come before the old record is replaced. Other changes of a land
        // record dirty nothing.
        const bool textureChanged = held.texture != record->texture;
        held = record.value();
        if (textureChanged) DirtyLandTilesWithGraphic(tile);
    }
    return true;
}

// ---- records --------------------------------------------------------------------------------

void CObjectManager::HandleMove(const ObjectMoveRecord& in) {
    // A working copy, since the position and the graphic are rewritten below.
    ObjectMoveRecord r = in;
    // 1. Near the wrap seam the record's position is taken in the image nearest the centre.
    const DrawWorld& world = World();
    // Outside the wrapping part of the map there is no seam, and the coordinates are taken as they
    // come.
    if (world.centerX < world.wrapWidth) {
        r.x = static_cast<std::int16_t>(NearestImage(r.x, world.centerX, world.wrapWidth));
        r.y = static_cast<std::int16_t>(NearestImage(r.y, world.centerY, world.wrapHeight));
    }
    // 2. A multi.
    std::int32_t multi = -1;
    if (r.graphic > 0x3FFF) {
        // A graphic of 0x4064 means multi 0x64, which is 100; the item itself is then made with
        // graphic 1. A value of -1 marks an ordinary object.
        multi = r.graphic - 0x4000;
        r.graphic = 1;
    }
    // 3.-6. Found, or made.
    CObj* object = FindObj(r.serial);
    bool isNew = false;
    if (object != nullptr) {
        if (!IsValidDrawItem(object, __FILE__, __LINE__))
            QZReport::error(
                "CObjectManager::HandleMove: either pointer 'pObj' is not valid, or the data it points to is "
                "not "
                "valid. the program may crash!\n");
        CItem* item = AsItem(object);
        // An ordinary item leaves the world before its fields change and is placed again in step
        // 8. Mobiles stay because they move by queued steps, and a multi with components stays
        // because its update handles them together.
        if (!object->IsMobile() && !(item != nullptr && HasComponents(*item))) object->RemoveFromWorld();
    } else if (r.serial & kItemSerialBit) {
        // The new item gets its look here but no place yet; that follows in step 8, as for an item
        // that was found.
        CItem* item = NewItemOfClass(r.serial, r.graphic, r.increment);
        item->m_direction = r.direction;
        item->m_hue = ValidateHue(r.hue);
        item->UpdateDrawHue();
        item->m_amount = r.amount;
        item->m_statusFlags = r.statusFlags;
        object = item;
        isNew = true;
    } else {
        // A new mobile is placed at once, unlike an item, because step 7 would only queue a step
        // towards the position. Bit 0x80 of the direction means running, the lower seven bits are
        // the direction itself.
        auto* mobile = new CMobile(r.serial, r.graphic, r.increment);
        mobile->m_stepOffsetX = mobile->m_stepOffsetY = 0;
        mobile->m_running = (r.direction & 0x80) ? 1 : 0;
        mobile->m_direction = r.direction & 0x7F;
        mobile->m_hue = ValidateHue(r.hue);
        mobile->UpdateDrawHue();
        mobile->m_drawnZ = r.z;
        mobile->PlaceAt(r.x, r.y, r.z);
        SetStatusFlags(mobile, r.statusFlags);
        mobile->m_atRest = 0;
        object = mobile;
        isNew = true;
    }

    if (CMobile* mobile = AsMobile(object)) {
        // 7. Mobiles queue their steps.
        mobile->m_lastMovement = plat::tickMs();
        // With four steps waiting the mobile is too far behind to walk them, so it jumps to the
        // record's place and the queue is dropped. It is unlinked before the coordinates change,
        // as the removal depends on them.
        if (mobile->m_queuedSteps >= 4) {
            if (mobile->m_linked) mobile->RemoveFromDrawList();
            mobile->m_x = r.x;
            mobile->m_y = r.y;
            mobile->m_z = r.z;
            // One tick is left over, so the next world step treats the mobile as moving, counts
            // down to 0 and files it again.
            mobile->m_stepTicksLeft = 1;
            mobile->m_direction = r.direction & 0x7F;
            mobile->m_hue = ValidateHue(r.hue);
            mobile->SetGraphic(r.graphic);
            mobile->UpdateDrawHue();
            mobile->m_queuedSteps = 0;
            SetStatusFlags(mobile, r.statusFlags);
            mobile->m_atRest = 0;
            if (mobile->IsPlaced()) mobile->AddToDrawList();
        } else {
            // A mobile at rest is woken and filed again at once, as its resting picture may differ
            // from the standing one.
            if (mobile->m_atRest) {
                mobile->m_atRest = 0;
                Refile(*mobile);
            }
            // The record is compared with where the mobile will be after its queue, not with where
            // it is now. Otherwise a record that repeats the last queued step would add the same
            // step again.
            std::int32_t x = mobile->m_x, y = mobile->m_y, z = mobile->m_z, graphic = mobile->m_graphic;
            std::int32_t direction = mobile->m_direction & 0x7F, running = mobile->m_running ? 1 : 0;
            std::int32_t flags = mobile->m_statusFlags;
            if (mobile->m_queuedSteps > 0) {
                const QueuedStep& last = mobile->m_steps[static_cast<std::size_t>(mobile->m_queuedSteps - 1)];
                x = last.x, y = last.y, z = last.z, graphic = last.graphic;
                direction = last.direction & 0x7F;
                running = (last.direction & 0x80) ? 1 : 0;
                flags = last.statusFlags;
            }
            const bool same = x == r.x && y == r.y && z == r.z && direction == (r.direction & 0x7F) &&
                              running == ((r.direction & 0x80) ? 1 : 0) && graphic == (r.graphic & 0x3FFF) &&
                              flags == r.statusFlags;
            if (!same) {
                // The index stays within the queue because this branch runs with at most three
                // steps waiting.
                mobile->m_steps[static_cast<std::size_t>(mobile->m_queuedSteps)] = {
                    r.x,         r.y,          r.z, static_cast<std::uint16_t>(r.graphic & 0x3FFF),
                    r.direction, r.statusFlags};
                ++mobile->m_queuedSteps;
            }
        }
        // A player who follows this mobile sets out again once it is more than 3 cells from the
        // centre. The target is the newest queued step, since the mobile is heading there; when no
        // path is found, the walking stops with a message.
        CPlayerMobile* player = ThePlayer();
        if (player != nullptr && player != mobile && player->m_following &&
            player->m_followedSerial == r.serial && !mobile->InRangeOfCenter(3)) {
            std::int32_t tx = mobile->m_x, ty = mobile->m_y, tz = mobile->m_z;
            if (mobile->m_queuedSteps > 0) {
                const QueuedStep& last = mobile->m_steps[static_cast<std::size_t>(mobile->m_queuedSteps - 1)];
                tx = last.x, ty = last.y, tz = last.z;
            }
            if (!WorldSide().WalkPathTo(tx, ty, tz)) {
                WorldSide().SystemMessage("Can't get there (follow)", 0, 3);
                WorldSide().StopPathWalking();
            }
        }
    } else if (CItem* item = AsItem(object)) {
        // 8. Items are placed, multis updated.
        item->m_increment = r.increment;
        item->m_direction = r.direction;
        item->m_amount = r.amount;
        item->m_statusFlags = r.statusFlags;
        item->m_hue = ValidateHue(r.hue);
        if (multi < 0) {
            item->SetGraphic(r.graphic);
            item->UpdateDrawHue();
            item->PlaceAt(r.x, r.y, r.z);
        } else {
            item->UpdateDrawHue();
            const auto& update = TheObjectHooks().updateMulti;
            // The installed hook has priority over the built-in update. When either reports
            // failure, the item is at least moved to its new place.
            const bool updated =
                update ? update(*item, r.x, r.y, r.z, multi) : CObj::UpdateMulti(*item, r.x, r.y, r.z, multi);
            if (!updated) item->MoveTo(r.x, r.y, r.z);
        }
    }
    // 9.-10.
    if (isNew) RestoreBarks(object);
    // This has to stay the last step, because the object may no longer exist after it. Components
    // of multis are spared; UpdateMovement places and removes them by their own range.
    if (!object->InUpdateRange() && !object->IsMultiComp()) object->Release();
}

void CObjectManager::HandleContainerAdd(const ContainerAddRecord& r) {
    CPlayerMobile* player = ThePlayer();
    CObj* found = FindObj(r.container);
    CContainerObj* container = AsContainer(found);
    // A record for an unknown object, or for one that is no container, is dropped without a
    // message.
    if (container == nullptr) return;
    CObj* existing = FindObj(r.serial);
    // The record could make the container release itself or one of its own parents.
    if (r.serial == r.container || (player != nullptr && r.serial == player->m_serial) ||
        (existing != nullptr && (container == existing || container->IsInside(existing)))) {
        QZReport::warning(
            "CObjectManager::HandleContainerAdd: item 0x%08X cannot go into container 0x%08X; the record is "
            "ignored.\n",
            static_cast<unsigned>(r.serial), static_cast<unsigned>(r.container));
        return;
    }
    // The old object goes before the new one is made, because two objects with one serial would
    // leave FindObj returning whichever comes first.
    if (existing != nullptr) existing->Release();
    CItem* item = NewItemOfClass(r.serial, r.graphic, r.increment);
    item->m_hue = ValidateHue(r.hue);
    item->UpdateDrawHue();
    item->m_amount = r.amount;
    item->AddToContainer(container, r.x, r.y, 0);
}

void CObjectManager::UpdateMovement() {
    ObjectWorldLists& lists = WorldLists();
    // 1. Multi components come and go with their own range.
    for (CObj* c = lists.multiComponents.Front(); c != nullptr;) {
        if (!IsValidDrawItem(c, __FILE__, __LINE__)) {
            QZReport::warning(
                "CObjectManager::UpdateMovement: either pointer 'pMyObj' is not valid, or the data it points "
                "to is "
                "not valid. breaking out of loop.\n");
            break;
        }
        // Read before the component is placed or removed, so the walk does not depend on what that
        // does to its links.
        CObj* next = c->m_multiCompLinks.next;
        // Components are never released here for being far away; they wait in this list and are
        // placed again at their stored position when the range reaches them.
        const bool inRange = c->InUpdateRange();
        if (inRange && !c->IsPlaced())
            c->PlaceAt(c->m_x, c->m_y, c->m_z);
        else if (!inRange && c->IsPlaced())
            c->RemoveFromWorld();
        c = next;
    }

    // 2. Every object in the world.
    const std::uint32_t now = plat::tickMs();
    for (CItem* o = lists.objects.Front(); o != nullptr;) {
        if (!IsValidDrawItem(o, __FILE__, __LINE__)) {
            QZReport::warning(
                "CObjectManager::UpdateMovement: either pointer 'pObj' is not valid, or the data it points "
                "to is "
                "not valid. releasing pObj.\n");
            // A damaged element is taken out of the list, not touched further.
            lists.objects.Remove(o);
            QZReport::warning("CObjectManager::UpdateMovement: released 'pObj'. breaking out of loop.\n");
            break;
        }
        // Releasing an object releases its contents and worn objects, which all have parents:
        // past them lies the next object that survives.
        CItem* nextWithoutParent = o->m_objectLinks.next;
        while (nextWithoutParent != nullptr && nextWithoutParent->m_parent != nullptr)
            nextWithoutParent = nextWithoutParent->m_objectLinks.next;
        // Objects marked as out of the world keep their place in the list but get no range test
        // and no step.
        if (!o->m_inWorld) {
            o = o->m_objectLinks.next;
            continue;
        }
        // Only objects without a parent are measured; contents and worn objects stay or go with
        // the one that holds them.
        if (o->m_parent == nullptr && !o->InUpdateRange()) {
            CMobile* mobile = AsMobile(o);
            // A party member out of range is kept as a record, so its serial can still be found.
            // With m_inWorld at 0 the walk passes over it from then on.
            if (mobile != nullptr && WorldSide().IsPartyMember(mobile->m_serial)) {
                mobile->RemoveFromWorld();
                mobile->m_inWorld = 0;
                o = o->m_objectLinks.next;
            } else {
                o->Release();
                o = nextWithoutParent;
            }
            continue;
        }
        if (o->IsPlayer()) {
            StepPlayer(*static_cast<CPlayerMobile*>(o));
        } else if (CMobile* mobile = AsMobile(o)) {
            // A false answer means the mobile no longer exists, so its link must not be read and
            // the neighbour found beforehand is used.
            if (!StepMobile(*mobile, now)) {
                o = nextWithoutParent;
                continue;
            }
        }
        o = o->m_objectLinks.next;
    }

    // 3.
    animCrap::Update();
}

// ---- look-ups, pick-up and use ----------------------------------------------------------------

CItem* CObjectManager::NewItemOfClass(std::uint32_t serial, std::uint16_t graphic, std::int8_t increment) {
    // The order decides where several tests would match: a corpse stays a corpse whatever flags
    // its tile has, and a map tile that also counts as a container becomes a map.
    if (graphic == kCorpseGraphic) return new CCorpse(serial, graphic);
    if (IsMapTile(graphic)) return new CMapObj(serial, graphic, increment, true);
    if (IsContainerTile(graphic)) return new CContainerObj(serial, graphic, increment, true);
    return NewItemObj(serial, graphic, increment);
}

CObj* CObjectManager::FindObj(std::uint32_t serial) {
    CPlayerMobile* player = ThePlayer();
    // The player is tried first and found without a walk. Any other look-up costs a pass over the
    // object list, and an unknown serial costs the whole of it.
    if (player != nullptr && player->m_serial == serial) return player;
    for (CItem* o = WorldLists().objects.Front(); o != nullptr; o = o->m_objectLinks.next)
        if (o->m_serial == serial) return o;
    return nullptr;
}

CObj* CObjectManager::GetObjAtScreenLoc(std::int32_t x, std::int32_t y) {
    CDrawItem* item = GetDrawItemAtScreenLoc(x, y, true);
    if (item == nullptr) return nullptr;
    if (!IsValidDrawItem(item, __FILE__, __LINE__)) {
        QZReport::warning(
            "CObjectManager::GetObjAtScreenLoc: either pointer 'pItem' is not valid, or the data it points "
            "to is "
            "not valid. setting 'pItem = 0'.\n");
        return nullptr;
    }
    return AsObject(item);
}

void CObjectManager::UseObj(CObj* object) {
    // Objects with serial 0 exist only on this side and cannot be asked for, so they are not
    // remembered as last used either.
    if (object == nullptr || object->Serial() == 0) return;
    g_lastObjectSerial = object->Serial();
    g_lastObjectGraphic = object->m_graphic;
    WorldServices& side = WorldSide();
    // A map that already has its window open is just brought forward and no request is sent.
    // Otherwise it goes on like any other object.
    if (object->IsMapItem()) {
        if (const GumpRef gump = side.FindGumpForObject(*object)) {
            side.BringToFront(gump);
            return;
        }
    }
    // Three groups of graphics send the same command with a different last argument, 2, 1 or 0.
    // Everything else is a plain double click.
    switch (object->m_graphic) {
        case 899:
        case 3831:
        case 3832:
            side.SendTargetedCommand("scroll", object->Serial(), 2);
            return;
        case 3827:
        case 3828:
            side.SendTargetedCommand("scroll", object->Serial(), 1);
            return;
        case 3829:
        case 3830:
        case 3833:
            side.SendTargetedCommand("scroll", object->Serial(), 0);
            return;
        default:
            side.SendDoubleClick(object->Serial());
            return;
    }
}

void CObjectManager::ShowStaticName(CObj* object) {
    // Only objects without a serial are named here, and only while no bark is showing, so repeated
    // clicks do not pile up names.
    if (object == nullptr || object->Serial() != 0 || !object->m_barks.empty()) return;
    const std::u16string name = object->GetLocalizedName();
    const char* code = LanguageManager::getUserLanguageCodeString();
    // A missing language code is passed on as an empty string and never as null.
    const GumpRef gump = WorldSide().OpenUnicodeBark(object, name, kGreyHue, 3, code != nullptr ? code : "");
    object->m_barks.push_front({gump, false, {}});
}

namespace {

// What a lift of `amount` of the item records: its look, its place, and where it came from.
DraggedItem DragRecordOf(CItem& item, std::uint16_t amount) {
    DraggedItem d;
    d.x = item.m_x;
    d.y = item.m_y;
    d.z = item.m_z;
    d.graphic = item.m_graphic;
    d.displayGraphic = item.m_displayGraphic;
    d.increment = item.m_increment;
    d.serial = item.m_serial;
    d.hue = item.m_hue;
    d.drawHue = item.m_drawHue;
    d.amount = amount;
    d.statusFlags = item.m_statusFlags;
    d.tileFlags = item.GetTileFlags();
    // A worn item records its wearer and layer, one in a container the container's serial, and one
    // on the ground neither. The layer is found by looking for the item in the wearer's slots.
    if (CMobile* wearer = AsMobile(item.m_parent); wearer != nullptr && item.IsWorn()) {
        d.wearerSerial = wearer->m_serial;
        for (std::int32_t layer = 1; layer < kLayerCount; ++layer)
            if (wearer->m_layers[static_cast<std::size_t>(layer)] == &item) d.layer = layer;
    } else if (item.m_parent != nullptr) {
        d.containerSerial = item.m_parent->Serial();
    }
    return d;
}

}  // namespace

void CObjectManager::HoldAsDragged(CObj& object) {
    // The whole amount is recorded. Unlike GetObject, this neither releases the object nor sends a
    // lift.
    if (CItem* item = AsItem(&object)) g_dragged = DragRecordOf(*item, item->m_amount);
}

void CObjectManager::GetObject(CObj* object, std::uint16_t amount) {
    CItem* item = AsItem(object);
    if (item == nullptr || !object->IsInReach()) return;
    WorldServices& side = WorldSide();
    const bool stackable = (object->GetTileFlags() & StaticFlag::Stackable) != 0;
    // Lifted at once when an amount is given or there is nothing to divide. With amount 0, a
    // stackable pile of 50 goes on to ask how many; called again with 20, it is lifted here and
    // the record says 20.
    if (amount != 0 || object->m_amount < 2 || !stackable) {
        // Taken before the release below, after which neither object nor item may be read. The
        // calls that follow work from this record.
        DraggedItem d = DragRecordOf(*item, amount != 0 ? amount : object->m_amount);
        g_dragged = d;
        object->Release();
        side.ForgetHighlightedObject();
        g_pickUpPending = true;
        side.SendPickUp(d.serial, d.amount);
        g_dragGump = side.OpenDragGump(d);
        return;
    }
    // The stack gump asks for the number; nothing is lifted or recorded until then.
    if (!side.OpenStackGump(*object))
        QZReport::warning(
            "CObjectManager::GetObject: Prevented client crash by testing for return value from "
            "'(CStackGump*)CGumpManager::OpenGump(pObj, 49, NULL, FALSE);'. It is NULL! Returning from "
            "function.\n");
}

void CObjectManager::ReleaseAll() {
    ObjectWorldLists& lists = WorldLists();
    if (CPlayerMobile* player = ThePlayer()) {
        // The player is taken out of the world but kept, while everything worn is released.
        if (player->IsPlaced()) player->RemoveFromWorld();
        for (std::int32_t layer = 0; layer <= 25; ++layer) {
            CObj*& slot = player->m_layers[static_cast<std::size_t>(layer)];
            CObj* worn = slot;
            if (worn == nullptr) continue;
            worn->Release();
            // The slot is emptied in any case, so the surviving player keeps no pointer to a
            // released object.
            slot = nullptr;
        }
    }
    // Components of multis lie in the placed list too: each is released once, by that walk.
    for (CObj* o = lists.placed.Front(); o != nullptr; o = o->m_placedLinks.next)
        if (CItem* item = AsItem(o); item != nullptr && item->m_multiComponents) {
            // Components out of range are in no walk: they go now, the others with the walk.
            item->m_multiComponents->ReleaseUnplaced();
            // When the multi itself is released in the walk below, its Clear returns at once and
            // does not release the placed components a second time.
            item->m_multiComponents->SetKeepComponents(true);
        }
    for (std::int32_t guard = 0; guard < 10'000'000; ++guard) {
        // The walk starts again from the back each time, because one release can take further
        // objects out of the list and a remembered neighbour might be gone. The player is stepped
        // over.
        CObj* last = lists.placed.Back();
        while (last != nullptr && last == ThePlayer()) last = last->m_placedLinks.prev;
        if (last == nullptr) break;
        last->Release();
        // An object that is still last after its release is unlinked by hand, or the loop would
        // keep meeting it.
        if (lists.placed.Back() == last) lists.placed.Remove(last);
    }
}

// ---- saved barks ------------------------------------------------------------------------------

void CObjectManager::SaveBarks(CObj* object) {
    if (object == nullptr) return;
    // Only serial and text are kept, with age 0; an object without barks adds nothing.
    for (const ObjectBark& bark : object->m_barks) g_savedBarks.push_back({object->Serial(), bark.text, 0});
}

void CObjectManager::RestoreBarks(CObj* object) {
    if (object == nullptr) return;
    const std::uint32_t serial = object->Serial();
    // Barks of other objects move over in their old order, while matching ones are given to the
    // object and so leave the store.
    std::vector<SavedBark> kept;
    for (SavedBark& saved : g_savedBarks) {
        if (saved.serial != serial) {
            kept.push_back(std::move(saved));
            continue;
        }
        object->AddBark(saved.bark, false, false);
    }
    g_savedBarks = std::move(kept);
}

void CObjectManager::ExpireSavedBarks() {
    for (SavedBark& saved : g_savedBarks) ++saved.age;
    // A bark lasts through four calls and is dropped on the fifth, when its age reaches 5.
    std::erase_if(g_savedBarks, [](const SavedBark& saved) { return saved.age > 4; });
}

const DraggedItem& CObjectManager::Dragged() {
    // The reference leads to the live record, so the next lift changes what the caller sees; copy
    // it to keep it.
    return g_dragged;
}
GumpRef CObjectManager::DragGump() {
    return g_dragGump;
}
bool CObjectManager::PickUpPending() {
    return g_pickUpPending;
}
void CObjectManager::SetPickUpPending(bool pending) {
    g_pickUpPending = pending;
}
std::uint32_t CObjectManager::LastObjectSerial() {
    // The value is 0 until something is used, and it stays when that object is gone, so look the
    // serial up again before use.
    return g_lastObjectSerial;
}
std::uint16_t CObjectManager::LastObjectGraphic() {
    return g_lastObjectGraphic;
}
const std::vector<SavedBark>& CObjectManager::SavedBarks() {
    // Restoring and expiring replace or shift the elements, so no reference to a single bark
    // should be held across those calls.
    return g_savedBarks;
}
