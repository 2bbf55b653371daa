// Benchmarks: "/s" lists parsed into the message store (sorted inserts with their shifts):
// 1999 short messages, and a longest line of complete dated ones; and an address book of 1999
// entries. Each against a plain copy of the same text in the same iteration.
#include <benchmark/benchmark.h>

#include <string>

#include "AlternateTiming.h"
#include "shared/base/chat/MessengerStore.h"

namespace {

std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// The most messages one received line can carry: 1999 blocks of 15 units, an id and a
// recipient out of order, so that most inserts shift.
std::u16string ShortMessageList() {
    std::string text;
    for (int i = 0; i < 1999; ++i) {
        const int to = (i * 13) % 97;
        text += std::to_string(1000 + i) + "\nTo: \"p" + (to < 10 ? "0" : "") + std::to_string(to) + "\"\n";
    }
    return Wide(text);
}

// A line of 30000 units full of complete messages, their dates out of order.
std::u16string FullMessageList() {
    std::string text;
    for (int i = 0;; ++i) {
        const int day = 1 + (i * 7919) % 28, hour = (i * 31) % 24;
        const std::string block = std::to_string(1000 + i) + "\nTo: \"player" +
                                  std::to_string((i * 13) % 40) + "\" <p" + std::to_string(i % 40) +
                                  "@velmor>\r\nFrom: \"sender" + std::to_string(i % 97) +
                                  "\" <s@velmor>\r\nDate: Fri, Mar " + std::to_string(day) + " " +
                                  std::to_string(hour) + ":34:56 2001 PST\r\nSubject: meeting " +
                                  std::to_string(i) + "\r\nRead: " + std::to_string(i % 2) + "\r\n";
        if (text.size() + block.size() > kMaxMessengerTextUnits) break;
        text += block;
    }
    return Wide(text);
}

// 1999 entries in one line, out of order, every 50th marked.
std::u16string AddressList() {
    std::string text;
    for (int i = 0; i < 1999; ++i) {
        const std::string n = std::to_string(10000 + (i * 7919) % 1999).substr(1);
        text += "\"f" + n + "\" <x>" + (i % 50 == 0 ? "(\x01)" : "") + "\n";
    }
    text += ".\n";
    return Wide(text);
}

// Parses `text` with `handle` (the "/s" or "/b" line) and copies it, alternately.
void Measure(benchmark::State& state, std::u16string (*make)(), void (*handle)(std::u16string_view),
             std::size_t (*count)()) {
    const std::u16string text = make();
    std::u16string copy;
    const AlternateTimes times = TimeAlternately(
        state,
        [&] {
            handle(text);
            benchmark::DoNotOptimize(count());
        },
        [&] {
            copy = text;
            benchmark::DoNotOptimize(copy.data());
            benchmark::ClobberMemory();
        });
    state.counters["stored"] = static_cast<double>(count());
    state.counters["ms_per_list"] = times.workSeconds * 1e3 / static_cast<double>(state.iterations());
    state.counters["ratio_to_copy"] =
        times.baselineSeconds > 0 ? times.workSeconds / times.baselineSeconds : 0;
    ResetMessengerStores();
}

void BM_MessageList1999(benchmark::State& state) {
    Measure(state, ShortMessageList, HandleMessengerListLine, MessengerMessageCount);
}
BENCHMARK(BM_MessageList1999)->Unit(benchmark::kMillisecond);

void BM_MessageListFullLineDated(benchmark::State& state) {
    Measure(state, FullMessageList, HandleMessengerListLine, MessengerMessageCount);
}
BENCHMARK(BM_MessageListFullLineDated)->Unit(benchmark::kMillisecond);

void BM_AddressList1999(benchmark::State& state) {
    Measure(state, AddressList, HandleMessengerAddressLine, MessengerAddressCount);
}
BENCHMARK(BM_AddressList1999)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
