// Object-record scripts and the world-list checker.
#include "support/harness/ObjectScript.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "shared/base/world/TileData.h"
#include "shared/base/world/obj_mem.h"
#include "shared/base/world/objects.h"

namespace velmor::harness {

// Builds, decodes and replays scripts of object operations, and checks the world's object lists
// for broken links. The step builders fill one ObjectStep each, ObjectScriptFromBytes makes a
// whole script from arbitrary bytes, and ApplyObjectStep carries a step out on the global object
// manager. State therefore lasts from step to step and from script to script until a Reset step.
// CheckObjectLists can be called from the script's `after` callback to find the first step that
// leaves the lists inconsistent.
ObjectStep MoveStep(std::uint32_t serial, std::uint16_t graphic, std::int16_t x, std::int16_t y,
                    std::int8_t z, std::uint8_t direction, std::uint16_t amount) {
    ObjectStep step;
    step.op = ObjectOp::Move;
    step.move = {serial, graphic, 0, amount, x, y, z, direction, 0, 0};
    return step;
}

ObjectStep ContainerStep(std::uint32_t serial, std::uint16_t graphic, std::uint32_t container, std::int16_t x,
                         std::int16_t y, std::uint16_t amount) {
    ObjectStep step;
    step.op = ObjectOp::ContainerAdd;
    // Filled by position, so the values must follow the order of the record's fields.
    step.add = {serial, graphic, 0, amount, x, y, container, 0};
    return step;
}

ObjectStep EquipStep(std::uint32_t serial, std::uint16_t graphic, std::uint32_t mobile, std::int32_t layer) {
    ObjectStep step;
    step.op = ObjectOp::Equip;
    step.serial = serial;
    step.graphic = graphic;
    step.mobile = mobile;
    step.layer = layer;
    return step;
}

ObjectStep FlagsStep(std::uint32_t serial, std::uint8_t flags) {
    ObjectStep step;
    step.op = ObjectOp::StatusFlags;
    step.serial = serial;
    step.flags = flags;
    return step;
}

ObjectStep ReleaseStep(std::uint32_t serial) {
    ObjectStep step;
    step.op = ObjectOp::Release;
    step.serial = serial;
    return step;
}

ObjectStep WorldStep() {
    // Sets nothing, so which operation this is rests on the default op of ObjectStep.
    return {};
}

ObjectStep TileDataStep(std::int32_t group, std::vector<std::uint8_t> data) {
    ObjectStep step;
    step.op = ObjectOp::TileDataEdit;
    step.group = group;
    step.data = std::move(data);
    return step;
}

ObjectStep ResetStep() {
    ObjectStep step;
    step.op = ObjectOp::Reset;
    return step;
}

void ApplyObjectStep(const ObjectStep& step) {
    switch (step.op) {
        case ObjectOp::Move:
            CObjectManager::HandleMove(step.move);
            break;
        case ObjectOp::ContainerAdd:
            CObjectManager::HandleContainerAdd(step.add);
            break;
        case ObjectOp::Equip: {
            CMobile* wearer = AsMobile(CObjectManager::FindObj(step.mobile));
            // Leaves before the item is looked up or created, so a missing wearer does not leave a
            // stray new item behind.
            if (wearer == nullptr) break;
            CObj* item = CObjectManager::FindObj(step.serial);
            if (item == nullptr) item = CObjectManager::NewItemOfClass(step.serial, step.graphic, 0);
            // An object worn by itself would become its own parent, and the player is not to be
            // worn by anyone.
            if (item == wearer || item->IsPlayer()) break;
            item->EquipOn(wearer, step.layer);
            break;
        }
        case ObjectOp::StatusFlags:
            SetStatusFlags(CObjectManager::FindObj(step.serial), step.flags);
            break;
        case ObjectOp::Release:
            if (CObj* object = CObjectManager::FindObj(step.serial);
                object != nullptr && !object->IsPlayer()) {
                // The barks have to be saved while the object still exists, so this comes before
                // the release. The player is left alone here; only Reset goes through ReleaseAll.
                CObjectManager::SaveBarks(object);
                object->Release();
            }
            break;
        case ObjectOp::WorldStep:
            CObjectManager::UpdateMovement();
            break;
        case ObjectOp::TileDataEdit:
            // Land and item groups share one numbering, with the land groups first; the number is
            // passed on unchanged in both cases.
            if (step.group < kLandGroups)
                CObjectManager::SetLandTileData(step.group, step.data);
            else
                CObjectManager::SetItemTileData(step.group, step.data);
            break;
        case ObjectOp::Reset:
            CObjectManager::ReleaseAll();
            break;
    }
}

void ApplyObjectScript(std::span<const ObjectStep> steps, const std::function<void(std::size_t)>& after) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
        ApplyObjectStep(steps[i]);
        // The callback gets the index of the step just applied; an empty function is skipped.
        if (after) after(i);
    }
}

