// AnimInfo: reading "animinfo.mul".
#include "shared/base/render/AnimInfo.h"

#include <string>

#include "core/ByteReader.h"

// Fills the table body by body from the front until 1000 entries are read or fewer than two bytes
// remain, so 5 bytes set two bodies and the rest keep their defaults.
velmor::Result<AnimInfoTable> ReadAnimInfo(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 2)
        return velmor::MakeError("animinfo.mul of " + std::to_string(bytes.size()) + " bytes holds no entry");
    velmor::ByteReader reader(bytes);
    AnimInfoTable table;
    for (auto& entry : table.entries) {
        if (reader.remaining() < 2) break;
        entry[0] = TRY(reader.readU8());
        entry[1] = TRY(reader.readU8());
        ++table.entriesRead;
    }
    return table;
}
