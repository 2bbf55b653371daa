// Reading and writing desktop files, and the restore queue.
#include "shared/base/ui/DesktopFile.h"

#include <algorithm>

#include "core/ByteReader.h"
#include "shared/base/foundation/QZReport.h"

namespace {

using velmor::ByteReader;
using velmor::ByteWriter;

// A saved size of 10 becomes 30 and one of 5000 becomes 2048, so a damaged record cannot ask for
// an unusable window.
std::int32_t ClampSize(std::int32_t size) {
    return std::clamp(size, kDesktopMinSize, kDesktopMaxSize);
}

// Fields after the type byte; the minimised field is four bytes in the chat-style records.
//   0 1 6 7 15  x i32 | y i32 | u8            (15: the radar's form)
//   2 4         x i32 | y i32 | min u8 | w u16 | h u16
//   3           x i32 | y i32 | serial u32 | min u8
//   5           x i32 | y i32 | min u8 | page u8 | serial u32
//   8           x i32 | y i32 | spell u8
//   9           x i32 | y i32
//   10          x, y, w, h, A, B, min, open: i32 each
//   11          view x, view y, left, top, w, h: i32 each;  16 the same and maximised u8
//   12 13 14    x, y, w, h, min, open: i32 each
velmor::Status ReadRecord(ByteReader& r, DesktopRecord& rec) {
    using T = DesktopType;
    // The order of reads is the file format, and WriteRecord must keep the same order and widths.
    // There is no default case, so the caller has to reject type bytes past Window first. A failed
    // read can leave the record half filled, and the caller then discards it.
    switch (rec.type) {
        case T::Paperdoll:
        case T::Status:
        case T::ClientCfg:
        case T::Fighting:
            rec.x = TRY(r.readI32LE());
            rec.y = TRY(r.readI32LE());
            rec.minimised = TRY(r.readU8());
            break;
        case T::Radar:
        case T::SpellIcon:
            rec.x = TRY(r.readI32LE());
            rec.y = TRY(r.readI32LE());
            rec.value = TRY(r.readU8());
            break;
        case T::Text:
        case T::Skills:
            rec.x = TRY(r.readI32LE());
            rec.y = TRY(r.readI32LE());
            rec.minimised = TRY(r.readU8());
            rec.width = TRY(r.readU16LE());
            rec.height = TRY(r.readU16LE());
            break;
        case T::Container:
            rec.x = TRY(r.readI32LE());
            rec.y = TRY(r.readI32LE());
            rec.serial = TRY(r.readU32LE());
            rec.minimised = TRY(r.readU8());
            break;
        case T::Spellbook:
            rec.x = TRY(r.readI32LE());
            rec.y = TRY(r.readI32LE());
            rec.minimised = TRY(r.readU8());
            rec.page = TRY(r.readU8());
            rec.serial = TRY(r.readU32LE());
            break;
        case T::HelpText:
            rec.x = TRY(r.readI32LE());
            rec.y = TRY(r.readI32LE());
            break;
        case T::Chat:
            rec.x = TRY(r.readI32LE());
            rec.y = TRY(r.readI32LE());
            rec.width = TRY(r.readI32LE());
            rec.height = TRY(r.readI32LE());
            rec.chatA = TRY(r.readI32LE());
            rec.chatB = TRY(r.readI32LE());
            rec.minimised = TRY(r.readI32LE());
            rec.open = TRY(r.readI32LE());
            break;
        case T::WindowOld:
        case T::Window:
            rec.viewX = TRY(r.readI32LE());
            rec.viewY = TRY(r.readI32LE());
            rec.x = TRY(r.readI32LE());
            rec.y = TRY(r.readI32LE());
            rec.width = TRY(r.readI32LE());
            rec.height = TRY(r.readI32LE());
            // This byte is the only difference between the two window types. Reading it for
            // WindowOld would swallow the type byte of the next record.
            if (rec.type == T::Window) rec.maximised = TRY(r.readU8());
            break;
        case T::GMChat:
        case T::Browser:
        case T::Messages:
            rec.x = TRY(r.readI32LE());
            rec.y = TRY(r.readI32LE());
            rec.width = TRY(r.readI32LE());
            rec.height = TRY(r.readI32LE());
            rec.minimised = TRY(r.readI32LE());
            rec.open = TRY(r.readI32LE());
            break;
    }
    return {};
}

void WriteRecord(ByteWriter& w, const DesktopRecord& rec) {
    using T = DesktopType;
    // The cast keeps the bit pattern, so an x of -1 is stored as four FF bytes and readI32LE gives
    // -1 again.
    auto i32 = [&w](std::int32_t v) { w.u32le(static_cast<std::uint32_t>(v)); };
    w.u8(static_cast<std::uint8_t>(rec.type));
    switch (rec.type) {
        case T::Paperdoll:
        case T::Status:
        case T::ClientCfg:
        case T::Fighting:
            i32(rec.x), i32(rec.y), w.u8(static_cast<std::uint8_t>(rec.minimised));
            break;
        case T::Radar:
        case T::SpellIcon:
            i32(rec.x), i32(rec.y), w.u8(rec.value);
            break;
        case T::Text:
        case T::Skills:
            i32(rec.x), i32(rec.y), w.u8(static_cast<std::uint8_t>(rec.minimised));
            // These two types store their size in 16 bits, while the chat-style types use 32.
            // Sizes up to kDesktopMaxSize fit.
            w.u16le(static_cast<std::uint16_t>(rec.width)), w.u16le(static_cast<std::uint16_t>(rec.height));
            break;
        case T::Container:
            i32(rec.x), i32(rec.y), w.u32le(rec.serial), w.u8(static_cast<std::uint8_t>(rec.minimised));
            break;
        case T::Spellbook:
            i32(rec.x), i32(rec.y), w.u8(static_cast<std::uint8_t>(rec.minimised)), w.u8(rec.page);
            w.u32le(rec.serial);
            break;
        case T::HelpText:
            i32(rec.x), i32(rec.y);
            break;
        case T::Chat:
            for (std::int32_t v :
                 {rec.x, rec.y, rec.width, rec.height, rec.chatA, rec.chatB, rec.minimised, rec.open})
                i32(v);
            break;
        case T::WindowOld:
        case T::Window:
            for (std::int32_t v : {rec.viewX, rec.viewY, rec.x, rec.y, rec.width, rec.height}) i32(v);
            if (rec.type == T::Window) w.u8(rec.maximised);
            break;
        case T::GMChat:
        case T::Browser:
        case T::Messages:
            for (std::int32_t v : {rec.x, rec.y, rec.width, rec.height, rec.minimised, rec.open}) i32(v);
            break;
    }
}

// Tells which sizes ReadDesktopFile clamps. The two main window types carry a size as well but
// give false, so theirs is kept as stored; ClampWindowRecord limits such a size to the desktop
// instead.
bool HasSize(DesktopType type) {
    switch (type) {
        case DesktopType::Text:
        case DesktopType::Skills:
        case DesktopType::Chat:
        case DesktopType::GMChat:
        case DesktopType::Browser:
        case DesktopType::Messages:
            return true;
        default:
            return false;
    }
}

}  // namespace

