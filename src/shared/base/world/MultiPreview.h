// CMultiPreview: while the player chooses where to put a house (or a list of objects) with the
// target cursor, translucent pieces of it under the mouse, filed for one frame at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "shared/base/world/MultiPreviewService.h"

class CMultiPreviewObj;

// One piece of a loaded preview, relative to the target position.
struct MultiPreviewEntry {
    std::int16_t x = 0, y = 0, z = 0;
    std::uint16_t graphic = 0;
    std::uint16_t value = 0;  // the object list's second value, kept and not drawn
    std::uint32_t flags = 0;
};

struct MultiPreviewList {
    std::string kind;  // "multi" or "objlist"
    std::int32_t count = 0;
    std::vector<MultiPreviewEntry> entries;
};

// One record of the object-list target: five 16-bit values.
struct ObjectListRecord {
    std::uint16_t graphic = 0, value = 0, x = 0, y = 0, z = 0;
};

class CMultiPreview {
public:
    CMultiPreview() = default;
    CMultiPreview(const CMultiPreview&) = delete;
    CMultiPreview& operator=(const CMultiPreview&) = delete;
    ~CMultiPreview();

    // A multi to place: every record of it, relative to (x, y, z). Nothing when it has none.
    void LoadMulti(std::int32_t multi, std::int32_t x, std::int32_t y, std::int32_t z);
    // A list of objects to place: `count` records, never more than the records given.
    void LoadObjectList(std::int32_t count, std::span<const ObjectListRecord> records, std::int32_t x,
                        std::int32_t y, std::int32_t z);
    // Files a piece per entry around map cell (x, y), each on the top of its own cell.
    void ShowAt(std::int32_t cellX, std::int32_t cellY);
    // Takes every piece out again, newest first.
    void RemovePieces();
    // True (and the list kept) when a list exists while none is loaded; otherwise the list goes
    // and the answer is false.
    bool Cancel();

    bool Loaded() const { return m_loaded; }
    const MultiPreviewList* List() const { return m_list.get(); }
    const std::vector<std::unique_ptr<CMultiPreviewObj>>& Pieces() const { return m_pieces; }
    std::int32_t ShownX() const { return m_shownX; }
    std::int32_t ShownY() const { return m_shownY; }
    std::int32_t ShownZ() const { return m_shownZ; }

private:
    void Replace(std::unique_ptr<MultiPreviewList> list);

    bool m_loaded = false;
    std::int32_t m_shownX = -1, m_shownY = -1, m_shownZ = 0;
    std::unique_ptr<MultiPreviewList> m_list;
    std::vector<std::unique_ptr<CMultiPreviewObj>> m_pieces;  // oldest first
};

// What the preview asks of the mouse manager, which fills it when it starts.
struct MultiPreviewHooks {
    // The map cell under the mouse when the mouse is over the world view.
    std::function<bool(std::int32_t& cellX, std::int32_t& cellY)> cellUnderMouse;
};
MultiPreviewHooks& TheMultiPreviewHooks();

// The one preview: made at start-up (which fills the render driver's preview hooks), deleted
// at shut-down. Null outside that time.
void CreateMultiPreview();
void DeleteMultiPreview();
CMultiPreview* TheMultiPreview();

// The preview's service in the hub: its Cancel, or nothing while there is no preview.
class CMultiPreviewService final : public MultiPreviewService {
public:
    void Cancel() override;
};
MultiPreviewService& TheMultiPreviewService();
