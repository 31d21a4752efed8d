// Date-time texts of the date columns, the local clock and the reminder due key.
#include "store/date_time.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>

namespace quillet {
namespace {

struct Fields {
    int year, month, day, hour, minute, second, dayOfWeek;
};

void expectFields(const LocalTime& t, const Fields& f) {
    EXPECT_EQ(t.year, f.year);
    EXPECT_EQ(t.month, f.month);
    EXPECT_EQ(t.day, f.day);
    EXPECT_EQ(t.hour, f.hour);
    EXPECT_EQ(t.minute, f.minute);
    EXPECT_EQ(t.second, f.second);
    EXPECT_EQ(t.dayOfWeek, f.dayOfWeek);
    EXPECT_EQ(t.milliseconds, 0);
}

TEST(DateTimeText, ReadsFieldsAndWritesThemBackPadded) {
    struct Case {
        const char* text;
        Fields fields;
        const char* written;
    };
    const Case cases[] = {
        {"2011-03-05 09:07:02", {2011, 3, 5, 9, 7, 2, 6}, "2011-03-05 09:07:02"},
        {"2011-3-5 9:7:2", {2011, 3, 5, 9, 7, 2, 6}, "2011-03-05 09:07:02"}, // short fields
        {"2011-03-05 09:07:02.250",
         {2011, 3, 5, 9, 7, 2, 6},
         "2011-03-05 09:07:02"}, // rest ignored
        {"1970-01-01 00:00:00", {1970, 1, 1, 0, 0, 0, 4}, "1970-01-01 00:00:00"},
        {"2000-01-01 23:59:59", {2000, 1, 1, 23, 59, 59, 6}, "2000-01-01 23:59:59"},
        {"2012-02-29 12:34:56", {2012, 2, 29, 12, 34, 56, 3}, "2012-02-29 12:34:56"}, // leap day
        {"2000-02-29 00:00:00", {2000, 2, 29, 0, 0, 0, 2}, "2000-02-29 00:00:00"}, // 400-year leap
        {"2024-03-10 08:00:00", {2024, 3, 10, 8, 0, 0, 0}, "2024-03-10 08:00:00"}, // a Sunday
        {"2038-01-19 03:14:08", {2038, 1, 19, 3, 14, 8, 2}, "2038-01-19 03:14:08"},
        {"2100-12-31 23:59:59", {2100, 12, 31, 23, 59, 59, 5}, "2100-12-31 23:59:59"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LocalTime t;
        ASSERT_TRUE(parseDateTime(c.text, t));
        expectFields(t, c.fields);
        EXPECT_EQ(formatDateTime(t), c.written);
    }
}

TEST(DateTimeText, RejectsIncompleteOrImpossibleTimesAndLeavesTheResultAlone) {
    const char* const cases[] = {
        "",
        "2011-03-05",           // no time
        "2011-03-05 09:07",     // no seconds
        "2011/03/05 09:07:02",  // wrong separator
        "20110-03-05 09:07:02", // year wider than four digits
        "2011-003-05 09:07:02", // month wider than two digits
        "abcd-03-05 09:07:02",
        "0000-03-05 09:07:02",
        "2011-00-05 09:07:02",
        "2011-13-05 09:07:02",
        "2011-03-00 09:07:02",
        "2011-03-32 09:07:02",
        "2011-04-31 09:07:02", // April has 30 days
        "2011-02-29 09:07:02", // not a leap year
        "1900-02-29 09:07:02", // nor is a century not divisible by 400
        "2011-03-05 24:00:00",
        "2011-03-05 -1:00:00",
        "2011-03-05 09:60:00",
        "2011-03-05 09:07:60",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        LocalTime t;
        t.year = 1234;
        t.second = 42;
        EXPECT_FALSE(parseDateTime(text, t));
        EXPECT_EQ(t.year, 1234);
        EXPECT_EQ(t.second, 42);
    }
}

TEST(DateTimeText, ReadsOnlyTheGivenViewNotWhatFollowsIt) {
    const std::string buffer = "2011-03-05 09:07:02";
    LocalTime t;
    EXPECT_FALSE(parseDateTime(std::string_view(buffer).substr(0, 16), t)); // "2011-03-05 09:07"
    EXPECT_TRUE(parseDateTime(std::string_view(buffer), t));
}

TEST(DateTimeDueKey, CountsSecondsFromTheStartOf1970) {
    struct Case {
        const char* text;
        long long key;
    };
    const Case cases[] = {
        {"1970-01-01 00:00:00", 0},
        {"1969-12-31 23:59:59", -1},
        {"2000-01-01 00:00:00", 946684800},
        {"2011-03-05 09:07:02", 1299316022},
        {"2012-02-29 12:34:56", 1330518896},
        {"2038-01-19 03:14:08", 2147483648LL}, // one past the largest 32-bit count
        {"2100-03-01 00:00:00", 4107542400LL}, // 2100 is not a leap year
        {"1900-03-01 00:00:00", -2203891200LL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LocalTime t;
        ASSERT_TRUE(parseDateTime(c.text, t));
        EXPECT_EQ(dueKey(t), c.key);
    }
}

TEST(DateTimeClock, NowIsAValidLocalTimeWithinADayOfUtc) {
    const LocalTime now = localNow();
    LocalTime reread;
    ASSERT_TRUE(parseDateTime(formatDateTime(now), reread));
    EXPECT_EQ(reread.dayOfWeek, now.dayOfWeek);
    EXPECT_GE(now.milliseconds, 0);
    EXPECT_LE(now.milliseconds, 999);

    // Local time differs from UTC by at most 14 hours; an hour more covers the clock moving on
    // between the readings.
    const long long utc = std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    EXPECT_LE(std::llabs(dueKey(now) - utc), 15LL * 3600);
    EXPECT_LE(std::llabs(nowDueKey() - utc), 15LL * 3600);

    LocalTime fromText;
    EXPECT_TRUE(parseDateTime(nowText(), fromText));
}

} // namespace
} // namespace quillet