velmor::Result<DesktopFile> ReadDesktopFile(std::span<const std::uint8_t> bytes) {
    ByteReader r(bytes);
    DesktopFile file;
    velmor::Result<std::uint32_t> header = r.readU32LE();
    if (!header.ok()) return velmor::MakeError("desktop file without its header");
    file.player = header.value();
    while (r.remaining() > 0) {
        // The loop condition guarantees that this byte is there, so the result is taken without a
        // check.
        const std::uint8_t type = r.readU8().value();
        // Types past the last have no fields.
        if (type > static_cast<std::uint8_t>(DesktopType::Window)) continue;
        DesktopRecord rec;
        rec.type = static_cast<DesktopType>(type);
        // Records carry no length, so after a failed read the start of the next one cannot be
        // found. That is why the loop stops here instead of skipping ahead.
        if (!ReadRecord(r, rec).ok()) {
            QZReport::warning(
                "CGumpManager::LoadDesktop: a record of type %u is cut short; the rest is ignored\n", type);
            break;
        }
        if (HasSize(rec.type)) {
            rec.width = ClampSize(rec.width);
            rec.height = ClampSize(rec.height);
        }
        // The test comes after the whole record has been read, so dropping the icon leaves the
        // reader at the next type byte. Spells 0 to 63 are kept.
        if (rec.type == DesktopType::SpellIcon && rec.value >= kDesktopSpellCount) {
            QZReport::warning("CGumpManager::LoadDesktop: a spell icon of spell %u is dropped\n", rec.value);
            continue;
        }
        file.records.push_back(rec);
    }
    return file;
}

std::vector<std::uint8_t> WriteDesktopFile(const DesktopFile& file) {
    ByteWriter w;
    w.u32le(file.player);
    for (const DesktopRecord& rec : file.records) WriteRecord(w, rec);
    return w.take();
}

void ClampWindowRecord(DesktopRecord& record, std::int32_t desktopWidth, std::int32_t desktopHeight) {
    // A desktop without a size gives no usable limits, so the record is left as it is.
    if (desktopWidth <= 0 || desktopHeight <= 0) return;
    record.width = std::clamp(record.width, 1, desktopWidth);
    record.height = std::clamp(record.height, 1, desktopHeight);
    // The size must be clamped first: the upper limit here is then at least 0, as std::clamp
    // needs. On a desktop 1920 wide, a window 800 wide at x = 1500 moves to 1120.
    record.x = std::clamp(record.x, 0, desktopWidth - record.width);
    record.y = std::clamp(record.y, 0, desktopHeight - record.height);
}

