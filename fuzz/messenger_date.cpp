// Fuzz target: a mail date read by the messenger. A date that reads gives every field in its
// range and a shown text of month/day/two-digit year; one that does not leaves all fields zero.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "shared/base/chat/MessengerDate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    MessengerCalendar c;
    const std::int32_t result = ParseMessengerDate(c, text);
    if (result != 0) {
        if (result < -3 || c.second || c.minute || c.hour || c.day || c.month || c.year || c.weekday ||
            c.dayOfYear)
            std::abort();
        return 0;
    }
    const bool inRange = c.second >= 0 && c.second <= 59 && c.minute >= 0 && c.minute <= 59 && c.hour >= 0 &&
                         c.hour <= 23 && c.day >= 1 && c.day <= 31 && c.month >= 0 && c.month <= 11 &&
                         c.weekday >= 0 && c.weekday <= 6 && c.dayOfYear >= 0 && c.dayOfYear <= 365 &&
                         c.daylight == 0 && c.year + 1900 >= kMessengerMinYear - 1 &&
                         c.year + 1900 <= kMessengerMaxYear + 1;
    if (!inRange) std::abort();
    // The key and the date agree: a day later is 86400 seconds more.
    MessengerCalendar next = c;
    const std::int64_t key = MessengerTimeKey(c);
    next.day = 1;
    if (MessengerTimeKey(next) != key - std::int64_t{c.day - 1} * 86400) std::abort();
    if (MessengerDateText(c).size() < 6) std::abort();
    return 0;
}
