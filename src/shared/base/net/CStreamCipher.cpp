// The game connection's keystream (Twofish over a 256-byte block), the receive mask and
// the login connection's scrambler.
#include "shared/base/net/CStreamCipher.h"

#include <nettle/md5.h>

#include <algorithm>
#include <cstring>

// Spreads the seed over the 16-byte key with its high byte first: 0x01020304 gives 01 02 03 04
// four times over. The block is then encrypted once, so it already holds keystream before the
// first Crypt. Because m_position is not touched, a cipher that has been used before needs Reset
// as well to start at the block's first byte.
void CStreamCipher::Init(std::uint32_t seed) {
    std::uint8_t key[TWOFISH128_KEY_SIZE];
    for (std::size_t i = 0; i < sizeof key; ++i)
        key[i] = static_cast<std::uint8_t>(seed >> (24 - 8 * (i % 4)));
    twofish128_set_key(&m_key, key);
    for (std::size_t i = 0; i < kBlockSize; ++i) m_block[i] = static_cast<std::uint8_t>(i);
    twofish_encrypt(&m_key, kBlockSize, m_block.data(), m_block.data());
}

// Works in runs that end at the block's edge. With m_position at 250, ten bytes take 6 from this
// block, then the block is encrypted again and 4 come from the new one, leaving m_position at 4.
void CStreamCipher::Crypt(std::span<std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // The block is renewed only when another byte needs it, so after exactly 256 bytes
        // GetBlock still returns the old one.
        if (m_position >= kBlockSize) {
            twofish_encrypt(&m_key, kBlockSize, m_block.data(), m_block.data());
            m_position = 0;
        }
        const std::size_t run = std::min(bytes.size() - done, kBlockSize - m_position);
        std::uint8_t* out = bytes.data() + done;
        const std::uint8_t* key = m_block.data() + m_position;
        for (std::size_t i = 0; i < run; ++i) out[i] ^= key[i];
        done += run;
        m_position += static_cast<std::uint32_t>(run);
    }
}

// The block is overwritten as the keystream runs on, so the digest has to be taken before Crypt
// goes past its first 256 bytes.
ReceiveMask DeriveReceiveMask(const std::array<std::uint8_t, CStreamCipher::kBlockSize>& block) {
    md5_ctx context;
    md5_init(&context);
    md5_update(&context, block.size(), block.data());
    ReceiveMask mask{};
    md5_digest(&context, mask.size(), mask.data());
    return mask;
}

void ApplyReceiveMask(const ReceiveMask& mask, std::uint32_t& position, std::span<std::uint8_t> bytes) {
    // Doubled so that a run of 16 starting anywhere in the mask reads straight through.
    std::uint8_t doubled[32];
    for (std::size_t i = 0; i < 32; ++i) doubled[i] = mask[i % 16];
    std::size_t i = 0;
    const std::size_t start = position % 16;
    // Two machine words a run of 16.
    std::uint64_t low, high;
    // start is at most 15, so these two reads end at doubled[30] at the latest. Loading and
    // storing through memcpy keeps the byte order and needs no alignment.
    std::memcpy(&low, doubled + start, 8);
    std::memcpy(&high, doubled + start + 8, 8);
    for (; i + 16 <= bytes.size(); i += 16) {
        std::uint64_t a, b;
        std::memcpy(&a, bytes.data() + i, 8);
        std::memcpy(&b, bytes.data() + i + 8, 8);
        a ^= low;
        b ^= high;
        std::memcpy(bytes.data() + i, &a, 8);
        std::memcpy(bytes.data() + i + 8, &b, 8);
    }
    // Whole runs of 16 leave the mask's phase unchanged, so the tail of up to 15 bytes begins at
    // start again.
    for (std::size_t j = 0; i < bytes.size(); ++i, ++j) bytes[i] ^= doubled[start + j];
    // Wrapping at 2^32 does no harm, since that is a multiple of 16.
    position += static_cast<std::uint32_t>(bytes.size());
}

void LoginScrambler::Init(std::uint32_t seed, const LoginScrambleKeys& keys) {
    const std::uint32_t inverse = ~seed;
    // Seed 0x12345678 has the inverse 0xEDCBA987, so before the keys are mixed in m_k0 is
    // 0xA9875678 and m_k1 is 0xEDCB1234.
    m_k0 = ((seed & 0xFFFF) ^ keys.a) | (((inverse & 0xFFFF) ^ keys.b) << 16);
    m_k1 = (((inverse >> 16) ^ keys.c) << 16) | ((seed >> 16) ^ keys.d);
    m_e = keys.e;
    m_f = keys.f;
    m_g = keys.g;
}

// Each call moves the state on by one byte, so bytes must pass through once and in stream order.
std::uint8_t LoginScrambler::Scramble(std::uint8_t byte) {
    const std::uint8_t out = byte ^ static_cast<std::uint8_t>(m_k0);
    // Both words step from the old pair, hence the copies. m_k1 shifts twice, taking the low bit
    // of the old m_k0 in at the top each time; m_k0 shifts once and takes the low bit of the old
    // m_k1.
    const std::uint32_t k0 = m_k0, k1 = m_k1;
    m_k1 = ((((k1 >> 1) | (k0 << 31)) ^ m_e) >> 1 | (k0 << 31)) ^ m_f;
    m_k0 = ((k0 >> 1) | (k1 << 31)) ^ m_g;
    return out;
}