void ClampPlace(std::int32_t& x, std::int32_t& y, std::int32_t width, std::int32_t height,
                std::int32_t screenWidth, std::int32_t screenHeight) {
    // For a window 200 wide on a screen 800 wide, 50 pixels are kept, so x may run from -150 to
    // 750. A window 20 wide keeps all 20 and x runs from 0 to 780. Negative sizes count as 0.
    const std::int32_t keepX = std::min(50, std::max(width, 0)), keepY = std::min(50, std::max(height, 0));
    // The outer max keeps the upper limit from falling below the lower one on a very small screen,
    // since std::clamp is undefined with reversed limits.
    x = std::clamp(x, keepX - std::max(width, 0), std::max(screenWidth - keepX, keepX - std::max(width, 0)));
    y = std::clamp(y, keepY - std::max(height, 0),
                   std::max(screenHeight - keepY, keepY - std::max(height, 0)));
}

void DesktopRestore::Load(const std::vector<DesktopRecord>& records, bool defaultDesktop,
                          std::uint32_t backpack, bool ghost, std::int64_t now) {
    m_table.clear();
    m_queue.clear();
    m_defaultDesktop = defaultDesktop;
    // Counting from the load makes the first request wait the full interval too.
    m_lastRequest = now;
    bool fullLogged = false;
    for (DesktopRecord rec : records) {
        const bool window = rec.type == DesktopType::Skills || (rec.type == DesktopType::Paperdoll && !ghost);
        if (rec.type != DesktopType::Container && rec.type != DesktopType::Spellbook && !window) continue;
        // The serial is replaced before the record reaches the table and the queue, because
        // PlaceRestoredGump looks the same serial up in both.
        if (rec.type == DesktopType::Container && defaultDesktop) {
            if (backpack == 0) continue;
            rec.serial = backpack;
        }
        // The count is checked after the filter above, so records of other types do not use up
        // entries. The flag limits the warning to one per load.
        if (m_table.size() == kMaxEntries) {
            if (!fullLogged)
                QZReport::warning("CGumpManager::LoadDesktop: more than 50 windows; the rest are ignored\n");
            fullLogged = true;
            continue;
        }
        m_table.push_back(rec);
        // The paperdoll and skills window are fetched through TakeSavedWindow and need no request.
        // For a ghost, containers and spellbooks enter the table but are not queued, so
        // PlaceRestoredGump finds nothing waiting for them.
        if (ghost || window) continue;
        // Two records can share a serial, as when several default containers all become the
        // backpack. PlaceRestoredGump erases a single queue entry, so a duplicate would be asked
        // for again after its window had opened.
        if (std::find(m_queue.begin(), m_queue.end(), rec.serial) == m_queue.end())
            m_queue.push_back(rec.serial);
        m_finished = false;
    }
    if (m_queue.empty()) m_finished = true;
}

void DesktopRestore::UpdateRestoreQueue(World& world, std::int64_t now) {
    // With the last turn at second 100, calls at 101 and 102 return here and the call at 103 goes
    // on. The time is renewed even if the turn then finds nothing to ask for.
    if (now - m_lastRequest < kRequestSeconds) return;
    m_lastRequest = now;
    if (!world.InGame()) {
        ClearRestoreQueue();
        return;
    }
    if (m_queue.empty()) return;
    // The first serial is asked for again every time until its window opens; one that left
    // the player is dropped.
    const std::uint32_t serial = m_queue.front();
    // Asking does not take the serial off the queue; PlaceRestoredGump does that when the window
    // arrives.
    if (world.InsidePlayer(serial)) {
        world.RequestOpen(serial);
        return;
    }
    // Dropping a serial uses up this turn, so the next one is asked for after another interval.
    m_queue.pop_front();
    if (m_queue.empty()) m_finished = true;
}

// The whole queue is searched, so a window that opens out of turn is matched as well. The result
// points into m_table and must not be kept across Load or TakeSavedWindow, which change that
// table.
const DesktopRecord* DesktopRestore::PlaceRestoredGump(std::uint32_t serial) {
    const auto waiting = std::find(m_queue.begin(), m_queue.end(), serial);
    if (waiting == m_queue.end()) return nullptr;
    // Once erased, the serial is no longer waited for, so opening the same window again later does
    // not move it back to its saved place.
    m_queue.erase(waiting);
    if (m_queue.empty()) m_finished = true;
    for (const DesktopRecord& rec : m_table)
        if (rec.serial == serial &&
            (rec.type == DesktopType::Container || rec.type == DesktopType::Spellbook))
            return &rec;
    return nullptr;
}

std::optional<DesktopRecord> DesktopRestore::TakeSavedWindow(DesktopType type) {
    const auto saved = std::find_if(m_table.begin(), m_table.end(),
                                    [type](const DesktopRecord& rec) { return rec.type == type; });
    if (saved == m_table.end()) return std::nullopt;
    // The record is copied first because the erase invalidates the element. Taking it out means
    // one saved record places one window.
    const DesktopRecord rec = *saved;
    m_table.erase(saved);
    return rec;
}

// The table is kept, so TakeSavedWindow still finds the paperdoll and skills entries after the
// queue is given up.
void DesktopRestore::ClearRestoreQueue() {
    m_queue.clear();
    m_finished = true;
}
