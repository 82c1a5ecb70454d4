/*
 * Checks, byte for byte, the caller's log report and the sysop notice written about a caller whose
 * data matched a list line. Both texts take the caller, the matched line and a clock function,
 * which lets a test fix the time or move it between two readings. Expected lines come from
 * reportLines and noticeLines, while literal lengths and strings pin some lines without them. The
 * later tests feed in hostile or overlong bytes and expect them neutralised in each form of the
 * notice.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/NoticeForm.h"
#include "check/OffenderTexts.h"
#include "tests/support/Board.h"

namespace kestran {
namespace {

using testing::noticeLines;
using testing::reportLines;

// The tests expect 14:03:10 from this reading: the last field, 75, carries the 9 seconds up to 10.
ClockReading fixedClock() { return {2026, 12, 22, 14, 3, 9, 75}; }

// Each call is a later reading: the first just before midnight, the next
// on the new day, as when a run crosses midnight between two lines.
int calls = 0;
// Calls after the first all return the second reading, so a test must set the counter to 0 before
// it uses this clock.
ClockReading acrossMidnight() {
    return calls++ == 0 ? ClockReading{2026, 12, 31, 23, 59, 58, 10} : ClockReading{2027, 1, 1, 0, 0, 1, 0};
}

const CallerInfo kCaller{"john  smith", "555-0100", "Anytown"};
const std::string kListed = "555-0100 MARY JONES Calling From ELSEWHERE";
// A CSI as a terminal reading UTF-8 takes it: an escape sequence's start.
const std::string kUtf8Csi = "\xc2\x9b";

TEST(OffenderTexts, CallersLogReportHasItsExactBytes) {
    std::vector<std::string> report = callersLogReport(kCaller, kListed, fixedClock);
    EXPECT_EQ(report, reportLines("john  smith", "555-0100", kListed, "12-22-2026", "14:03:10"));
    // The length is stated as a number here because the comparison above relies on a helper for
    // its expected text.
    EXPECT_EQ(report[1].size(), 47u);
}

// The last extension alone decides, in any letter case: .ans gives Ansi, .asc and .txt give Plain,
// and anything else, even an empty name, keeps the host codes. SYSOP.ANS.OLD therefore counts as
// OLD, and a directory called ANSI has no say.
TEST(OffenderTexts, TheNoticeTakesTheFormItsFileNameAsksFor) {
    struct Case {
        const char* configured;
        NoticeForm form;
    } cases[] = {
        {"sysop.ans", NoticeForm::Ansi},
        {"C:SYSOP.Ans", NoticeForm::Ansi},
        {"SYSOP.ASC", NoticeForm::Plain},
        {"C:\\BBS\\SYSOP.TXT", NoticeForm::Plain},
        {"SYSOP.BBS", NoticeForm::HostCodes},
        {"SYSOP.MSG", NoticeForm::HostCodes},
        {"SYSOP", NoticeForm::HostCodes},
        {"SYSOP.ANS.OLD", NoticeForm::HostCodes},
        {"ANSI\\SYSOP", NoticeForm::HostCodes},
        {"", NoticeForm::HostCodes},
        // Windows opens these as SYSOP.ANS and SYSOP.TXT; elsewhere they are other names.
        {"SYSOP.ANS. ", testing::kOnWindows ? NoticeForm::Ansi : NoticeForm::HostCodes},
        {"C:\\BBS\\SYSOP.TXT.", testing::kOnWindows ? NoticeForm::Plain : NoticeForm::HostCodes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.configured);
        EXPECT_EQ(noticeFormFor(c.configured), c.form);
        EXPECT_EQ(sysopNotice(kCaller, kListed, noticeFormFor(c.configured), fixedClock),
                  noticeLines(c.form, "john  smith", "555-0100", kListed, "12-22-2026", "14:03:10"));
    }
    const std::vector<std::string> today = sysopNotice(kCaller, kListed, NoticeForm::HostCodes, fixedClock);
    EXPECT_EQ(today[5].size(), 102u) << "the banner";
    for (const std::string& line : sysopNotice(kCaller, kListed, NoticeForm::Plain, fixedClock))
        EXPECT_EQ(line.find_first_of("@\033"), std::string::npos) << "no code at all in the plain form: " << line;
}

// The first hex digit after @X is the background and the second the foreground; in each, 8 adds
// blink or bold and the low three bits are the colour. Those bits run blue, green, red, while ANSI
// counts red, green, blue, so 4 becomes 31 and 1 becomes 34. Thus @X3e gives background 3, cyan,
// as 46, and e = 8 + 6 as bold with yellow, 1;33. The leading 0 clears what an earlier code had
// set.
TEST(OffenderTexts, EachCodeOfTheNoticeHasItsAnsiSequenceAndNoPlainOne) {
    struct Case {
        const char* code;
        const char* ansi;
    } cases[] = {
        {"@CLS@", "\033[2J\033[H"},       {"@OK@", ""},
        {"@X84", "\033[0;5;31;40m"},      {"@X0B", "\033[0;1;36;40m"},
        {"@X0D", "\033[0;1;35;40m"},      {"@X08", "\033[0;1;30;40m"},
        {"@X01", "\033[0;34;40m"},        {"@X0F", "\033[0;1;37;40m"},
        {"@X70", "\033[0;30;47m"},        {"@XF2", "\033[0;5;32;47m"},
        {"@X3e", "\033[0;1;33;46m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The B after the code is itself a hex digit, so @X84B shows that exactly two digits are
        // taken.
        const std::string line = std::string("A") + c.code + "B";
        EXPECT_EQ(inNoticeForm(line, NoticeForm::Ansi), std::string("A") + c.ansi + "B");
        EXPECT_EQ(inNoticeForm(line, NoticeForm::Plain), "AB");
        EXPECT_EQ(inNoticeForm(line, NoticeForm::HostCodes), line);
    }
    // What only looks like a code stays text.
    for (const char* text : {"@X8", "@XG4", "@CLS", "@ok@", "?X84"}) {
        // ?X84 is what a caller's own @X84 has become once defused, so it must not turn into a
        // colour. The others are too short, not hex, unclosed or in lower case.
        SCOPED_TRACE(text);
        EXPECT_EQ(inNoticeForm(text, NoticeForm::Ansi), text);
        EXPECT_EQ(inNoticeForm(text, NoticeForm::Plain), text);
    }
    // Only the ANSI form ends with a reset, which keeps its last colour from running on into later
    // output.
    EXPECT_EQ(noticeEnd(NoticeForm::Ansi), "\033[0m");
    EXPECT_EQ(noticeEnd(NoticeForm::Plain), "");
    EXPECT_EQ(noticeEnd(NoticeForm::HostCodes), "");
}

TEST(OffenderTexts, DateAndTimeAreReadForEachLine) {
    // The counter outlives the test, so a repeated run in the same process would otherwise start
    // on the new day.
    calls = 0;
    std::vector<std::string> report = callersLogReport(kCaller, kListed, acrossMidnight);
    EXPECT_EQ(report[4], "Found john  smith Trying To Gain A Second Account On 12-31-2026");
    EXPECT_EQ(report[7], "Time Was 00:00:01 When john  smith Was Caught!");
}

TEST(OffenderTexts, AnEmptyPhoneLeavesTwoSpaces) {
    CallerInfo caller = kCaller;
    caller.phone = "";
    EXPECT_EQ(callersLogReport(caller, kListed, fixedClock)[5],
              "Using The Phone Number  And Added This Account To JOKER.DAT!!");
}

// The caller's bytes and the matched list line are shown alike, in every
// form of the notice.
TEST(OffenderTexts, CallerControlBytesAtSignsAndPipesShowAsQuestionMarks) {
    // Every control byte, each edge of the range beside the printable bytes
    // that bound it (space and tilde).
    std::string everyControl;
    for (int byte = 0; byte < 32; ++byte) everyControl += static_cast<char>(byte);
    everyControl += '\x7f';
    struct Case {
        const char* what;
        // A std::string because one row holds a NUL, at which a plain C string would end.
        // Replacement is byte for byte: C2 followed by 80 to 9F becomes two question marks, while
        // C2 A0 and a lone 9B stay as they are.
        std::string typed;
        std::string shown;
    } cases[] = {
        {"an escape sequence", "A\033[2JB", "A?[2JB"},
        {"a window title and clipboard write", "\033]0;X\007\033]52;c;Zm9v\007", "?]0;X??]52;c;Zm9v?"},
        {"a bell and backspaces", "NAME\b\b\bX\a", "NAME???X?"},
        {"DEL", "A\x7f" "B", "A?B"},
        {"a tab, CR and NUL", std::string("A\tB\rC\0D", 7), "A?B?C?D"},
        {"host display codes", "@X00HIDE @CLS@ me@x.org", "?X00HIDE ?CLS? me?x.org"},
        {"host pipe codes", "|CL|16|PA x|y", "?CL?16?PA x?y"},
        {"UTF-8 encoded C1 controls", "Eve" + kUtf8Csi + "2J" + kUtf8Csi + "H All quiet.\xc2\x80\xc2\x9f\xc2\x90",
         "Eve??2J??H All quiet.??????"},
        {"C2 before a byte that is no C1 control stays", "\xc2\xa0\xc2\x7f\xc2\xc2\x9b\xc2", "\xc2\xa0\xc2?\xc2??\xc2"},
        {"a lone 80 to 9F is a PC letter", "\x9b\x80\x9f\xe2\x80\x9b", "\x9b\x80\x9f\xe2\x80\x9b"},
        {"PC letters above 127 stay", "J\x94rg \xc4\xfe", "J\x94rg \xc4\xfe"},
        {"plain text stays", "Mary-Ann O'Neil (2nd)", "Mary-Ann O'Neil (2nd)"},
        {"every control byte, 0 to 31 and 127", " " + everyControl + "~", " " + std::string(33, '?') + "~"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same bytes serve as name, phone and listed line, so one row covers all three places.
        // Each row stays under sixty bytes, which keeps the cut of the listed line out of this
        // test.
        const CallerInfo caller{c.typed, c.typed, "anywhere"};
        std::vector<std::string> report = callersLogReport(caller, c.typed, fixedClock);
        EXPECT_EQ(report, reportLines(c.shown, c.shown, c.shown, "12-22-2026", "14:03:10"));
        for (NoticeForm form : {NoticeForm::HostCodes, NoticeForm::Ansi, NoticeForm::Plain})
            EXPECT_EQ(sysopNotice(caller, c.typed, form, fixedClock),
                      noticeLines(form, c.shown, c.shown, c.shown, "12-22-2026", "14:03:10"));
    }
}

TEST(OffenderTexts, TheListedLineIsCutAtSixtyBytesAndDefused) {
    const std::string sixty = "555-0100 " + std::string(40, 'N') + " Calling Fr";
    ASSERT_EQ(sixty.size(), 60u);
    struct Case {
        const char* what;
        // The cut comes before the defusing: with C2 as byte 60 and 9B as byte 61, the C2 is left
        // alone and stays, where the opposite order would show a question mark. In the row with a
        // code inside, the first 20 bytes leave room for 40 of the following text.
        std::string listed;
        std::string shown;
    } cases[] = {
        {"sixty bytes stay whole", sixty, sixty},
        {"the rest is cut", sixty + "om ANYTOWN", sixty},
        {"a code just past the cut is gone", sixty + "\033[2J@|", sixty},
        {"a C1 control cut in two is no control", sixty.substr(0, 59) + kUtf8Csi + "2J", sixty.substr(0, 59) + "\xc2"},
        {"a code inside is defused", "555-0100 |CL@X0F\033[5m" + sixty, "555-0100 ?CL?X0F?[5m" + sixty.substr(0, 40)},
        {"an empty line", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(callersLogReport(kCaller, c.listed, fixedClock)[6], "Listed Before As: " + c.shown);
        EXPECT_EQ(sysopNotice(kCaller, c.listed, NoticeForm::Ansi, fixedClock)[9], "Listed Before As: " + c.shown);
    }
}

}  // namespace
}  // namespace kestran
