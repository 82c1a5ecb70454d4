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

TEST(OffenderTexts, CallerControlBytesAndAtSignsShowAsQuestionMarks) {
    struct Case {
        const char* what;
        std::string typed;
        std::string shown;
    } cases[] = {
        {"an escape sequence", "A\033[2JB", "A?[2JB"},
        {"a window title and clipboard write", "\033]0;X\007\033]52;c;Zm9v\007", "?]0;X??]52;c;Zm9v?"},
        {"a bell and backspaces", "NAME\b\b\bX\a", "NAME???X?"},
        {"DEL", "A\x7f" "B", "A?B"},
        {"a tab, CR and NUL", std::string("A\tB\rC\0D", 7), "A?B?C?D"},
        {"host display codes", "@X00HIDE @CLS@ me@x.org", "?X00HIDE ?CLS? me?x.org"},
        {"PC letters above 127 stay", "J\x94rg \xc4\xfe", "J\x94rg \xc4\xfe"},
        {"plain text stays", "Mary-Ann O'Neil (2nd)", "Mary-Ann O'Neil (2nd)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CallerInfo caller{c.typed, c.typed, "anywhere"};
        std::vector<std::string> report = callersLogReport(caller, fixedClock);
        EXPECT_EQ(report[4], "Found " + c.shown + " Trying To Gain A Second Account On 12-22-2026");
        EXPECT_EQ(report[5], "Using The Phone Number " + c.shown + " And Added This Account To JOKER.DAT!!");
        EXPECT_EQ(report[6], "Time Was 14:03:10 When " + c.shown + " Was Caught!");
        std::vector<std::string> notice = sysopNotice(caller, fixedClock);
        EXPECT_EQ(notice[7], "@X0FFound " + c.shown + " Trying To Gain A Second Account On 12-22-2026");
        EXPECT_EQ(notice[8], report[5]);
        EXPECT_EQ(notice[9], report[6]);
    }
}

}  // namespace
}  // namespace kestran
