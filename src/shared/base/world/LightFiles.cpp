// Reading the light index and the light shapes.
#include "shared/base/world/LightFiles.h"

#include <algorithm>

#include "core/ByteReader.h"

// Turns the bytes of the two light files into one table slot per light type. ReadLightShapes first
// parses the index into entries, then has ReadLightShape cut out and clamp the values an entry
// names, and stores either the shape or the reason for its absence. The values are copied, so the
// result outlives the byte spans, and no state is kept between calls.
std::vector<LightIndexEntry> ReadLightIndex(std::span<const std::uint8_t> bytes) {
    std::vector<LightIndexEntry> entries;
    velmor::ByteReader reader(bytes);
    while (entries.size() < static_cast<std::size_t>(kLightTypeCount) &&
           reader.remaining() >= kLightIndexEntryBytes) {
        LightIndexEntry entry;
        entry.offset = *reader.readU32LE();
        entry.length = *reader.readU32LE();
        entry.width = *reader.readU16LE();
        entry.height = *reader.readU16LE();
        entries.push_back(entry);
    }
    return entries;
}

velmor::Result<LightShape> ReadLightShape(const LightIndexEntry& entry,
                                          std::span<const std::uint8_t> shapes) {
    LightShape shape;
    shape.width = entry.width;
    shape.height = entry.height;
    const std::size_t count = std::size_t{entry.width} * entry.height;
    if (count == 0) {
        // Both sides are cleared, so an entry of 0 x 44 leaves no height without values behind it.
        shape.width = shape.height = 0;
        return shape;
    }
    // The count is compared with the bytes left after the offset, because offset + count could
    // wrap where size_t has 32 bits. The first test keeps that subtraction from going below zero.
    if (entry.offset > shapes.size() || count > shapes.size() - entry.offset)
        return velmor::MakeError("shape of " + std::to_string(entry.width) + " x " +
                                 std::to_string(entry.height) + " at " + std::to_string(entry.offset) +
                                 " runs past the " + std::to_string(shapes.size()) + " bytes of the file");
    shape.values.resize(count);
    const auto source = shapes.subspan(entry.offset, count);
    std::transform(source.begin(), source.end(), shape.values.begin(), [](std::uint8_t byte) {
        // Byte 0xF6 reads as -10 and becomes 0; byte 40 becomes 31.
        return static_cast<std::uint8_t>(std::clamp<std::int32_t>(static_cast<std::int8_t>(byte), 0, 31));
    });
    return shape;
}

LightShapes ReadLightShapes(std::span<const std::uint8_t> index, std::span<const std::uint8_t> shapes) {
    LightShapes result;
    const std::vector<LightIndexEntry> entries = ReadLightIndex(index);
    for (std::int32_t type = 0; type < kLightTypeCount; ++type) {
        const auto slot = static_cast<std::size_t>(type);
        if (slot >= entries.size()) {
            result.problems[slot] = "light type " + std::to_string(type) + " lies past the index's " +
                                    std::to_string(entries.size()) + " entries";
            continue;
        }
        auto shape = ReadLightShape(entries[slot], shapes);
        if (shape) {
            result.shapes[slot] = std::move(shape.value());
        } else {
            result.problems[slot] = "light type " + std::to_string(type) + ": " + shape.error().message;
        }
    }
    return result;
}
