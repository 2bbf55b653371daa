// Fuzz target: the bounded byte reader, driven by a script taken from the input itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/ByteReader.h"

namespace {

// Each script byte picks a read; the reader must never move on a failed read nor pass its end.
void Run(velmor::ByteReader& reader, velmor::ByteReader& script, int depth) {
    while (!script.atEnd()) {
        const std::uint8_t op = script.readU8().valueOr(0);
        const std::size_t before = reader.offset();
        bool ok = true;
        switch (op % 12) {
            case 0:
                ok = reader.readU8().ok();
                break;
            case 1:
                ok = reader.readU16LE().ok();
                break;
            case 2:
                ok = reader.readU16BE().ok();
                break;
            case 3:
                ok = reader.readI32LE().ok();
                break;
            case 4:
                ok = reader.readU32BE().ok();
                break;
            case 5:
                ok = reader.readU64LE().ok();
                break;
            case 6:
                ok = reader.readBytes(script.readU8().valueOr(0)).ok();
                break;
            case 7:
                ok = reader.readCString().ok();
                break;
            case 8:
                ok = reader.readFixedString(script.readU8().valueOr(0)).ok();
                break;
            case 9:
                ok = reader.skip(script.readU8().valueOr(0)).ok();
                break;
            case 10:
                ok = reader.seek(script.readU8().valueOr(0)).ok();
                break;
            case 11: {
                auto child = reader.sub(script.readU8().valueOr(0));
                ok = child.ok();
                if (ok && depth < 8) Run(*child, script, depth + 1);
                break;
            }
        }
        if (reader.offset() > reader.size()) std::abort();
        if (!ok && reader.offset() != before) std::abort();
    }
}

}  // namespace

// Layout: u8 script length, the script, then the data the script reads.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t scriptSize = data[0] < size - 1 ? data[0] : size - 1;
    velmor::ByteReader script(data + 1, scriptSize);
    velmor::ByteReader reader(data + 1 + scriptSize, size - 1 - scriptSize);
    Run(reader, script, 0);
    return 0;
}