// Accepts any bytes, and the same bytes always give the same script. Each step takes an operation
// byte and three argument bytes, and a tile-data step takes its data as well.
std::vector<ObjectStep> ObjectScriptFromBytes(std::span<const std::uint8_t> bytes) {
    std::vector<ObjectStep> steps;
    std::size_t at = 0;
    // Reading past the end gives 0, so a step cut short is still completed.
    auto next = [&]() -> std::uint8_t { return at < bytes.size() ? bytes[at++] : 0; };
    // A few serials: items 0x40000001.., mobiles 1..; the sample's interesting graphics.
    static constexpr std::uint16_t kGraphics[] = {2,    4,      3821,   2512,          3701, 3648,
                                                  5355, 2594,   3274,   2842,          1993, 8198,
                                                  400,  0x4001, 0x3FFF, 11000 % 0x4000};
    auto serial = [&](std::uint8_t b) -> std::uint32_t {
        // The top bit picks a mobile: 0x83 gives serial 4, while 0x05 gives item 0x40000006. With
        // just 8 mobiles and 16 items, steps often meet the same object again.
        return (b & 0x80) ? 1u + (b & 7) : kItemSerialBit + 1 + (b & 15);
    };
    // The cap bounds the replay time of a long input.
    while (at < bytes.size() && steps.size() < 512) {
        const std::uint8_t op = next() % 8;
        // Declared one after another so that the bytes are read in this order; calls to next()
        // placed in an argument list could run in any order.
        const std::uint8_t a = next(), b = next(), c = next();
        const std::uint16_t graphic = kGraphics[b % std::size(kGraphics)];
        switch (op) {
            case 0:
                // The position stays within 24 to 39 on both axes: c = 0x5A gives x 34 and y 29.
                // The bytes are used twice, b also as height and amount, c also as direction.
                steps.push_back(MoveStep(serial(a), graphic, static_cast<std::int16_t>(32 + (c & 15) - 8),
                                         static_cast<std::int16_t>(32 + (c >> 4) - 8),
                                         static_cast<std::int8_t>(b), static_cast<std::uint8_t>(c),
                                         static_cast<std::uint16_t>(b & 7)));
                break;
            case 1:
                // The container's serial is drawn like the item's, so it can name a mobile, a
                // missing object or the item itself.
                steps.push_back(ContainerStep(serial(a), graphic, serial(c), b, c));
                break;
            case 2:
                // Setting the top bit makes the wearer's serial that of a mobile; the layer runs
                // from 0 to 33.
                steps.push_back(EquipStep(serial(a), graphic, serial(c | 0x80), b % 34));
                break;
            case 3:
                steps.push_back(FlagsStep(serial(a), b));
                break;
            case 4:
                steps.push_back(ReleaseStep(serial(a)));
                break;
            case 5:
                steps.push_back(WorldStep());
                break;
            case 6: {
                // Takes up to 2040 further bytes from the input, so the next step starts after
                // them. The group number runs from 0 to 1023.
                std::vector<std::uint8_t> data(static_cast<std::size_t>(c) * 8);
                for (auto& d : data) d = next();
                steps.push_back(TileDataStep(static_cast<std::int32_t>(a) * 4 + (b & 3), std::move(data)));
                break;
            }
            default:
                steps.push_back(ResetStep());
                break;
        }
    }
    return steps;
}

namespace {

// Follows one list from the front, adds its objects to `seen` and reports what it finds as text.
// The links are passed in as functions because each list runs through its own pair of pointers in
// the objects.
template <class T, class Next, class Prev>
void WalkList(const char* name, T* front, T* back, Next next, Prev prev, std::size_t bound,
              std::vector<std::string>& faults, std::unordered_set<const void*>& seen,
              bool checkBack = true) {
    T* last = nullptr;
    std::size_t steps = 0;
    for (T* o = front; o != nullptr; o = next(o)) {
        // Ends the walk when the links run in a circle; the check of the back end is then left
        // out.
        if (++steps > bound) {
            faults.push_back(std::string(name) + ": longer than the step bound (a cycle?)");
            return;
        }
        if (!seen.insert(o).second) faults.push_back(std::string(name) + ": holds an object twice");
        // `last` is still null at the first element, so the front must have no back link.
        if (prev(o) != last)
            faults.push_back(std::string(name) + ": a back link does not name its neighbour");
        if (o->m_validationCode != 0xFEEDBEEF || o->m_pooledFree)
            faults.push_back(std::string(name) + ": holds a released object");
        last = o;
    }
    // An empty list must have a null back end as well, since `last` is then null.
    if (checkBack && last != back)
        faults.push_back(std::string(name) + ": the back end is not the last element");
}

}  // namespace

