// The game connection's keystream (Twofish over a 256-byte block), the receive mask and
// the login connection's scrambler.
#pragma once

#include <nettle/twofish.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "shared/base/resources/NetSettings.h"

// Keystream: the bytes 00..FF encrypted with Twofish-128 in ECB mode under the seed's four
// wire bytes repeated four times; each used-up block is encrypted again in place.
class CStreamCipher {
public:
    static constexpr std::size_t kBlockSize = 256;

    void Reset() { m_position = 0; }
    // Keys the cipher and fills the block; the position is left as it is.
    void Init(std::uint32_t seed);
    // XORs the bytes in place with the next keystream bytes.
    void Crypt(std::span<std::uint8_t> bytes);
    const std::array<std::uint8_t, kBlockSize>& GetBlock() const { return m_block; }
    std::uint32_t Position() const { return m_position; }

private:
    twofish_ctx m_key{};
    std::array<std::uint8_t, kBlockSize> m_block{};
    std::uint32_t m_position = 0;  // 0..256; 256: the block is used up
};

using ReceiveMask = std::array<std::uint8_t, 16>;

// The MD5 digest of the first keystream block.
ReceiveMask DeriveReceiveMask(const std::array<std::uint8_t, CStreamCipher::kBlockSize>& block);
// XORs received bytes with mask[position mod 16]; the position runs on across calls.
void ApplyReceiveMask(const ReceiveMask& mask, std::uint32_t& position, std::span<std::uint8_t> bytes);

// The login scrambler: a keystream of one byte per byte from two 32-bit words. The stream
// does not depend on the data, so scrambling and descrambling are the same XOR.
class LoginScrambler {
public:
    void Init(std::uint32_t seed, const LoginScrambleKeys& keys);
    std::uint8_t Scramble(std::uint8_t byte);
    void Apply(std::span<std::uint8_t> bytes) {
        for (auto& byte : bytes) byte = Scramble(byte);
    }
    std::uint32_t K0() const { return m_k0; }
    std::uint32_t K1() const { return m_k1; }

private:
    std::uint32_t m_k0 = 0, m_k1 = 0;
    std::uint32_t m_e = 0, m_f = 0, m_g = 0;
};
