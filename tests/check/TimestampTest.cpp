/*
 * Pins the text that formatDate and formatTime give for fixed clock readings, mainly where
 * rounding to whole seconds carries over.
 */
#include <gtest/gtest.h>

#include "check/Timestamp.h"

namespace kestran {
namespace {

TEST(Timestamp, DateIsMonthDayYear) {
    EXPECT_EQ(formatDate({2026, 3, 7, 0, 0, 0, 0}), "03-07-2026");
    // A year below 1000 is zero-padded to four digits.
    EXPECT_EQ(formatDate({999, 12, 31, 0, 0, 0, 0}), "12-31-0999");
}

// The last field is hundredths: 49 keeps the second, 50 adds one. 23:59:59 with 50 becomes
// 24:00:00 and the date stays 12-31, so both texts still name the same day.
TEST(Timestamp, HalfASecondRoundsUpWithTheCarryAndNoWrap) {
    struct Case {
        ClockReading reading;
        const char* time;
        const char* date;
    } cases[] = {
        {{2026, 12, 22, 9, 5, 7, 0}, "09:05:07", "12-22-2026"},
        {{2026, 12, 22, 9, 5, 7, 49}, "09:05:07", "12-22-2026"},
        {{2026, 12, 22, 9, 5, 7, 50}, "09:05:08", "12-22-2026"},
        {{2026, 12, 22, 10, 14, 59, 49}, "10:14:59", "12-22-2026"},
        {{2026, 12, 22, 10, 14, 59, 50}, "10:15:00", "12-22-2026"},
        {{2026, 12, 22, 10, 59, 59, 99}, "11:00:00", "12-22-2026"},
        {{2026, 12, 31, 23, 59, 59, 50}, "24:00:00", "12-31-2026"},
        {{2026, 12, 31, 23, 59, 59, 49}, "23:59:59", "12-31-2026"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(formatTime(c.reading), c.time);
        EXPECT_EQ(formatDate(c.reading), c.date);
    }
}

}  // namespace
}  // namespace kestran
