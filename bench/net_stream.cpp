// Benchmarks of the game stream: the receive mask and Huffman decoding against the bit-by-bit
// decoder, the receive mask against a plain byte loop, the keystream XOR against a plain
// Twofish encryption of the same bytes, and the framing and dispatch of a 64 KiB burst of
// small packets against a plain walk of it.
#include <benchmark/benchmark.h>
#include <nettle/twofish.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "AlternateTiming.h"
#include "shared/base/net/CStreamCipher.h"
#include "shared/base/net/Huffman.h"
#include "shared/base/net/PacketDispatch.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "support/testshard/HuffmanEncoder.h"

namespace {
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// A stream of world packets as a server sends them: moves, deletes, speech, status.
Bytes RealisticPackets(std::size_t size) {
    std::mt19937 random(7);
    Bytes out;
    while (out.size() < size) {
        switch (random() % 4) {
            case 0:
                out.insert(out.end(), {0x1D, 0x40, 0x00, 0x12, static_cast<std::uint8_t>(random())});
                break;
            case 1: {
                Bytes move(17, 0);
                move[0] = 0x77;
                for (std::size_t i = 1; i < move.size(); ++i)
                    move[i] = static_cast<std::uint8_t>(random() % 8);
                out.insert(out.end(), move.begin(), move.end());
                break;
            }
            case 2: {
                const char text[] = "Hail and well met, traveller!";
                out.insert(out.end(), {0x1C, 0x00, static_cast<std::uint8_t>(44 + sizeof text)});
                out.insert(out.end(), 41, 0);
                out.insert(out.end(), text, text + sizeof text);
                break;
            }
            default:
                out.insert(out.end(), {0xA1, 0x00, 0x00, 0x01, 0x00, 0x00, 0x64, 0x00, 0x50});
                break;
        }
    }
    return out;
}

// Encoded in chunks of about 1400 bytes, as the server flushes them.
Bytes EncodedStream(const Bytes& plain) {
    Bytes coded;
    for (std::size_t at = 0; at < plain.size(); at += 1400) {
        const auto chunk = testshard::HuffmanEncode(
            std::span(plain).subspan(at, std::min<std::size_t>(1400, plain.size() - at)));
        coded.insert(coded.end(), chunk.begin(), chunk.end());
    }
    return coded;
}

// Times `shipped` and `baseline` alternately and reports MB/s of each (of `bytes` a pass) and
// the ratio.
template <typename Shipped, typename Baseline>
void Compare(benchmark::State& state, std::size_t bytes, Shipped shipped, Baseline baseline) {
    Clock::duration shippedTime{}, baselineTime{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        shipped();
        const auto t1 = Clock::now();
        baseline();
        const auto t2 = Clock::now();
        shippedTime += t1 - t0;
        baselineTime += t2 - t1;
    }
    const double megabytes = static_cast<double>(bytes) * static_cast<double>(state.iterations()) / 1e6;
    const double shippedSeconds = std::chrono::duration<double>(shippedTime).count();
    const double baselineSeconds = std::chrono::duration<double>(baselineTime).count();
    state.counters["shipped_MBps"] = megabytes / shippedSeconds;
    state.counters["baseline_MBps"] = megabytes / baselineSeconds;
    state.counters["speedup"] = baselineSeconds / shippedSeconds;
}

void BM_HuffmanTableVsTree(benchmark::State& state) {
    const Bytes plain = RealisticPackets(1 << 20);
    const Bytes coded = EncodedStream(plain);
    Bytes received = coded, out(plain.size() + 16);
    CStreamCipher cipher;
    cipher.Init(0x7F000001);
    const ReceiveMask mask = DeriveReceiveMask(cipher.GetBlock());
    std::uint32_t maskPosition = 0;
    BuildHuffmanTree();
    // One call per 64 KiB of output, as one poll at most decodes that much.
    auto decode = [&](auto decoder, std::span<const std::uint8_t> stream) {
        std::size_t in = 0, written = 0;
        std::uint8_t bit = 0;
        while (in < stream.size()) {
            auto step =
                decoder(stream.subspan(in), bit,
                        std::span(out).subspan(written, std::min<std::size_t>(65536, out.size() - written)));
            if (step.written == 0 && step.consumedBytes == 0) break;
            in += step.consumedBytes;
            bit = step.bitPosition;
            written += step.written;
        }
        benchmark::DoNotOptimize(written);
    };
    // The shipped path masks each read of the received bytes, as the connection does, then
    // decodes them; the baseline only decodes, bit by bit. Figures are decoded output.
    Compare(
        state, plain.size(),
        [&] {
            for (std::size_t at = 0; at < received.size(); at += 1460)
                ApplyReceiveMask(
                    mask, maskPosition,
                    std::span(received).subspan(at, std::min<std::size_t>(1460, received.size() - at)));
            decode(DecodeHuffman, coded);
        },
        [&] { decode(DecodeHuffmanTree, coded); });
}
BENCHMARK(BM_HuffmanTableVsTree)->Unit(benchmark::kMillisecond);

void BM_ReceiveMaskVsByteLoop(benchmark::State& state) {
    Bytes data(1 << 20, 0x5A);
    CStreamCipher cipher;
    cipher.Init(0x7F000001);
    const ReceiveMask mask = DeriveReceiveMask(cipher.GetBlock());
    std::uint32_t position = 3, plainPosition = 3;
    Compare(
        state, data.size(),
        [&] {
            // As received: pieces of a typical read size.
            for (std::size_t at = 0; at < data.size(); at += 1460)
                ApplyReceiveMask(mask, position,
                                 std::span(data).subspan(at, std::min<std::size_t>(1460, data.size() - at)));
            benchmark::ClobberMemory();
        },
        [&] {
            for (auto& byte : data) byte ^= mask[plainPosition++ % 16];
            benchmark::ClobberMemory();
        });
}
BENCHMARK(BM_ReceiveMaskVsByteLoop)->Unit(benchmark::kMillisecond);

void BM_KeystreamVsTwofish(benchmark::State& state) {
    Bytes data(1 << 20, 0x11), encrypted(1 << 20);
    CStreamCipher cipher;
    cipher.Init(0x7F000001);
    twofish_ctx key;
    const std::uint8_t keyBytes[16] = {0x7F, 0, 0, 1, 0x7F, 0, 0, 1, 0x7F, 0, 0, 1, 0x7F, 0, 0, 1};
    twofish128_set_key(&key, keyBytes);
    Compare(
        state, data.size(),
        [&] {
            cipher.Crypt(data);
            benchmark::ClobberMemory();
        },
        [&] {
            twofish_encrypt(&key, data.size(), encrypted.data(), data.data());
            benchmark::ClobberMemory();
        });
}
BENCHMARK(BM_KeystreamVsTwofish)->Unit(benchmark::kMillisecond);

void BM_LoginScrambler(benchmark::State& state) {
    Bytes data(1 << 16, 0x22);
    LoginScrambler scrambler;
    scrambler.Init(0x7F000001, LoginScrambleKeys{1, 2, 3, 4, 5, 6, 7});
    for (auto _ : state) {
        scrambler.Apply(data);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_LoginScrambler);

velmor::Status EmptyHandler(PacketContext&, velmor::ByteReader) {
    return {};
}

// A 64 KiB burst of small packets framed and dispatched in one poll: packets per second of
// this thread's CPU time, and the ratio to a plain walk of the same burst in the same run.
// Both sides start from the burst in the buffer: its copy into the buffer is not timed.
void FrameBurst(benchmark::State& state, const Bytes& packet) {
    for (unsigned id = 0; id <= kLastPacketId; ++id)
        SetPacketHandler(static_cast<PacketId>(id), EmptyHandler);
    Bytes burst;
    while (burst.size() + packet.size() <= CClientSock::kBufferSize)
        burst.insert(burst.end(), packet.begin(), packet.end());
    const std::size_t packets = burst.size() / packet.size();
    Connections::shutdown();
    auto client = std::make_shared<CClientSock>();
    Connections::CurrentConnection() = client;
    Connections::Append(client);
    ThreadCpuClock::duration framed{}, walked{};
    std::size_t walkedPackets = 0;
    for (auto _ : state) {
        client->InjectReceived(burst);
        const auto t0 = ThreadCpuClock::now();
        client->DecodeAndDispatch();
        const auto t1 = ThreadCpuClock::now();
        // The baseline: the same burst walked by the same length table, reading only what
        // any framer must: the id's entry, a variable packet's length field, and whether the
        // whole packet is here.
        for (std::size_t at = 0; at < burst.size();) {
            const std::uint16_t entry = PacketLengths[burst[at]];
            if (entry == 0) break;
            std::size_t length = entry;
            if ((entry & kPacketVariable) != 0) {
                if (burst.size() - at < 3) break;
                length = std::size_t{burst[at + 1]} << 8 | burst[at + 2];
                if (length < 3) break;
            }
            if (burst.size() - at < length) break;
            at += length;
            ++walkedPackets;
        }
        benchmark::DoNotOptimize(walkedPackets);
        walked += ThreadCpuClock::now() - t1;
        framed += t1 - t0;
    }
    const double framedSeconds = std::chrono::duration<double>(framed).count();
    const double walkedSeconds = std::chrono::duration<double>(walked).count();
    state.counters["packets_per_s"] = static_cast<double>(packets * state.iterations()) / framedSeconds;
    state.counters["baseline_packets_per_s"] =
        static_cast<double>(packets * state.iterations()) / walkedSeconds;
    state.counters["ratio_to_baseline"] = walkedSeconds / framedSeconds;
    Connections::shutdown();
    ResetPacketHandlers();
}

void BM_FrameBurstOfTwoBytePackets(benchmark::State& state) {
    FrameBurst(state, {0x2C, 0x00});
}
void BM_FrameBurstOfFiveBytePackets(benchmark::State& state) {
    FrameBurst(state, {0x1D, 0x40, 0, 0, 1});
}
void BM_FrameBurstOfSpeech(benchmark::State& state) {
    Bytes speech(100, 'a');
    speech[0] = 0x1C;
    speech[1] = 0;
    speech[2] = 100;
    FrameBurst(state, speech);
}
BENCHMARK(BM_FrameBurstOfTwoBytePackets)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameBurstOfFiveBytePackets)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameBurstOfSpeech)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
