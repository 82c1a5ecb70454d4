#include <gtest/gtest.h>

#include <string>

#include "tests/support/Board.h"
#include "tests/support/Sandbox.h"

namespace kestran {
namespace {

using namespace testing;

const std::string kKnownList = "555-0100 JOHN SMITH Calling From ANYTOWN\r\n";

// Counts how often text occurs in bytes.
std::size_t occurrences(const std::string& bytes, const std::string& text) {
    std::size_t count = 0;
    for (std::size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + 1)) ++count;
    return count;
}

std::size_t lineCount(const std::string& bytes) { return occurrences(bytes, "\r\n"); }

TEST(RunOffender, AFirstOffenceCreatesTheFilesAndASecondAppendsToThem) {
    Sandbox board;
    setUpBoard(board, "555-0100", "john  Smith");
    board.write("KESTRAN.DAT", kKnownList);

    for (int offence = 1; offence <= 2; ++offence) {
        SCOPED_TRACE(offence);
        auto run = runKestran(board.path());
        expectCleanRun(run);
        EXPECT_EQ(run.output, kHeader + kDuplicate + kBoxStart + kBoxRest + kSuccessTail + kCredits);

        std::string names;
        for (int i = 0; i < offence; ++i) names += "john  Smith\r\n";
        EXPECT_EQ(board.read("JOKER.DAT"), names) << "the name exactly as the drop file has it";

        std::string log = board.read("CALLERS.LOG");
        EXPECT_EQ(lineCount(log), 8u * offence);
        EXPECT_EQ(occurrences(log, "Found john  Smith Trying To Gain A Second Account On "), std::size_t(offence));
        EXPECT_EQ(occurrences(log, "Using The Phone Number 555-0100 And Added"), std::size_t(offence));

        std::string notice = board.read("SYSOP.ANS");
        EXPECT_EQ(lineCount(notice), 16u * offence);
        EXPECT_EQ(occurrences(notice, "@CLS@\r\n"), std::size_t(offence)) << "every notice starts a new screen";
        EXPECT_EQ(notice.rfind("@CLS@\r\n", 0), 0u);
        EXPECT_EQ(board.read("KESTRAN.DAT"), kKnownList);
    }
}

// The real clock path, frozen by faketime at half a second before midnight.
TEST(RunOffender, WritesTheExactReportAndNoticeForTheClockItReads) {
    KESTRAN_LINUX_ONLY("the clock is frozen by faketime");
    Sandbox board;
    setUpBoard(board, "555-0100");
    board.write("KESTRAN.DAT", kKnownList);
    board.write("CALLERS.LOG", "OLD\r\n\x1a");
    // A sanitizer build must accept faketime's library loaded ahead of its own.
    auto run = runKestran(board.path(), {"env", "ASAN_OPTIONS=verify_asan_link_order=0", "faketime", "-f",
                                         "2026-03-07 23:59:59.55"});
    expectCleanRun(run);
    ASSERT_EQ(run.output, kHeader + kDuplicate + kBoxStart + kBoxRest + kSuccessTail + kCredits)
        << "is faketime installed?";

    const std::string dashes(79, '-');
    EXPECT_EQ(board.read("CALLERS.LOG"),
              dosLines({
                  "OLD",
                  std::string(47, '*'),
                  "* - - - - -Kestran V1.1 Kestran Team- - - - - *",
                  std::string(47, '*'),
                  dashes,
                  "Found JOHN SMITH Trying To Gain A Second Account On 03-07-2026",
                  "Using The Phone Number 555-0100 And Added This Account To JOKER.DAT!!",
                  "Time Was 24:00:00 When JOHN SMITH Was Caught!",
                  dashes,
              }));
    const std::string banner =
        "     @X0B----------@X0D==========@X08*@X01 Kestran V1.1 Kestran Team @X08*@X0D==========@X0B----------";
    EXPECT_EQ(board.read("SYSOP.ANS"),
              dosLines({
                  "@CLS@",
                  "",
                  std::string(31, ' ') + "@X84ATTENTION SYSOP!",
                  "",
                  "",
                  banner,
                  "",
                  "@X0FFound JOHN SMITH Trying To Gain A Second Account On 03-07-2026",
                  "Using The Phone Number 555-0100 And Added This Account To JOKER.DAT!!",
                  "Time Was 24:00:00 When JOHN SMITH Was Caught!",
                  "",
                  banner,
                  "",
                  "",
                  "@X08" + std::string(28, ' ') + "Press Enter To Continue@OK@",
                  "",
              }));
}

TEST(RunOffender, AFailingStepKeepsEarlierRecordsAndSkipsLaterOnes) {
    struct Case {
        const char* name;
        std::string config;
        std::string screenAfterBox;
        bool nameWritten;
        bool reportWritten;
    } cases[] = {
        {"name list in a missing directory", dosLines({"TRIBBS.SYS", "gone/JOKER.DAT", "CALLERS.LOG", "SYSOP.ANS"}),
         kNameListFailure, false, false},
        {"an empty name-list name", dosLines({"TRIBBS.SYS", "", "CALLERS.LOG", "SYSOP.ANS"}), kNameListFailure, false,
         false},
        {"callers log in a missing directory", dosLines({"TRIBBS.SYS", "JOKER.DAT", "gone\\CALLERS.LOG", "SYSOP.ANS"}),
         kAddingReport + kCallersLogFailure, true, false},
        {"sysop screen is a directory", dosLines({"TRIBBS.SYS", "JOKER.DAT", "CALLERS.LOG", "."}),
         kAddingReport + kCreatingNotice + kSysopScreenFailure, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox board;
        setUpBoard(board, "555-0100");
        board.write("KESTRAN.CFG", c.config);
        board.write("KESTRAN.DAT", kKnownList);
        auto run = runKestran(board.path());
        expectCleanRun(run);
        EXPECT_EQ(run.output, kHeader + kDuplicate + kBoxStart + c.screenAfterBox + kCredits);
        EXPECT_EQ(board.exists("JOKER.DAT") ? board.read("JOKER.DAT") : "", c.nameWritten ? "JOHN SMITH\r\n" : "");
        EXPECT_EQ(board.exists("CALLERS.LOG") ? lineCount(board.read("CALLERS.LOG")) : 0u, c.reportWritten ? 8u : 0u);
        EXPECT_FALSE(board.exists("SYSOP.ANS"));
        EXPECT_EQ(board.read("KESTRAN.DAT"), kKnownList);
    }
}

TEST(RunOffender, AnEmptyNameListNameNeverMattersForANewNumber) {
    Sandbox board;
    setUpBoard(board, "555-0100");
    board.write("KESTRAN.CFG", dosLines({"TRIBBS.SYS", "", "", ""}));
    auto run = runKestran(board.path());
    expectCleanRun(run);
    EXPECT_EQ(run.output, kHeader + kNewNumber + kSuccessTail + kCredits);
}

}  // namespace
}  // namespace kestran
