/*
 * Checks what a run records when the caller's number is already on the list under another name:
 * the name goes to the name list, a report to the callers log and a notice to the sysop screen,
 * while the number list stays unchanged. The three records are made in that order, and a step that
 * fails ends the sequence, keeping what came before. Each test prepares a sandbox, runs the
 * program there and compares the screen and the files. One test freezes the clock to compare date
 * and time exactly; the others count lines and phrases or compare masked text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/NoticeForm.h"

#include "tests/support/Board.h"
#include "tests/support/Sandbox.h"

namespace kestran {
namespace {

using namespace testing;

// Holds the number the tests give their caller, but under MARY SMITH, which makes JOHN SMITH a
// duplicate. It also serves as the expected content afterwards, since a duplicate adds nothing to
// the list.
const std::string kKnownList = "555-0100 MARY SMITH Calling From ANYTOWN\r\n";

// Counts how often text occurs in bytes.
std::size_t occurrences(const std::string& bytes, const std::string& text) {
    std::size_t count = 0;
    // The search resumes one byte after each match, so overlapping matches count too: "aa" occurs
    // twice in "aaa". The text must not be empty, as an empty one matches at every position.
    for (std::size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + 1)) ++count;
    return count;
}

// Counts CR LF pairs, so a last line without its end, or one ended by LF alone, is not counted.
std::size_t lineCount(const std::string& bytes) { return occurrences(bytes, "\r\n"); }

TEST(RunOffender, AFirstOffenceCreatesTheFilesAndASecondAppendsToThem) {
    Sandbox board;
    // The small first letter and the double space would be lost if the program tidied the name
    // before recording it.
    setUpBoard(board, "555-0100", "john  Smith");
    board.write("KESTRAN.DAT", kKnownList);

    // Both passes use the same sandbox, so the second run finds the files the first one made and
    // has to append to them.
    for (int offence = 1; offence <= 2; ++offence) {
        SCOPED_TRACE(offence);
        auto run = runKestran(board.path());
        expectCleanRun(run);
        EXPECT_EQ(run.output, screenOf(Ending::Duplicate));

        std::string names;
        for (int i = 0; i < offence; ++i) names += "john  Smith\r\n";
        EXPECT_EQ(board.read("JOKER.DAT"), names) << "the name exactly as the drop file has it";

        std::string log = board.read("CALLERS.LOG");
        // One report is nine lines, so the log has 9 after the first run and 18 after the second;
        // a file replaced instead of extended would stay at 9.
        EXPECT_EQ(lineCount(log), 9u * offence);
        EXPECT_EQ(occurrences(log, "Found john  Smith Trying To Gain A Second Account On "), std::size_t(offence));
        EXPECT_EQ(occurrences(log, "Using The Phone Number 555-0100 And Added"), std::size_t(offence));

        std::string notice = board.read("SYSOP.ANS");
        // One notice is 17 lines, counting the one that clears the screen, which gives 34 after
        // the second run.
        EXPECT_EQ(lineCount(notice), 17u * offence);
        EXPECT_EQ(occurrences(notice, "\033[2J\033[H\r\n"), std::size_t(offence)) << "every notice starts a new screen";
        // Searching backwards from position 0 can match only at the very start, so nothing may
        // stand before the first clear-screen sequence.
        EXPECT_EQ(notice.rfind("\033[2J\033[H\r\n", 0), 0u);
        EXPECT_EQ(board.read("KESTRAN.DAT"), kKnownList);
    }
}

// The real clock path, frozen by faketime at half a second before midnight.
TEST(RunOffender, WritesTheExactReportAndNoticeForTheClockItReads) {
    KESTRAN_LINUX_ONLY("the clock is frozen by faketime");
    Sandbox board;
    setUpBoard(board, "555-0100");
    board.write("KESTRAN.DAT", kKnownList);
    // The old log ends in a Ctrl-Z. The expected log below has the report straight after OLD, so
    // the run must write over that byte and not behind it.
    board.write("CALLERS.LOG", "OLD\r\n\x1a");
    // A sanitizer build must accept faketime's library loaded ahead of its own.
    auto run = runKestran(
        board.path(),
        {.wrapper = {"env", "ASAN_OPTIONS=verify_asan_link_order=0", "faketime", "-f", "2026-03-07 23:59:59.55"}});
    expectCleanRun(run);
    // Stops here if the run did not get as far as the duplicate screen, because the file
    // comparisons below would then only add noise.
    ASSERT_EQ(run.output, screenOf(Ending::Duplicate)) << "is faketime installed?";

    const std::string listed = "555-0100 MARY SMITH Calling From ANYTOWN";
    // The frozen 23:59:59.55 is rounded to the nearest second, which gives 24:00:00 on the same
    // date, not 00:00:00 on 03-08-2026.
    std::vector<std::string> log = reportLines("JOHN SMITH", "555-0100", listed, "03-07-2026", "24:00:00");
    log.insert(log.begin(), "OLD");
    EXPECT_EQ(board.read("CALLERS.LOG"), dosLines(log));
    EXPECT_EQ(board.read("SYSOP.ANS"),
              dosLines(noticeLines(NoticeForm::Ansi, "JOHN SMITH", "555-0100", listed, "03-07-2026", "24:00:00")));
}

// The extension of the configured name picks the form: .ANS gives ANSI, .ASC and .TXT plain text,
// .BBS host codes. A directory in front and small letters make no difference.
TEST(RunOffender, TheNoticeTakesTheFormOfItsConfiguredName) {
    struct Case {
        const char* configured;
        const char* onDisk;
        NoticeForm form;
    } cases[] = {
        {"SYSOP.ANS", "SYSOP.ANS", NoticeForm::Ansi},
        {"screens/sysop.asc", "screens/sysop.asc", NoticeForm::Plain},
        {"SYSOP.TXT", "SYSOP.TXT", NoticeForm::Plain},
        {"SYSOP.BBS", "SYSOP.BBS", NoticeForm::HostCodes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.configured);
        Sandbox board;
        setUp(board, boardFiles("JOKER.DAT", "CALLERS.LOG", c.configured));
        // Puts the screens directory in place before the run, for the row whose notice goes there.
        board.write("screens/.keep", "");
        expectCleanRun(runKestran(board.path()));
        EXPECT_EQ(masked(board.read(c.onDisk)), maskedNotice(kName, kPhone, kListedBefore, c.form));
        EXPECT_EQ(masked(board.read("CALLERS.LOG")), maskedReport(kName, kPhone)) << "the report has one form";
    }
}

// The line that matched is quoted in both the report and the notice, cleaned and cut to sixty
// bytes. Matching ignores case, so phone SMITH finds "Jo Smith", and it may hit any part of a
// line. CR alone, LF alone and CR LF all end a line, and the first matching line wins.
TEST(RunOffender, TheRecordsNameTheListLineThatHoldsTheNumber) {
    const std::string kUtf8Csi = "\xc2\x9b";
    // The number and its space take 9 bytes, so the sixty that are quoted end after 51 of the 70
    // Ns.
    const std::string longLine = "555-0100 " + std::string(70, 'N') + " Calling From ANYTOWN";
    struct Case {
        const char* what;
        // The row with NULs passes its length, 18, because a string built from a bare literal
        // would end at the first NUL. Its literal is split after \0 so that the following 5 is not
        // read as part of the octal escape.
        std::string list;
        std::string phone;
        // The quoted line as the records must show it, without its line end.
        std::string shown;
    } cases[] = {
        {"a match at the start of a record", "555-0199 A Calling From B\r\n555-0100 JOHN Calling From C\r\n",
         "555-0100", "555-0100 JOHN Calling From C"},
        {"a letter phone in the name part", "555-0199 A Calling From B\r\n555-0142 Jo Smith Calling From C\r\n",
         "SMITH", "555-0142 Jo Smith Calling From C"},
        {"a number in the place part", "1\r\n555-0142 A Calling From 555-0100 Road\n", "555-0100",
         "555-0142 A Calling From 555-0100 Road"},
        {"the first of two matching lines", "X 0100 Y\r0100 Z\r\n", "0100", "X 0100 Y"},
        {"the last line without a line end", "1\r\n2\r\n555-0100", "555-0100", "555-0100"},
        {"a line longer than sixty bytes", "1\r\n" + longLine + "\r\n", "555-0100", longLine.substr(0, 60)},
        {"NULs in the line are dropped", std::string("1\r\n55\0" "5-0100 A\0B\r\n", 18), "555-0100",
         "555-0100 AB"},
        {"control bytes, at signs and pipes", "2\r\n555-0100 \033[2J@X0F|CL\tA\x7f\x94\r\n", "555-0100",
         "555-0100 ?[2J?X0F?CL?A?\x94"},
        {"UTF-8 encoded C1 controls", "2\r\n555-0100 " + kUtf8Csi + "2J" + kUtf8Csi + "HAll quiet.\x9b\r\n", "555-0100",
         "555-0100 ??2J??HAll quiet.\x9b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox board;
        setUp(board, boardFiles("JOKER.DAT", "CALLERS.LOG", "SYSOP.BBS", false));
        // The phone is whatever text the row needs, letters or just four digits included, and it
        // is searched for as it stands.
        board.write("TRIBBS.SYS", dropFile(kName, c.phone));
        board.write("KESTRAN.DAT", c.list);
        auto run = runKestran(board.path());
        expectCleanRun(run);
        EXPECT_EQ(run.output, screenOf(Ending::Duplicate));
        EXPECT_EQ(masked(board.read("CALLERS.LOG")), maskedReport(kName, c.phone, c.shown));
        EXPECT_EQ(masked(board.read("SYSOP.BBS")), maskedNotice(kName, c.phone, c.shown, NoticeForm::HostCodes));
        // The cleaning applies to the quoted copy only; in the list itself NULs, control bytes and
        // odd line ends must survive.
        EXPECT_EQ(board.read("KESTRAN.DAT"), c.list);
    }
}

// Each row breaks one step by its configured name, in the order the steps run. With the log in a
// missing directory, for example, the name is already recorded, but neither report nor notice
// follows.
TEST(RunOffender, AFailingStepKeepsEarlierRecordsAndSkipsLaterOnes) {
    struct Case {
        const char* name;
        std::string config;
        Ending ending;
        bool nameWritten;
        bool reportWritten;
    } cases[] = {
        {"name list in a missing directory", dosLines({"TRIBBS.SYS", "gone/JOKER.DAT", "CALLERS.LOG", "SYSOP.ANS"}),
         Ending::NameList, false, false},
        {"an empty name-list name", dosLines({"TRIBBS.SYS", "", "CALLERS.LOG", "SYSOP.ANS"}), Ending::NameList, false,
         false},
        {"callers log in a missing directory", dosLines({"TRIBBS.SYS", "JOKER.DAT", "gone\\CALLERS.LOG", "SYSOP.ANS"}),
         Ending::CallersLog, true, false},
        {"sysop screen is a directory", dosLines({"TRIBBS.SYS", "JOKER.DAT", "CALLERS.LOG", "."}),
         Ending::SysopScreen, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox board;
        setUpBoard(board, "555-0100");
        board.write("KESTRAN.CFG", c.config);
        board.write("KESTRAN.DAT", kKnownList);
        auto run = runKestran(board.path());
        // A failed step still counts as a clean run; the failure shows in the screen's ending.
        expectCleanRun(run);
        EXPECT_EQ(run.output, screenOf(c.ending));
        // A missing file is treated like an empty one, so this does not tell a name list that was
        // never made from one left without a name.
        EXPECT_EQ(board.exists("JOKER.DAT") ? board.read("JOKER.DAT") : "", c.nameWritten ? "JOHN SMITH\r\n" : "");
        EXPECT_EQ(board.exists("CALLERS.LOG") ? lineCount(board.read("CALLERS.LOG")) : 0u, c.reportWritten ? 9u : 0u);
        // Holds for every row: the first three stop before the notice, and the last configures "."
        // in place of this name.
        EXPECT_FALSE(board.exists("SYSOP.ANS"));
        EXPECT_EQ(board.read("KESTRAN.DAT"), kKnownList);
    }
}

TEST(RunOffender, AnEmptyNameListNameNeverMattersForANewNumber) {
    Sandbox board;
    setUpBoard(board, "555-0100");
    // All three record names are empty, yet the run must end normally: with no list on disk the
    // number is new, and none of those files is needed.
    board.write("KESTRAN.CFG", dosLines({"TRIBBS.SYS", "", "", ""}));
    auto run = runKestran(board.path());
    expectCleanRun(run);
    EXPECT_EQ(run.output, screenOf(Ending::NewNumber));
}

}  // namespace
}  // namespace kestran
