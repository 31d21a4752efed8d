// Date-time texts of the database columns, the machine's local time and the reminder due key.
#pragma once

#include <string>
#include <string_view>

namespace quillet {

// Local wall-clock time, laid out like the Windows SYSTEMTIME.
struct LocalTime {
    int year = 0;
    int month = 0;     // 1-12
    int dayOfWeek = 0; // 0 = Sunday
    int day = 0;       // 1-31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int milliseconds = 0;
};

// Reads "2011-03-05 09:07:02" the way sscanf reads "%4d-%2d-%2d %2d:%2d:%2d": a field may be
// shorter than its width ("2011-3-5 9:7:2") and text after the seconds is ignored. All six
// fields must be present and form a real date and time (year 1-9999, the day within its month,
// hour 0-23, minute and second 0-59); otherwise false and `out` is left as it was.
// dayOfWeek is computed, milliseconds is 0.
bool parseDateTime(std::string_view text, LocalTime& out);

// "%4d-%02d-%02d %02d:%02d:%02d", the form every date column is written in.
std::string formatDateTime(const LocalTime& time);

// The machine's local wall-clock time, to the millisecond.
LocalTime localNow();

// formatDateTime(localNow()).
std::string nowText();

// Seconds from 1970-01-01 00:00:00 to `time`, both taken as local wall-clock readings (no time
// zone shift): ((JDN - 2440588) * 24 + hour) * 60 + minute) * 60 + second, JDN being the Julian
// Day Number of the Gregorian date. Kept in 64 bits: a 32-bit count overflows in January 2038.
long long dueKey(const LocalTime& time);

// dueKey(localNow()): the reminder thread's clock.
long long nowDueKey();

} // namespace quillet
