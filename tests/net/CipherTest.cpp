// The keystream, the receive mask and the login scrambler, against known answers.
#include <gtest/gtest.h>
#include <nettle/twofish.h>

#include <array>
#include <string>
#include <vector>

#include "shared/base/net/CStreamCipher.h"
#include "shared/base/resources/NetSettings.h"

namespace {
// Checks the stream cipher, the receive mask and the login scrambler by comparing their output
// with fixed hex strings or with a second run cut up differently. Many tests feed in zero-filled
// buffers, so what comes back is the keystream or mask itself. Keystream() does this for the
// cipher, and Hex() turns raw bytes into lowercase text that a failed comparison can print. The
// split tests depend on state carried between calls: one object takes several pieces in order, and
// the joined result must match a single pass.
std::string Hex(const std::uint8_t* bytes, std::size_t count) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

std::vector<std::uint8_t> Keystream(std::uint32_t seed, std::size_t count) {
    CStreamCipher cipher;
    cipher.Reset();
    cipher.Init(seed);
    std::vector<std::uint8_t> bytes(count, 0);
    cipher.Crypt(bytes);
    return bytes;
}
}  // namespace

// This calls nettle directly and not CStreamCipher, so a failure here points at the library or its
// use, before the keystream tests are worth studying. The block is encrypted in place, and the
// length of 16 is exactly one Twofish block.
TEST(CStreamCipher, TwofishGivesThePublishedAnswer) {
    twofish_ctx context;
    const std::uint8_t key[16] = {};
    std::uint8_t block[16] = {};
    twofish128_set_key(&context, key);
    twofish_encrypt(&context, 16, block, block);
    EXPECT_EQ(Hex(block, 16), "9f589f5cf6122c32b6bfec2f2ae8c35a");
}

TEST(CStreamCipher, KeystreamAndMaskOfSeed7F000001) {
    const auto stream = Keystream(0x7F000001, 260);
    EXPECT_EQ(Hex(stream.data(), 16), "b31dd95046c764887de83057ed456ffc");
    // The 257th byte onward comes from the block encrypted a second time.
    EXPECT_EQ(Hex(stream.data() + 256, 4), "503b426c");

    CStreamCipher cipher;
    cipher.Init(0x7F000001);
    // The mask is derived from the block as Init leaves it, before Crypt has run.
    const ReceiveMask mask = DeriveReceiveMask(cipher.GetBlock());
    EXPECT_EQ(Hex(mask.data(), 16), "059266236714e362dc608cd6fe7c2569");
}

TEST(CStreamCipher, AnySplitOfTheStreamGivesTheSameBytes) {
    const auto whole = Keystream(0x12345678, 1000);
    CStreamCipher cipher;
    cipher.Init(0x12345678);
    std::vector<std::uint8_t> pieces(1000, 0);
    // Neighbouring cuts form the pieces, here of 1, 254, 1, 1, 43, 211, 2 and 487 bytes. They stop
    // just before, on and just after byte 256, and the piece from 511 to 513 straddles the next
    // block boundary.
    const std::size_t cuts[] = {0, 1, 255, 256, 257, 300, 511, 513, 1000};
    for (std::size_t i = 0; i + 1 < std::size(cuts); ++i)
        cipher.Crypt(std::span(pieces).subspan(cuts[i], cuts[i + 1] - cuts[i]));
    EXPECT_EQ(pieces, whole);
}

TEST(ReceiveMask, PositionRunsOnAcrossCalls) {
    ReceiveMask mask;
    for (std::size_t i = 0; i < 16; ++i) mask[i] = static_cast<std::uint8_t>(0x10 + i);
    std::uint32_t position = 0;
    std::vector<std::uint8_t> first(5, 0), second(40, 0);
    ApplyReceiveMask(mask, position, first);
    ApplyReceiveMask(mask, position, second);
    // ApplyReceiveMask advances the caller's position by the bytes handled, 5 + 40 = 45, and does
    // not wrap it at 16.
    EXPECT_EQ(position, 45u);
    EXPECT_EQ(first[4], 0x14);
    EXPECT_EQ(second[0], 0x15);
    EXPECT_EQ(second[11], 0x10);  // the 17th byte of the connection uses mask byte 0
    for (std::size_t i = 0; i < second.size(); ++i) EXPECT_EQ(second[i], mask[(i + 5) % 16]);
}

