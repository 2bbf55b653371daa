// The messenger's mail dates, read into UTC fields without the host's time zone.
#include "shared/base/chat/MessengerDate.h"

#include <array>
#include <optional>

namespace {

// Reads a mail date such as "Sat Jan 01 20:30:00 2000 PST" into UTC calendar fields, and derives a
// sort key and a short display text from them. ParseMessengerDate splits the text into words,
// reads each one with a small parser that returns nothing on bad input, and checks the ranges
// before doing arithmetic. The local time then becomes a count of seconds, is shifted by the zone
// and is split back into fields. Both directions rest on a day count in which 1 January 1970 is
// day 0.
constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int32_t kDateFields = 5;  // weekday, month, day, time, year; the zone is optional
// Failure results of ParseMessengerDate: text with no words, a field missing or unreadable, and
// readable fields that name no accepted date or time. Success is 0.
constexpr std::int32_t kFormatError = -2, kCalendarError = -3, kBlank = -1;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A run of digits, held at 99999 so that no value overflows; nothing for an empty run or any
// other character.
std::optional<std::int32_t> Digits(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::int32_t value = 0;
    for (char c : text) {
        if (!IsDigit(c)) return std::nullopt;
        // The loop goes on after the cap is reached, so a stray character at the end of a long
        // number is still rejected. The largest intermediate value, 999999, fits easily.
        value = std::min(value * 10 + (c - '0'), 99999);
    }
    return value;
}

// 0-11 by the letters, or nothing.
std::optional<std::int32_t> Month(std::string_view word) {
    // Three letters are required, but only those needed to tell the months apart are compared, and
    // anything after the third is ignored. "June" gives 5 through its N, and "July" gives 6.
    if (word.size() < 3 || !IsLetter(word[0]) || !IsLetter(word[1]) || !IsLetter(word[2]))
        return std::nullopt;
    const char a = Upper(word[0]), b = Upper(word[1]), c = Upper(word[2]);
    switch (a) {
        case 'A':
            return b == 'P' ? 3 : 7;
        case 'D':
            return 11;
        case 'F':
            return 1;
        case 'J':
            return b == 'A' ? 0 : c == 'N' ? 5 : 6;
        case 'M':
            return c == 'R' ? 2 : 4;
        case 'N':
            return 10;
        case 'O':
            return 9;
        case 'S':
            return 8;
        default:
            return std::nullopt;
    }
}

// The zone's offset from UTC in minutes, or nothing for a word outside the table.
std::optional<std::int32_t> ZoneOffset(std::string_view word) {
    // The word's length selects the form: one letter, two characters, a three-letter name, or a
    // sign with four digits. One letter other than J, and any two characters, count as UTC.
    switch (word.size()) {
        case 1: {
            const char a = Upper(word[0]);
            return a >= 'A' && a <= 'Z' && a != 'J' ? std::optional<std::int32_t>(0) : std::nullopt;
        }
        case 2:
            return 0;
        case 3: {
            // The middle letter separates standard time from daylight time: EST gives -300 and EDT
            // -240.
            const bool standard = Upper(word[1]) == 'S';
            switch (Upper(word[0])) {
                case 'C':
                    return standard ? -360 : -300;
                case 'E':
                    return standard ? -300 : -240;
                case 'G':
                    return 0;
                case 'M':
                    return standard ? -420 : -360;
                case 'P':
                    return standard ? -480 : -420;
                default:
                    return std::nullopt;
            }
        }
        case 5: {
            if (word[0] != '+' && word[0] != '-') return std::nullopt;
            const auto hours = Digits(word.substr(1, 2)), minutes = Digits(word.substr(3, 2));
            if (!hours || !minutes || *minutes > 59) return std::nullopt;
            // Hours and minutes are combined before the sign is applied, so "-0330" gives -210,
            // not -150.
            const std::int32_t offset = *hours * 60 + *minutes;
            return word[0] == '-' ? -offset : offset;
        }
        default:
            return std::nullopt;
    }
}

bool IsLeap(std::int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// month0 counts from 0 and indexes the table unchecked, so it must be 0 to 11, as Month
// guarantees. February has 29 days in 2000 but 28 in 1900.
std::int32_t DaysInMonth(std::int64_t year, std::int32_t month0) {
    static constexpr std::array<std::int32_t, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month0 == 1 && IsLeap(year) ? 29 : kDays[static_cast<std::size_t>(month0)];
}

struct Civil {
    std::int64_t year;
    std::int32_t month;  // 1-12
    std::int32_t day;
};

// The inverse of MessengerDaysFromCivil.
Civil CivilFromDays(std::int64_t days) {
    // Moves the origin to 1 March of year 0. With years starting in March the leap day comes last,
    // so it does not disturb the month arithmetic. Day 0 becomes 719468, which gives era 4, year
    // 369 of that era and day 306 of the year, and so 1 January 1970.
    days += 719468;
    // An era is 400 years or 146097 days. Division truncates toward zero, so negative values are
    // lowered first to round down and keep dayOfEra from going negative.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Five months from March on have 153 days together, which lets a division find the month: 0 is
    // March, and 10 and 11 are January and February of the next calendar year.
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    const auto day = static_cast<std::int32_t>(dayOfYear - (153 * mp + 2) / 5 + 1);
    const auto month = static_cast<std::int32_t>(mp < 10 ? mp + 3 : mp - 9);
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// The fields separated by white space, up to the first zero byte; at most six are kept.
struct Words {
    // The views point into the text given to Split, so that text must outlive them.
    std::array<std::string_view, kDateFields + 1> word;
    std::size_t count = 0;
};

Words Split(std::string_view text) {
    if (const std::size_t zero = text.find('\0'); zero != std::string_view::npos) text = text.substr(0, zero);
    Words words;
    std::size_t i = 0;
    // Stops after six words, so text after the zone is ignored.
    while (words.count < words.word.size()) {
        while (i < text.size() && IsSpace(text[i])) ++i;
        if (i == text.size()) break;
        const std::size_t start = i;
        while (i < text.size() && !IsSpace(text[i])) ++i;
        words.word[words.count++] = text.substr(start, i - start);
    }
    return words;
}

// Clears the calendar, so a failed parse leaves no fields from an earlier date.
std::int32_t Fail(MessengerCalendar& calendar, std::int32_t result) {
    calendar = MessengerCalendar{};
    return result;
}

}  // namespace

// month is 1 to 12. January and February count as the end of the previous year, which puts the
// leap day last. For 1 March 2000 the era is 5 and the day within it 0, so the result is 5 *
// 146097 - 719468 = 11017.
std::int64_t MessengerDaysFromCivil(std::int64_t year, std::int32_t month, std::int32_t day) {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

std::int32_t ParseMessengerDate(MessengerCalendar& calendar, std::string_view text) {
    const Words words = Split(text);
    if (words.count == 0) return Fail(calendar, kBlank);
    if (words.count < kDateFields) return Fail(calendar, kFormatError);
    // words[0] is the weekday, which the date itself decides.
    const auto month = Month(words.word[1]);
    const auto day = Digits(words.word[2]);
    const std::string_view time = words.word[3];
    const std::size_t colon1 = time.find(':');
    const std::size_t colon2 = colon1 == std::string_view::npos ? colon1 : time.find(':', colon1 + 1);
    // Two colons are required, so "12:30" is a format error. A third one ends up in the seconds,
    // where Digits rejects it.
    if (colon2 == std::string_view::npos) return Fail(calendar, kFormatError);
    const auto hour = Digits(time.substr(0, colon1));
    const auto minute = Digits(time.substr(colon1 + 1, colon2 - colon1 - 1));
    const auto second = Digits(time.substr(colon2 + 1));
    const auto year = Digits(words.word[4]);
    const auto zone =
        words.count > kDateFields ? ZoneOffset(words.word[kDateFields]) : std::optional<std::int32_t>(0);
    if (!month || !day || !hour || !minute || !second || !year || !zone) return Fail(calendar, kFormatError);
    // The month was found by name and is already 0 to 11, so DaysInMonth can use it here. A second
    // of 60 is accepted for leap seconds and carries over: 23:59:60 becomes 00:00:00 of the next
    // day.
    if (*year < kMessengerMinYear || *year > kMessengerMaxYear || *day < 1 ||
        *day > DaysInMonth(*year, *month) || *hour > 23 || *minute > 59 || *second > 60)
        return Fail(calendar, kCalendarError);

    const std::int64_t local = MessengerDaysFromCivil(*year, *month + 1, *day) * kSecondsPerDay +
                               *hour * 3600 + *minute * 60 + *second;
    // The offset is local time minus UTC, so it is subtracted. 20:30 on 1 January with PST, -480
    // minutes, becomes 04:30 on 2 January.
    const std::int64_t utc = local - std::int64_t{*zone} * 60;
    std::int64_t days = utc / kSecondsPerDay, rest = utc % kSecondsPerDay;
    // Before 1970 the remainder can be negative. For -3600 seconds it becomes 82800 and the day
    // -1, which is 23:00 on 31 December 1969.
    if (rest < 0) {
        rest += kSecondsPerDay;
        --days;
    }
    const Civil civil = CivilFromDays(days);
    calendar.second = static_cast<std::int32_t>(rest % 60);
    calendar.minute = static_cast<std::int32_t>(rest / 60 % 60);
    calendar.hour = static_cast<std::int32_t>(rest / 3600);
    calendar.day = civil.day;
    calendar.month = civil.month - 1;
    calendar.year = static_cast<std::int32_t>(civil.year - 1900);
    // Sunday is 0. The added 7 keeps the sum positive for days before 1970: day -1 gives 3, a
    // Wednesday.
    calendar.weekday = static_cast<std::int32_t>(((days % 7) + 7 + 4) % 7);  // 1 January 1970 was a Thursday
    calendar.dayOfYear = static_cast<std::int32_t>(days - MessengerDaysFromCivil(civil.year, 1, 1));
    calendar.daylight = 0;
    return 0;
}

// Seconds since the start of 1970, so keys of UTC calendars compare in order of time. One second
// into 2 January 1970 gives 86401. The 64-bit day count makes the whole sum 64-bit.
std::int64_t MessengerTimeKey(const MessengerCalendar& c) {
    const std::int64_t days = MessengerDaysFromCivil(std::int64_t{c.year} + 1900, c.month + 1, c.day);
    return c.second + 60 * (c.minute + 60 * (c.hour + 24 * days));
}

std::u16string MessengerDateText(const MessengerCalendar& c) {
    // The year is stored as an offset from 1900 and may be negative, so the remainder is brought
    // into 0 to 99. Year 105, month 2 and day 9 give "3/9/05".
    const std::int32_t shortYear = ((c.year % 100) + 100) % 100;
    std::string text = std::to_string(c.month + 1) + "/" + std::to_string(c.day) + "/" +
                       (shortYear < 10 ? "0" : "") + std::to_string(shortYear);
    return std::u16string(text.begin(), text.end());
}
