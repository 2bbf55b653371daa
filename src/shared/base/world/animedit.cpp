// Animated art: reading "animdata.mul" and stepping the animated objects.
#include "shared/base/world/animedit.h"

#include <algorithm>

#include "core/ByteReader.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/world/CDrawItem.h"
#include "shared/base/world/objects.h"

namespace {

// One row for each graphic from 0 to 0x3FFF. The vector keeps this size, so an index that passed
// the range check stays valid.
std::vector<AnimDataRow> g_rows(kAnimDataRows);
std::uint32_t g_tick = 0;
const AnimDataRow kNoRow{};

// Bytes become signed offsets, so 0xFF is read as -1. The frame count is capped before the current
// frame is tested against it: a stored count of 70 with current frame 65 gives count 64 and frame
// 0.
velmor::Status ReadRow(velmor::ByteReader& reader, AnimDataRow& row) {
    const auto offsets = TRY(reader.readBytes(64));
    std::transform(offsets.begin(), offsets.end(), row.offsets.begin(),
                   [](std::uint8_t b) { return static_cast<std::int8_t>(b); });
    row.currentFrame = TRY(reader.readU8());
    row.frameCount = TRY(reader.readU8());
    row.interval = TRY(reader.readU8());
    row.startDelay = TRY(reader.readU8());
    row.frameCount = std::min<std::uint8_t>(row.frameCount, 64);
    const std::uint8_t limit = std::max<std::uint8_t>(row.frameCount, 1);
    if (row.currentFrame >= limit) row.currentFrame = 0;
    return {};
}

}  // namespace

std::int32_t ReadAnimData(std::span<const std::uint8_t> bytes, std::vector<AnimDataRow>& rows) {
    velmor::ByteReader reader(bytes);
    std::int32_t read = 0;
    const auto count = static_cast<std::int32_t>(std::min<std::size_t>(rows.size(), kAnimDataRows));
    for (std::int32_t n = 0; n < count; ++n) {
        // A four-byte group header stands before rows 0, 8, 16 and so on.
        if (n % 8 == 0 && !reader.skip(4)) break;
        // The row is read into a copy, so one cut off halfway leaves the stored row whole. The
        // copy also carries lastAdvanced, which the file does not hold.
        AnimDataRow row = rows[static_cast<std::size_t>(n)];
        if (!ReadRow(reader, row)) break;
        rows[static_cast<std::size_t>(n)] = row;
        ++read;
    }
    return read;
}

std::vector<std::uint8_t> EncodeAnimDataRow(const AnimDataRow& row) {
    velmor::ByteWriter writer;
    for (std::int8_t offset : row.offsets) writer.u8(static_cast<std::uint8_t>(offset));
    writer.u8(row.currentFrame);
    writer.u8(row.frameCount);
    writer.u8(row.interval);
    writer.u8(row.startDelay);
    return writer.take();
}

void animCrap::reset() {
    std::fill(g_rows.begin(), g_rows.end(), AnimDataRow{});
    g_tick = 0;
}

void animCrap::startup() {
    reset();
    const FileStream file = FileManager::open("animdata.mul", "rb");
    if (!file) return;
    // A negative size counts as an empty file, and bytes past the 2048 groups are not read.
    const std::int64_t size = std::max<std::int64_t>(0, FileManager::getOpenFileSize(file));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min(size, kAnimDataFileSize)));
    const std::size_t got = bytes.empty() ? 0 : FileManager::read(bytes.data(), 1, bytes.size(), file);
    FileManager::close(file);
    // After a short read the unread tail is cut off; its zeros would otherwise be parsed as rows.
    bytes.resize(got);
    ReadAnimData(bytes, g_rows);
}

const AnimDataRow& animCrap::Row(std::int32_t graphic) {
    // Out-of-range graphics share one constant default row, so the caller can use the reference
    // without a null test.
    if (graphic < 0 || graphic >= kAnimDataRows) return kNoRow;
    return g_rows[static_cast<std::size_t>(graphic)];
}

std::uint32_t animCrap::Tick() {
    return g_tick;
}

void animCrap::Update() {
    ++g_tick;
    // Refiling leaves the list as it is, so the next object is taken as the walk goes.
    for (CObj* object = WorldLists().animated.Front(); object != nullptr;) {
        if (!IsValidDrawItem(object, __FILE__, __LINE__)) {
            QZReport::warning(
                "animCrap::Update: either pointer 'pObj' is not valid, or the data it points to is not "
                "valid. "
                "breaking out of loop.\n");
            return;
        }
        CObj* next = object->m_animatedLinks.next;
        if (object->IsCulled() || object->m_graphic >= kAnimDataRows) {
            object = next;
            continue;
        }
        AnimDataRow& row = g_rows[object->m_graphic];
        // Interval 0 is tested first because the remainder would divide by zero. With interval 8
        // and start delay 3 the row steps at ticks 5, 13 and 21.
        if (row.interval == 0 || (g_tick + row.startDelay) % row.interval != 0) {
            object = next;
            continue;
        }
        // The increment feeds the tile flags and height that make the sort key, so the object is
        // unfiled under the old value and filed again under the new one.
        object->RemoveFromDrawList();
        // The row is shared by its graphic: the first object reached in a tick advances it and the
        // others take the same frame.
        if (row.lastAdvanced != g_tick) {
            ++row.currentFrame;
            if (row.currentFrame >= row.frameCount) row.currentFrame = 0;
            row.lastAdvanced = g_tick;
        }
        object->m_increment = row.offsets[std::min<std::size_t>(row.currentFrame, row.offsets.size() - 1)];
        object->AddToDrawList();
        object = next;
    }
}
