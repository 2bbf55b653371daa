// CMultiPreview: loading the preview lists, filing and removing the pieces each frame.
#include "shared/base/world/MultiPreview.h"

#include <algorithm>

#include "shared/base/world/DirtyRect.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/Multi.h"
#include "shared/base/world/objects.h"

namespace {
std::unique_ptr<CMultiPreview> g_preview;

// Turns a coordinate into an offset from the origin: 1500 with origin 1490 gives 10. The result is
// cut to 16 bits, so the two must lie within that range of each other.
std::int16_t Offset(std::int32_t value, std::int32_t origin) {
    return static_cast<std::int16_t>(value - origin);
}
}  // namespace

CMultiPreview::~CMultiPreview() {
    // Called explicitly because RemovePieces also marks the draw items before the pieces for
    // redrawing, which destroying the vector here would not do.
    RemovePieces();
    m_list.reset();
}

// Pieces already placed from the former list stay until RemovePieces runs; the shown cell is reset
// because the new list has not been placed yet.
void CMultiPreview::Replace(std::unique_ptr<MultiPreviewList> list) {
    m_list = std::move(list);
    m_shownX = -1;
    m_loaded = true;
}

void CMultiPreview::LoadMulti(std::int32_t multi, std::int32_t x, std::int32_t y, std::int32_t z) {
    const std::vector<MultiRecord> records = LoadMultiRecords(multi);
    // An unknown or empty multi leaves the current preview in place. Unlike LoadMultiComponents,
    // the loop below takes every record, including record 0 and those not flagged visible.
    if (records.empty()) return;
    auto list = std::make_unique<MultiPreviewList>();
    list->kind = "multi";
    list->count = static_cast<std::int32_t>(records.size());
    list->entries.reserve(records.size());
    for (const MultiRecord& r : records)
        list->entries.push_back({Offset(r.x, x), Offset(r.y, y), Offset(r.z, z), r.graphic, 0, 0});
    Replace(std::move(list));
}

void CMultiPreview::LoadObjectList(std::int32_t count, std::span<const ObjectListRecord> records,
                                   std::int32_t x, std::int32_t y, std::int32_t z) {
    // The smaller of the stated count and the records given wins, and a negative count becomes 0:
    // count 5 with 3 records gives 3, count -1 gives none. An empty list still replaces the
    // current one.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)), records.size());
    auto list = std::make_unique<MultiPreviewList>();
    list->kind = "objlist";
    list->count = static_cast<std::int32_t>(n);
    list->entries.reserve(n);
    for (const ObjectListRecord& r : records.first(n))
        list->entries.push_back({Offset(r.x, x), Offset(r.y, y), Offset(static_cast<std::int16_t>(r.z), z),
                                 r.graphic, r.value, 0});
    Replace(std::move(list));
}

// Adds to the pieces already placed, so RemovePieces has to run between two calls or the earlier
// set stays in the world too.
void CMultiPreview::ShowAt(std::int32_t cellX, std::int32_t cellY) {
    if (!m_list) return;
    // The ground the preview stands on, before its own pieces are on it.
    const std::int32_t shownZ = GetTopZAt(cellX, cellY);
    m_pieces.reserve(m_pieces.size() + m_list->entries.size());
    for (const MultiPreviewEntry& e : m_list->entries) {
        auto piece = std::make_unique<CMultiPreviewObj>(e.graphic);
        const std::int32_t x = cellX + e.x, y = cellY + e.y;
        // The height is looked up for the piece's own cell, not the preview's, so pieces follow
        // uneven ground.
        piece->PlaceAt(x, y, GetTopZAt(x, y));
        // prevDraw is read after PlaceAt, which files the piece; it can be null, and then nothing
        // is marked.
        if (piece->prevDraw != nullptr) DirtyDrawItem(piece->prevDraw);
        m_pieces.push_back(std::move(piece));
    }
    m_shownX = cellX;
    m_shownY = cellY;
    m_shownZ = shownZ;
}

void CMultiPreview::RemovePieces() {
    while (!m_pieces.empty()) {
        // The neighbour must be read and marked before pop_back, which destroys the piece holding
        // the pointer. Pieces go in the reverse of their placing order.
        if (const CDrawItem* before = m_pieces.back()->prevDraw; before != nullptr) DirtyDrawItem(before);
        m_pieces.pop_back();
    }
}

bool CMultiPreview::Cancel() {
    if (m_list && !m_loaded) return true;
    // Without a list ShowAt does nothing until the next load; pieces already placed are left to
    // RemovePieces.
    m_list.reset();
    m_loaded = false;
    return false;
}

MultiPreviewHooks& TheMultiPreviewHooks() {
    static MultiPreviewHooks hooks;
    return hooks;
}

void CreateMultiPreview() {
    g_preview = std::make_unique<CMultiPreview>();
    RenderHooks& hooks = RenderDriverHooks();
    // The hooks capture nothing and look at g_preview on each call, so they hold no pointer that
    // could outlive the preview.
    hooks.previewActive = [] { return g_preview && g_preview->Loaded(); };
    hooks.placePreviewAtMouse = [] {
        std::int32_t x = 0, y = 0;
        const auto& cell = TheMultiPreviewHooks().cellUnderMouse;
        // Nothing is placed unless a preview exists, the cell hook is set and it reports a cell.
        if (g_preview && cell && cell(x, y)) g_preview->ShowAt(x, y);
    };
    hooks.removePreviewPieces = [] {
        if (g_preview) g_preview->RemovePieces();
    };
}

void DeleteMultiPreview() {
    RenderHooks& hooks = RenderDriverHooks();
    // The hooks are cleared before the preview is destroyed, so the renderer has none left to call
    // once it is gone.
    hooks.previewActive = nullptr;
    hooks.placePreviewAtMouse = nullptr;
    hooks.removePreviewPieces = nullptr;
    g_preview.reset();
}

CMultiPreview* TheMultiPreview() {
    // The pointer is borrowed: it is null before CreateMultiPreview, and DeleteMultiPreview ends
    // its life.
    return g_preview.get();
}

void CMultiPreviewService::Cancel() {
    if (g_preview) g_preview->Cancel();
}

MultiPreviewService& TheMultiPreviewService() {
    static CMultiPreviewService service;
    return service;
}
