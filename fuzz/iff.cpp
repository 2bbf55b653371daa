// Fuzz target: walks any bytes as an IFF file, entering every FORM and chunk and reading inside.
#include <cstddef>
#include <cstdint>
#include <span>

#include "Iff.h"

namespace {

// Walks the blocks of the current level; depth is bounded by the data (each FORM takes 12 bytes).
void Walk(Iff& iff, int depth) {
    while (!iff.atEndOfChunk() && depth < 200) {
        const IffTag tag = iff.getCurrentTag();
        if (tag == 0) return;
        if (iff.isForm(0)) {
            if (!iff.enterForm(0)) return;
            Walk(iff, depth + 1);
            if (!iff.exitForm(0)) return;
            continue;
        }
        if (!iff.enterChunk(tag)) return;
        (void)iff.charsLeft();
        (void)iff.getCurrentData();
        if ((tag & 1u) != 0) {
            (void)iff.readString();
        } else {
            (void)iff.readInt32((tag & 2u) != 0);
        }
        (void)iff.exitChunk(tag, (tag & 4u) != 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Iff iff(std::span<const std::uint8_t>(data, size));
    iff.setFileName("fuzz.iff");
    if (!iff.isForm(0) || !iff.enterForm(0)) return 0;
    Walk(iff, 1);
    (void)iff.exitForm(0);
    return 0;
}