TEST(LoginScrambler, IsItsOwnInverseAndRunsAcrossPackets) {
    const LoginScrambleKeys keys{0x1234, 0x5678, 0x9ABC, 0xDEF0, 0x11111111, 0x22222222, 0x33333333};
    std::vector<std::uint8_t> data(100);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
    LoginScrambler client, server;
    client.Init(0x7F000001, keys);
    server.Init(0x7F000001, keys);
    std::vector<std::uint8_t> wire = data;
    // The client scrambles 30 and then 70 bytes while the server undoes 100 in one call, so state
    // must carry over between calls.
    client.Apply(std::span(wire).first(30));
    client.Apply(std::span(wire).subspan(30));
    EXPECT_NE(wire, data);
    server.Apply(wire);
    EXPECT_EQ(wire, data);
}

TEST(LoginScrambler, EveryConstantReachesTheOutput) {
    // With the update as written, E reaches the output only through its odd bits and C, D
    // and F only through their even bits; A, B and G through every bit.
    const LoginScrambleKeys base{0x1111, 0x2222, 0x3333, 0x4444, 0x55555555, 0x66666666, 0x77777777};
    auto stream = [](const LoginScrambleKeys& keys) {
        LoginScrambler scrambler;
        scrambler.Init(0xC0A80001, keys);
        std::vector<std::uint8_t> bytes(64, 0);
        scrambler.Apply(bytes);
        return bytes;
    };
    const auto reference = stream(base);
    struct Flip {
        const char* name;
        void (*apply)(LoginScrambleKeys&);
    };
    const Flip flips[] = {
        {"A", [](LoginScrambleKeys& k) { k.a ^= 0x0100; }},
        {"B", [](LoginScrambleKeys& k) { k.b ^= 0x8000; }},
        {"C", [](LoginScrambleKeys& k) { k.c ^= 0x0001; }},
        {"D", [](LoginScrambleKeys& k) { k.d ^= 0x0004; }},
        {"E", [](LoginScrambleKeys& k) { k.e ^= 0x2; }},
        {"F", [](LoginScrambleKeys& k) { k.f ^= 0x10; }},
        {"G", [](LoginScrambleKeys& k) { k.g ^= 0x80000000u; }},
    };
    for (const Flip& flip : flips) {
        // Starting from a fresh copy keeps the flips from adding up, so a failure names one
        // constant.
        LoginScrambleKeys keys = base;
        flip.apply(keys);
        EXPECT_NE(stream(keys), reference) << flip.name;
    }
    EXPECT_NE(stream(LoginScrambleKeys{}), reference);
}

TEST(LoginScrambleKeys, ParsesSevenHexValues) {
    auto keys = ParseLoginScrambleKeys("0x1234, abcd,0,FFFF, 0xDEADBEEF,1,2");
    ASSERT_TRUE(keys.ok()) << keys.error().message;
    EXPECT_EQ(*keys, (LoginScrambleKeys{0x1234, 0xABCD, 0, 0xFFFF, 0xDEADBEEF, 1, 2}));
    // The bad inputs cover too few and too many values, an empty field, a non-hex digit, a first
    // value over 16 bits (10000) and a last value over 32 bits (100000000).
    for (const char* bad : {"", "1,2,3", "1,2,3,4,5,6,7,8", "10000,0,0,0,0,0,0", "1,2,3,4,5,6,x",
                            "1,2,3,4,5,6,100000000", "1,,3,4,5,6,7"})
        EXPECT_FALSE(ParseLoginScrambleKeys(bad).ok()) << bad;
}
