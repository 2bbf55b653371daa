// CDrawItem: construction and destruction, filing into a cell list and taking out of it.
#include "shared/base/world/CDrawItem.h"

#include <cstdlib>

#include "shared/base/foundation/MemoryManager.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/world/DrawManager.h"

namespace {
// Create sets it and Clear resets it; the item constructor and destructor read it through Exists
// before they call a hook.
bool g_registryExists = false;
}

void CDrawItemRegistry::Create() {
    g_registryExists = true;
}
void CDrawItemRegistry::Clear() {
    g_registryExists = false;
}
bool CDrawItemRegistry::Exists() {
    return g_registryExists;
}
void CDrawItemRegistry::Register(CDrawItem*) {}
void CDrawItemRegistry::Unregister(CDrawItem*) {}

// The marker is in place before the registry is told of the item. IsValidDrawItem later hands it
// to validateRawPointer.
CDrawItem::CDrawItem() : m_validationCode(MemoryManager::VALID_OBJECT_BIT_PATTERN) {
    if (CDrawItemRegistry::Exists()) CDrawItemRegistry::Register(this);
}

CDrawItem::~CDrawItem() {
    // Virtual calls here reach the base forms: the derived parts are already gone.
    if (m_linked) CDrawItem::RemoveFromDrawList();
    m_validationCode = 0;
    if (CDrawItemRegistry::Exists()) CDrawItemRegistry::Unregister(this);
    m_left = m_top = m_right = m_bottom = 0;
    nextDraw = prevDraw = nullptr;
}

void CDrawItem::Release() {
    // Items the base class releases are heap items owned by the draw list.
    delete this;
}

// The range is a square and includes its edge: with range 18, an item 18 cells away on both axes
// is in range, and one 19 away on either axis is not.
bool CDrawItem::InRange(std::int32_t range, std::int32_t x, std::int32_t y) const {
    return std::abs(x - m_x) <= range && std::abs(y - m_y) <= range;
}

bool CDrawItem::InRangeOfCenter(std::int32_t range) const {
    return InRange(range, World().centerX, World().centerY);
}

// Without a player there is no view range to ask for, so 18 cells are used.
bool CDrawItem::InUpdateRange() const {
    return InRangeOfCenter(World().player ? World().playerViewRange : 18);
}

void CDrawItem::AddToDrawList() {
    FileInCell(m_z, m_x, m_y);
}

// An item that is still linked goes through its own class's removal first, so its old list is
// closed before the links are overwritten.
void CDrawItem::FileInCell(std::int32_t sortKey, std::int32_t cellX, std::int32_t cellY) {
    if (m_linked) RemoveFromDrawList();
    m_sortKey = sortKey;
    // Row grows with both coordinates, column with x and against y. With a map width of 1000, x 10
    // and y 4 give row 14 and column 1006. CalcBounds turns these into pixels, so they are set
    // before it runs.
    m_isoRow = m_x + m_y;
    m_isoColumn = m_x + World().mapWidth - m_y;

    CDrawItem*& head = DrawMapCell(cellX, cellY);
    const bool land = IsLand();
    CDrawItem* after = nullptr;
    for (CDrawItem* q = head; q != nullptr; q = q->nextDraw) {
        // The search stops here because going on would follow a link read from a damaged item.
        if (!IsValidDrawItem(q, __FILE__, __LINE__)) {
            QZReport::warning(
                "CDrawItem::AddToDrawList: either pointer 'q' is not valid, or the data it points to is not "
                "valid. the item is filed before it.\n");
            break;
        }
        // With keys 4, 5 (land) and 5 (object) in the list, a new land item of key 5 goes between
        // the two fives, while a new object of key 5 goes behind both.
        const bool passes = q->m_sortKey < sortKey || (q->m_sortKey == sortKey && !(land && !q->IsLand()));
        if (!passes) break;
        after = q;
    }
    LinkDrawItemAfter(head, after, this);
    // Set before the IsCulled test below, whose base form reports an unlinked item as culled and
    // would leave it undirtied.
    m_linked = 1;
    CalcBounds();
    NoteDrawItemBounds(*this);
    if (!IsCulled()) DirtyDrawItem(this);
}

void CDrawItem::RemoveFromDrawList() {
    // The cell comes from the present position, so the position must not change while the item is
    // linked. If it does and the item heads its list, the removal has to search the whole table.
    RemoveFromCell(m_x & 63, m_y & 63,
                   "CDrawItem::RemoveFromDrawList(): code would have asserted because "
                   "'DrawMapThingie::table[locY][locX] == this' evaluates to 0.");
}

void CDrawItem::RemoveFromCell(std::int32_t locX, std::int32_t locY, const char* mismatchWarning) {
    // Done while the item is still linked, since the base IsCulled answers true once m_linked is 0
    // and the old picture would stay on screen.
    if (m_linked && !IsCulled()) DirtyDrawItem(this);
    if (nextDraw != nullptr) nextDraw->prevDraw = prevDraw;
    if (prevDraw != nullptr) {
        prevDraw->nextDraw = nextDraw;
    } else {
        CDrawItem*& head = DrawMapThingie::table[locY & 63][locX & 63];
        if (head == this) {
            head = nextDraw;
        } else {
            QZReport::warning("%s The item is taken out of every cell that still names it.\n",
                              mismatchWarning);
            // No cell may go on naming an item that is about to be unlinked or deleted, so every
            // one of the 64 x 64 heads is compared.
            for (auto& row : DrawMapThingie::table)
                for (CDrawItem*& cell : row)
                    if (cell == this) cell = nextDraw;
        }
    }
    m_linked = 0;
    nextDraw = prevDraw = nullptr;
    // The number is kept in a local because the member is reset first. The bounds are recomputed
    // last, when the list no longer holds this item.
    const std::int32_t cell = m_drawCell;
    m_drawCell = -1;
    RecomputeDrawCellBounds(cell);
}

void LinkDrawItemAfter(CDrawItem*& head, CDrawItem* after, CDrawItem* item) {
    if (after == nullptr) {
        item->nextDraw = head;
        item->prevDraw = nullptr;
        if (head != nullptr) head->prevDraw = item;
        head = item;
    } else {
        item->nextDraw = after->nextDraw;
        item->prevDraw = after;
        if (after->nextDraw != nullptr) after->nextDraw->prevDraw = item;
        after->nextDraw = item;
    }
    // The cell number is worked out from the address of the head, so callers must pass the table's
    // own entry and not a copy of the pointer.
    item->m_drawCell = static_cast<std::int16_t>(DrawCellIndexOf(&head));
}

bool IsLiveDrawItem(const CDrawItem* item) {
    return item != nullptr && reinterpret_cast<std::uintptr_t>(item) != MemoryManager::kFreedPointer;
}

// The marker is read through the pointer in the last line only. Null and the two freed-memory
// patterns are sorted out before that, because reading through them would fault.
bool IsValidDrawItem(const CDrawItem* item, const char* file, int line) {
    const auto raw = reinterpret_cast<std::uintptr_t>(item);
    if (raw == kFreedHeapPattern) return MemoryManager::validateRawPointer(nullptr, 0, file, line);
    if (item == nullptr || raw == MemoryManager::kFreedPointer)
        return MemoryManager::validateRawPointer(item, 0, file, line);
    return MemoryManager::validateRawPointer(item, item->m_validationCode, file, line);
}
