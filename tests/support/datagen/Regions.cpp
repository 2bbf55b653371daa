// Test-data writer for "regions.mul".
#include "support/datagen/Regions.h"

#include <algorithm>

#include "core/ByteReader.h"

namespace datagen {

namespace {

// Turns region records into the bytes of one of three layouts and stores them. The records have no
// length field, so names are cut or zero-padded to exactly 40 bytes and the numbers follow in a
// fixed order. Encoding and writing are separate, so a caller can change the bytes before
// WriteRegions stores them.
void Name(velmor::ByteWriter& out, const std::string& name) {
    const std::size_t n = std::min<std::size_t>(name.size(), 40);
    out.text(std::string_view(name).substr(0, n));
    out.zeros(40 - n);
}

// The cast keeps the bit pattern, so -128 goes out as 0xFF80, stored as 80 FF.
void I16(velmor::ByteWriter& out, std::int16_t v) {
    out.u16le(static_cast<std::uint16_t>(v));
}

}  // namespace

std::vector<std::uint8_t> EncodeRegions(std::int32_t layout, std::span<const RegionRecord> regions) {
    velmor::ByteWriter out;
    if (layout == 2) out.u16le(kRegionsLayout2);
    if (layout == 3) out.u16le(kRegionsLayout3);
    for (const RegionRecord& r : regions) {
        Name(out, r.name);
        I16(out, r.slot);
        for (const std::int16_t v : r.values) I16(out, v);
        out.u32le(r.extra);
        if (layout == 1) continue;
        Name(out, r.secondName);
        I16(out, r.value7);
        I16(out, r.value8);
        // The layout 3 extras sit on either side of the flag, so they cannot be appended to a
        // finished layout 2 record.
        if (layout == 3) I16(out, r.value9);
        out.u8(r.flag);
        if (layout == 3) I16(out, r.value10);
    }
    return out.take();
}

std::vector<RegionRecord> SampleRegions() {
    return {
        {"Velmor", 0, {0, 0, 0, 1000, 1000, 127}, 0, "the capital", 1, 2, 0, 1, 0},
        {"Greywood", 1, {1000, 0, -128, 1600, 800, 127}, 0, "the forest", 3, 4, 0, 0, 0},
    };
}

void WriteRegions(const Install& install, std::span<const std::uint8_t> bytes) {
    install.writeFile("regions.mul", bytes);
}

void WriteSampleRegions(const Install& install) {
    // Two records in layout 2 give 2 + 2 * 103 = 208 bytes.
    const std::vector<RegionRecord> regions = SampleRegions();
    WriteRegions(install, EncodeRegions(2, regions));
}

}  // namespace datagen
