// Multis: reading the component records, making, placing and moving the component objects.
#include "shared/base/world/Multi.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "shared/base/foundation/QZReport.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/DataFileTable.h"
#include "shared/base/world/CMultiCompList.h"
#include "shared/base/world/MapManager.h"
#include "shared/base/world/obj_mem.h"
#include "shared/base/world/objects.h"

namespace {

// The low byte comes first, so the bytes 34 12 (hex) give 0x1234. There is no bounds check here:
// the caller must have at + 1 inside the span.
std::uint16_t Le16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t Le32(std::span<const std::uint8_t> b, std::size_t at) {
    // Each byte is widened to 32 unsigned bits before its shift, since a plain byte would become a
    // signed int and a high byte of 0x80 or more would not fit after a shift by 24.
    return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8) | (std::uint32_t{b[at + 2]} << 16) |
           (std::uint32_t{b[at + 3]} << 24);
}

}  // namespace

std::vector<MultiRecord> ReadMultiRecords(std::span<const std::uint8_t> bytes) {
    // The division drops the remainder: 30 bytes give 2 records and the last 6 bytes are ignored,
    // so each subspan below lies wholly inside the input.
    const std::size_t count = bytes.size() / kMultiRecordSize;
    std::vector<MultiRecord> records;
    records.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::span<const std::uint8_t> r = bytes.subspan(i * kMultiRecordSize, kMultiRecordSize);
        MultiRecord record;
        record.graphic = Le16(r, 0);
        // The offsets are signed: 0xFFFF reads as -1, which lets a component lie on either side of
        // the multi's origin.
        record.x = static_cast<std::int16_t>(Le16(r, 2));
        record.y = static_cast<std::int16_t>(Le16(r, 4));
        record.z = static_cast<std::int16_t>(Le16(r, 6));
        record.flags = Le32(r, 8);
        records.push_back(record);
    }
    return records;
}

std::vector<MultiRecord> LoadMultiRecords(std::int32_t multi) {
    // A negative number never reaches the cache, and callers see the same empty result as for a
    // multi without records.
    if (multi < 0) return {};
    // The cache's bytes are borrowed: the records are copied out at once.
    const CDHDCache::CacheItem item = CDHDCache::GetCacheItem(kFileMultiIdx, kFileMulti, multi);
    return ReadMultiRecords(item.bytes);
}

std::vector<std::uint8_t> ConvertMultiRecords(std::span<const std::uint8_t> records, std::size_t length) {
    // Both limits apply: with a length of 40 but only 30 bytes given, 30 are usable, which makes 2
    // records and 24 bytes out.
    const std::size_t usable = std::min(length, records.size());
    const std::size_t count = usable / kMultiRecordSize;
    std::vector<std::uint8_t> out(count * kMultiRecordSize);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* in = records.data() + i * kMultiRecordSize;
        std::uint8_t* to = out.data() + i * kMultiRecordSize;
        // Four 16-bit fields, then one 32-bit field, each turned to host order.
        for (std::size_t f = 0; f < 8; f += 2) {
            // The high byte comes first here, so 12 34 (hex) becomes 0x1234, the reverse of Le16.
            // The memcpy stores it in the machine's own byte order without asking for an aligned
            // address.
            const auto value = static_cast<std::uint16_t>((in[f] << 8) | in[f + 1]);
            std::memcpy(to + f, &value, sizeof value);
        }
        const std::uint32_t flags = (std::uint32_t{in[8]} << 24) | (std::uint32_t{in[9]} << 16) |
                                    (std::uint32_t{in[10]} << 8) | std::uint32_t{in[11]};
        std::memcpy(to + 8, &flags, sizeof flags);
    }
    return out;
}

void AddMultiComp(CObj* object) {
    if (object != nullptr) WorldLists().multiComponents.PushFront(object);
}

void RemoveMultiComp(CObj* object) {
    if (object != nullptr) WorldLists().multiComponents.Remove(object);
}

bool LoadMultiComponents(std::int32_t multi, CItem& item) {
    const std::vector<MultiRecord> records = LoadMultiRecords(multi);
    // This return comes before anything is changed, so a multi without records leaves the item's
    // graphic and its present components as they were.
    if (records.empty()) return false;
    if (item.m_multiComponents) {
        item.m_multiComponents->Clear();
        item.m_multiComponents.reset();
    }
    auto list = std::make_unique<CMultiCompList>();
    list->m_multiNumber = multi;
    list->m_placed = 1;
    // Record 0 is the item itself.
    item.SetGraphic(records.front().graphic);
    item.m_drawHue = 0;
    // Starts at 1 because record 0 has already become the item's own graphic.
    for (std::size_t i = 1; i < records.size(); ++i) {
        const MultiRecord& r = records[i];
        // The whole field is compared, not one bit: a record with flags 3 is skipped just like one
        // with 0.
        if (r.flags != kMultiVisibleComponent) continue;
        CObj* component = NewMultiComponentObj(r.graphic);
        list->AddFront(component, r.x, r.y, r.z);
        AddMultiComp(component);
        // The extent ends as the largest tile distance of a created component from the item's own
        // cell. Skipped records and heights do not count.
        list->m_extent = std::max(list->m_extent, GetTileDistanceTo(MapPoint{r.x, r.y}, 0, 0));
    }
    // Zero makes the next UpdateMulti place the new components even when the item already stands
    // at the requested position.
    list->m_placed = 0;
    item.m_multiComponents = std::move(list);
    return true;
}

// A list that is already there is kept whatever its multi number, so a caller that may change the
// number has to drop the old list first, as UpdateMulti does. The result tells whether a list
// exists afterwards.
bool CObj::EnsureMultiComponents(CItem& item, std::int32_t multi) {
    if (!item.m_multiComponents) LoadMultiComponents(multi, item);
    return item.m_multiComponents != nullptr;
}

void CObj::PlaceMultiComponents(CItem& item, std::int32_t x, std::int32_t y, std::int32_t z) {
    CMultiCompList* list = item.m_multiComponents.get();
    if (list == nullptr) return;
    for (CMultiCompList::Node* node = list->m_newest; node != nullptr; node = node->older) {
        CObj* c = node->object;
        if (c == nullptr) continue;
        // A component that already stands somewhere is taken out of the world first, so this also
        // serves to move a multi that is on show.
        if (c->IsPlaced()) c->RemoveFromWorld();
        // Offsets are relative to the item: with the item at (100, 200), a component with dx -2
        // and dy 3 goes to (98, 203).
        c->PlaceAt(x + node->dx, y + node->dy, z + node->dz);
    }
    list->m_placed = 1;
}

bool CObj::UpdateMulti(CItem& item, std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t multi) {
    // 1. Another multi number replaces the components.
    if (item.m_multiComponents && item.m_multiComponents->m_multiNumber != multi) {
        item.m_multiComponents->Clear();
        item.m_multiComponents.reset();
    }
    // 2. No data: the item is just moved.
    if (!EnsureMultiComponents(item, multi)) {
        item.MoveTo(x, y, z);
        return true;
    }
    // 3. Moved, or not yet all placed.
    const CMultiCompList& list = *item.m_multiComponents;
    // One failing condition is enough to place everything again. If all hold, the call changes
    // nothing, so it can be repeated cheaply with the same position.
    if (list.m_placed == 0 || item.m_linked == 0 || !item.IsPlaced() || item.m_x != x || item.m_y != y ||
        item.m_z != z) {
        item.MoveTo(x, y, z);
        PlaceMultiComponents(item, x, y, z);
    }
    return true;
}

void MultiManager::startup() {
    QZReport::message("MultiManager::startup: begin.\n");
}