// Works in three passes: it walks every list and collects its objects, counts the places that hold
// each object, and compares the two. All faults found are returned together, and an empty result
// means that none was found.
std::vector<std::string> CheckObjectLists(std::size_t bound) {
    std::vector<std::string> faults;
    ObjectWorldLists& lists = WorldLists();
    // The sets compare bare addresses, so an object must have the same address as CObj, CItem and
    // CMobile.
    std::unordered_set<const void*> placed, objects, mobiles, lights, animated, foliage, components;
    auto nextPlaced = [](CObj* o) { return o->m_placedLinks.next; };
    auto prevPlaced = [](CObj* o) { return o->m_placedLinks.prev; };
    WalkList("placed-object list", lists.placed.Front(), lists.placed.Back(), nextPlaced, prevPlaced, bound,
             faults, placed);
    WalkList(
        "object list", lists.objects.Front(), lists.objects.Back(),
        [](CItem* o) { return o->m_objectLinks.next; }, [](CItem* o) { return o->m_objectLinks.prev; }, bound,
        faults, objects);
    WalkList(
        "mobile list", lists.mobiles.Front(), lists.mobiles.Back(),
        [](CMobile* o) { return o->m_mobileLinks.next; }, [](CMobile* o) { return o->m_mobileLinks.prev; },
        bound, faults, mobiles);
    WalkList(
        "light-source list", lists.lights.Front(), lists.lights.Back(),
        [](CObj* o) { return o->m_lightLinks.next; }, [](CObj* o) { return o->m_lightLinks.prev; }, bound,
        faults, lights);
    WalkList(
        "animated-art list", lists.animated.Front(), lists.animated.Back(),
        [](CObj* o) { return o->m_animatedLinks.next; }, [](CObj* o) { return o->m_animatedLinks.prev; },
        bound, faults, animated);
    WalkList(
        "foliage list", lists.foliage.Front(), lists.foliage.Back(),
        [](CObj* o) { return o->m_foliageLinks.next; }, [](CObj* o) { return o->m_foliageLinks.prev; }, bound,
        faults, foliage);
    WalkList(
        "multi-component list", lists.multiComponents.Front(), lists.multiComponents.Back(),
        [](CObj* o) { return o->m_multiCompLinks.next; }, [](CObj* o) { return o->m_multiCompLinks.prev; },
        bound, faults, components);

    // Contents of every container, and how many places each object is in.
    std::unordered_map<const CObj*, int> places;
    for (CObj* o = lists.placed.Front(); o != nullptr && places.size() <= bound; o = o->m_placedLinks.next) {
        ++places[o];
        if (!o->OnGround() || !o->IsPlaced() || o->Parent() != nullptr)
            faults.push_back("placed-object list: holds an object that is not on the ground");
    }
    for (CItem* o = lists.objects.Front(); o != nullptr && objects.size() <= bound;
         o = o->m_objectLinks.next) {
        if (CContainerObj* container = AsContainer(o)) {
            std::unordered_set<const void*> contents;
            // Contents are chained through the same links as the ground list, so an object can be
            // properly linked into just one of the two.
            WalkList("contents", container->m_contents, static_cast<CObj*>(nullptr), nextPlaced, prevPlaced,
                     bound, faults, contents, false);  // a container keeps no back end
            for (CObj* c = container->m_contents; c != nullptr && contents.size() <= bound;
                 c = c->m_placedLinks.next) {
                ++places[c];
                if (c->Parent() != container)
                    faults.push_back("contents: item " + std::to_string(c->Serial()) + " of " +
                                     std::to_string(container->m_serial) + " names another parent");
                if (c->OnGround()) faults.push_back("contents: an item is also on the ground");
            }
        }
        if (CMobile* mobile = AsMobile(o)) {
            // Checks one direction; the loop over `mobiles` further down checks the other, so both
            // lists must hold the same mobiles.
            if (!mobiles.contains(mobile))
                faults.push_back("mobile list: a mobile of the object list is missing");
            for (std::size_t layer = 0; layer < mobile->m_layers.size(); ++layer) {
                CObj* worn = mobile->m_layers[layer];
                if (worn == nullptr) continue;
                ++places[worn];
                CItem* item = AsItem(worn);
                // The wearer's slot and the item's own parent and layer must agree.
                if (item == nullptr || item->m_parent != mobile || item->m_layer != layer)
                    faults.push_back("layers: a worn object names another wearer or layer");
            }
        }
    }
    for (CItem* o = lists.objects.Front(); o != nullptr && objects.size() <= bound;
         o = o->m_objectLinks.next) {
        // Tested with contains first, so that looking up an unplaced object does not add an entry.
        const int count = places.contains(o) ? places[o] : 0;
        // Ground, container and worn layer each count as one place: an item both worn and in a bag
        // counts 2 and is reported.
        if (o->IsPlaced() && count != 1)
            faults.push_back("an object is in " + std::to_string(count) + " places");
        if (!o->IsPlaced() && count != 0) faults.push_back("an object not placed is still held somewhere");
        // The parent is only looked up by address and not read, so a pointer to an object already
        // gone can still be reported.
        if (o->m_parent != nullptr && !objects.contains(o->m_parent))
            faults.push_back("an object's parent is not a live object");
        if (o->m_inLightList != (lights.contains(o) ? 1 : 0))
            faults.push_back("light-source list: the in-list flag disagrees");
    }
    for (const void* m : mobiles)
        if (!objects.contains(m))
            faults.push_back("mobile list: holds a mobile missing from the object list");
    // Having no player at all is not a fault.
    if (CPlayerMobile* player = ThePlayer(); player != nullptr && !objects.contains(player))
        faults.push_back("object list: the player is missing");
    return faults;
}

}  // namespace velmor::harness
