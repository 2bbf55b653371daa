// Short pixel copies for the drawers' inner loops: a sprite's row is tens of pixels, where a
// call to the library's copy and a loop's tail cost more than the pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Blocks of eight pixels are vector words (a compiler vector type: the optimiser does not
// reliably make one of a loop this short). A span that is not whole blocks ends with a block
// that overlaps the one before, which copies some pixels twice to the same result. Every
// block is read before any is written, so no read waits on a write to the same bytes.
#if defined(__GNUC__)
namespace pixel_blocks {
using Block8 = std::uint16_t __attribute__((vector_size(16)));
using Block4 = std::uint16_t __attribute__((vector_size(8)));
template <typename Block>
inline Block Load(const std::uint16_t* at) {
    Block block;
    std::memcpy(&block, at, sizeof block);
    return block;
}
template <typename Block>
inline void Store(std::uint16_t* at, Block block) {
    std::memcpy(at, &block, sizeof block);
}
// `source` where it is not 0, `dest` where it is.
template <typename Block>
inline Block NonZeroOver(Block source, Block dest) {
    const Block keep = source == 0;  // all ones where the source is 0
    return (source & ~keep) | (dest & keep);
}
}  // namespace pixel_blocks

// Copies `count` pixels; the spans do not overlap.
inline void CopyPixelBlocks(const std::uint16_t* source, std::uint16_t* dest, std::size_t count) {
    using namespace pixel_blocks;
    if (count >= 8) {
        const std::size_t last = count - 8;
        const Block8 tail = Load<Block8>(source + last);
        for (std::size_t i = 0; i < last; i += 8) Store(dest + i, Load<Block8>(source + i));
        Store(dest + last, tail);
    } else if (count >= 4) {
        const Block4 head = Load<Block4>(source), tail = Load<Block4>(source + count - 4);
        Store(dest, head);
        Store(dest + count - 4, tail);
    } else {
        for (std::size_t i = 0; i < count; ++i) dest[i] = source[i];
    }
}

// Copies the `count` pixels of `source` that are not 0 over `dest`; the spans do not overlap.
inline void CopyNonZeroPixelBlocks(const std::uint16_t* source, std::uint16_t* dest, std::size_t count) {
    using namespace pixel_blocks;
    if (count >= 8) {
        const std::size_t last = count - 8;
        const Block8 tail = NonZeroOver(Load<Block8>(source + last), Load<Block8>(dest + last));
        for (std::size_t i = 0; i < last; i += 8)
            Store(dest + i, NonZeroOver(Load<Block8>(source + i), Load<Block8>(dest + i)));
        Store(dest + last, tail);
    } else if (count >= 4) {
        const Block4 head = NonZeroOver(Load<Block4>(source), Load<Block4>(dest));
        const Block4 tail = NonZeroOver(Load<Block4>(source + count - 4), Load<Block4>(dest + count - 4));
        Store(dest, head);
        Store(dest + count - 4, tail);
    } else {
        for (std::size_t i = 0; i < count; ++i) dest[i] = source[i] != 0 ? source[i] : dest[i];
    }
}
#else
inline void CopyPixelBlocks(const std::uint16_t* source, std::uint16_t* dest, std::size_t count) {
    std::memcpy(dest, source, 2 * count);
}
inline void CopyNonZeroPixelBlocks(const std::uint16_t* source, std::uint16_t* dest, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) dest[i] = source[i] != 0 ? source[i] : dest[i];
}
#endif
