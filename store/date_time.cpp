// Parsing and writing the date-time texts, reading the local clock, computing due keys.
#include "store/date_time.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace quillet {
namespace {

constexpr long long kUnixEpochDayNumber = 2440588; // JDN of 1970-01-01

long long julianDayNumber(int year, int month, int day) {
    // Gregorian calendar; the year is counted from March so that the leap day comes last.
    const long long a = (14 - month) / 12;
    const long long y = static_cast<long long>(year) + 4800 - a;
    const long long m = month + 12 * a - 3;
    return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

} // namespace

bool parseDateTime(std::string_view text, LocalTime& out) {
    // sscanf needs a terminated string; the widths keep every field far from int overflow.
    const std::string copy(text);
    LocalTime t;
    if (std::sscanf(copy.c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &t.year, &t.month, &t.day, &t.hour,
                    &t.minute, &t.second) != 6) {
        return false;
    }
    if (t.year < 1 || t.month < 1 || t.month > 12 || t.day < 1 ||
        t.day > daysInMonth(t.year, t.month) || t.hour < 0 || t.hour > 23 || t.minute < 0 ||
        t.minute > 59 || t.second < 0 || t.second > 59) {
        return false;
    }
    t.dayOfWeek = static_cast<int>((julianDayNumber(t.year, t.month, t.day) + 1) % 7);
    out = t;
    return true;
}

std::string formatDateTime(const LocalTime& time) {
    char buffer[80]; // room for six full-range ints and the separators
    std::snprintf(buffer, sizeof buffer, "%4d-%02d-%02d %02d:%02d:%02d", time.year, time.month,
                  time.day, time.hour, time.minute, time.second);
    return buffer;
}

LocalTime localNow() {
    using namespace std::chrono;
    const milliseconds sinceEpoch =
        duration_cast<milliseconds>(system_clock::now().time_since_epoch());
    const seconds wholeSeconds = floor<seconds>(sinceEpoch);
    const std::time_t seconds = static_cast<std::time_t>(wholeSeconds.count());
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &seconds);
#else
    localtime_r(&seconds, &tm);
#endif
    LocalTime now;
    now.year = tm.tm_year + 1900;
    now.month = tm.tm_mon + 1;
    now.dayOfWeek = tm.tm_wday;
    now.day = tm.tm_mday;
    now.hour = tm.tm_hour;
    now.minute = tm.tm_min;
    // A leap second (tm_sec 60) would give a text that does not read back.
    now.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;
    now.milliseconds = static_cast<int>((sinceEpoch - wholeSeconds).count());
    return now;
}

std::string nowText() {
    return formatDateTime(localNow());
}

long long dueKey(const LocalTime& time) {
    const long long days = julianDayNumber(time.year, time.month, time.day) - kUnixEpochDayNumber;
    return ((days * 24 + time.hour) * 60 + time.minute) * 60 + time.second;
}

long long nowDueKey() {
    return dueKey(localNow());
}

} // namespace quillet
