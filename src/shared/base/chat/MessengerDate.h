// The messenger's mail dates: 'Fri, Mar 16 12:34:56 2001 PST' read into calendar fields in UTC,
// by arithmetic on the fields and the zone's offset, never through the host's time zone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The nine calendar fields, in UTC; all zero when a date could not be read.
struct MessengerCalendar {
    std::int32_t second = 0;
    std::int32_t minute = 0;
    std::int32_t hour = 0;
    std::int32_t day = 0;        // 1-31
    std::int32_t month = 0;      // 0-11
    std::int32_t year = 0;       // years since 1900
    std::int32_t weekday = 0;    // 0 = Sunday
    std::int32_t dayOfYear = 0;  // from 0
    std::int32_t daylight = 0;   // always 0: the fields are UTC
};

// Years the reader takes; others are a calendar error.
inline constexpr std::int32_t kMessengerMinYear = 1, kMessengerMaxYear = 9999;

// 0 when read, -1 for a missing or blank text, -2 for a format error (a field missing, a month
// or zone word outside the tables), -3 for a value outside the calendar (a day past its month,
// an hour past 23, a year outside 1-9999). On an error `calendar` is all zero.
std::int32_t ParseMessengerDate(MessengerCalendar& calendar, std::string_view text);

// Days from 1 January 1970 of a proleptic Gregorian date (month 1-12).
std::int64_t MessengerDaysFromCivil(std::int64_t year, std::int32_t month, std::int32_t day);
// The sort key of a date: seconds since 1970-01-01 00:00:00 UTC.
std::int64_t MessengerTimeKey(const MessengerCalendar& calendar);
// The date shown in the lists: month/day/two-digit year, e.g. 3/16/01.
std::u16string MessengerDateText(const MessengerCalendar& calendar);
