#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/OffenderTexts.h"

namespace kestran {
namespace {

ClockReading fixedClock() { return {2026, 12, 22, 14, 3, 9, 75}; }

// Each call is a later reading: the first just before midnight, the next
// on the new day, as when a run crosses midnight between two lines.
int calls = 0;
ClockReading acrossMidnight() {
    return calls++ == 0 ? ClockReading{2026, 12, 31, 23, 59, 58, 10} : ClockReading{2027, 1, 1, 0, 0, 1, 0};
}

const CallerInfo kCaller{"john  smith", "555-0100", "Anytown"};

TEST(OffenderTexts, CallersLogReportHasItsExactBytes) {
    const std::vector<std::string> expected = {
        "***********************************************",
        "* - - - - -Kestran V1.1 Kestran Team- - - - - *",
        "***********************************************",
        std::string(79, '-'),
        "Found john  smith Trying To Gain A Second Account On 12-22-2026",
        "Using The Phone Number 555-0100 And Added This Account To JOKER.DAT!!",
        "Time Was 14:03:10 When john  smith Was Caught!",
        std::string(79, '-'),
    };
    std::vector<std::string> report = callersLogReport(kCaller, fixedClock);
    EXPECT_EQ(report, expected);
    EXPECT_EQ(report[1].size(), 47u);
}

TEST(OffenderTexts, SysopNoticeHasItsExactBytes) {
    const std::string banner =
        "     @X0B----------@X0D==========@X08*@X01 Kestran V1.1 Kestran Team @X08*@X0D==========@X0B----------";
    const std::vector<std::string> expected = {
        "@CLS@",
        "",
        "                               @X84ATTENTION SYSOP!",
        "",
        "",
        banner,
        "",
        "@X0FFound john  smith Trying To Gain A Second Account On 12-22-2026",
        "Using The Phone Number 555-0100 And Added This Account To JOKER.DAT!!",
        "Time Was 14:03:10 When john  smith Was Caught!",
        "",
        banner,
        "",
        "",
        "@X08                            Press Enter To Continue@OK@",
        "",
    };
    EXPECT_EQ(sysopNotice(kCaller, fixedClock), expected);
    EXPECT_EQ(banner.size(), 102u);
}

TEST(OffenderTexts, DateAndTimeAreReadForEachLine) {
    calls = 0;
    std::vector<std::string> report = callersLogReport(kCaller, acrossMidnight);
    EXPECT_EQ(report[4], "Found john  smith Trying To Gain A Second Account On 12-31-2026");
    EXPECT_EQ(report[6], "Time Was 00:00:01 When john  smith Was Caught!");
}

TEST(OffenderTexts, AnEmptyPhoneLeavesTwoSpaces) {
    CallerInfo caller = kCaller;
    caller.phone = "";
    EXPECT_EQ(callersLogReport(caller, fixedClock)[5], "Using The Phone Number  And Added This Account To JOKER.DAT!!");
}

}  // namespace
}  // namespace kestran
