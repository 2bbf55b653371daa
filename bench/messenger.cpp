// Benchmarks: "/s" lists parsed into the message store (sorted inserts with their shifts):
// 1999 short messages, and a longest line of complete dated ones; an address book of 1999
// entries; and the messages list making the 500 rows it shows from a full store. Each against a
// plain copy of the same text in the same iteration; the list both built again over the 500 rows
// it shows and opened from its headers.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "AlternateTiming.h"
#include "SampleGumpInstall.h"
#include "shared/base/chat/MessengerLists.h"
#include "shared/base/chat/MessengerStore.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/ui/CGump.h"
#include "support/datagen/FontsUnicode.h"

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

// The sample install's art and fonts, for the list's frame, its scroll bar and its cells.
struct Install {
    SampleGumpInstall sample{"bench-messenger"};
    Install() {
        const auto& unifont = datagen::SampleUnicodeFontFile();
        for (std::int32_t font = 0; font < kUnicodeFontCount; ++font) UnicodeUseFontData(font, unifont);
    }
};

// A full store whose first group (500 messages for "anna") is open, in a list tall enough for
// the group's header and 499 of its messages: 500 rows, each a gump with its text cells. The
// baseline copies the texts the rows show.
struct FullList {
    MessageListGump* list = nullptr;
    std::vector<std::u16string> shown, copy;

    FullList() {
        static Install install;
        // A received line holds at most 30000 units, so the store is filled by blocks of lines.
        std::string text;
        for (int i = 0; i < 1999; ++i) {
            const std::string to = i < 500 ? "anna" : "p" + std::to_string(i % 97);
            text += std::to_string(1000 + i) + "\nTo: \"" + to + "\" <a@velmor>\r\nFrom: \"sender" +
                    std::to_string(i % 97) + "\" <s@velmor>\r\nDate: Fri, Mar " + std::to_string(1 + i % 28) +
                    " 12:34:56 2001 PST\r\nSubject: meeting " + std::to_string(i) +
                    "\r\nRead: " + std::to_string(i % 2) + "\r\n";
            if (i % 100 == 99 || i == 1998) {
                ParseMessengerMessageList(Wide(text));
                text.clear();
            }
        }
        list = CreateGump<MessageListGump>(nullptr, nullptr);
        list->SetBounds(0, 0, 640, kMessengerRowHeight * 501);
        const std::int32_t frame = list->m_height - (list->m_bottom - list->m_top);
        list->SetBounds(0, 0, 640, kMessengerRowHeight * 501 + frame);
        for (std::int32_t i = 0; i < 499; ++i) {
            const std::optional<MessengerMessage> message = CopyMessengerMessage(i);
            if (!message) break;
            shown.push_back(message->fromName);
            shown.push_back(message->subject);
            shown.push_back(message->dateText);
        }
    }
    ~FullList() {
        DeleteGump(list);
        ResetMessengerStores();
    }
    FullList(const FullList&) = delete;
    FullList& operator=(const FullList&) = delete;

    // With the group open (its first message selected) or closed: 500 rows, or the 98 headers.
    void Show(bool open) {
        list->m_selStart = list->m_selEnd = open ? 0 : -1;
        list->RebuildRows();
        benchmark::DoNotOptimize(list->m_rows.data());
    }
    void CopyShown() {
        copy = shown;
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    void Report(benchmark::State& state, const AlternateTimes& times) const {
        state.counters["stored"] = static_cast<double>(MessengerMessageCount());
        state.counters["rows"] = static_cast<double>(list->m_rows.size());
        state.counters["ms_per_rebuild"] = times.workSeconds * 1e3 / static_cast<double>(state.iterations());
        state.counters["ratio_to_copy"] =
            times.baselineSeconds > 0 ? times.workSeconds / times.baselineSeconds : 0;
    }
};

// The list built again over the 500 rows it shows (a click on a row, a new list, a scroll step).
void BM_RebuildRows500(benchmark::State& state) {
    FullList full;
    full.Show(true);
    const AlternateTimes times = TimeAlternately(
        state, [&] { full.Show(true); }, [&] { full.CopyShown(); });
    full.Report(state, times);
}
BENCHMARK(BM_RebuildRows500)->Unit(benchmark::kMillisecond);

// The player opens the group: from the 98 headers to 500 rows, most of them made anew.
void BM_OpenGroupRows500(benchmark::State& state) {
    FullList full;
    const AlternateTimes times = TimeAlternatelyPrepared(
        state, [&] { full.Show(false); }, [&] { full.Show(true); }, [&] { full.CopyShown(); });
    full.Report(state, times);
}
BENCHMARK(BM_OpenGroupRows500)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
