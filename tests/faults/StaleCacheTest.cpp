#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/faults/Expect.h"
#include "tests/faults/Injector.h"
#include "tests/faults/Launch.h"
#include "tests/support/Board.h"

// Nodes on several machines share the files through a network client that
// caches sizes and data: the fault injector stands for a cache that another
// machine's records made stale (a size that lies, a read that ends early,
// a create that another machine won), on local disk.

namespace kestran::faults {
namespace {

using namespace testing;

std::vector<std::string> plus(std::vector<std::string> environment, const std::vector<std::string>& more) {
    environment.insert(environment.end(), more.begin(), more.end());
    return environment;
}

const std::string kOtherName = "OTHER NAME";
const std::string kNames = dosLines({"EARLIER ONE", "EARLIER TWO"});

// The size fstat gives is 5 bytes short, inside the last record or name,
// until a forced stat asks the server: the record goes after the last
// line, on a line of its own, not over its end or behind an empty line.
TEST(StaleCache, ASizeThatLiesPutsNoRecordOverTheLastOne) {
    struct Case {
        const char* what;
        bool known;
        const char* file;
        Ending ending;
    } cases[] = {
        {"a new number's record", false, "KESTRAN.DAT", Ending::NewNumber},
        {"a caught caller's name", true, "JOKER.DAT", Ending::Duplicate},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const std::string list =
            recordOf("FIRST CALLER", "555-0199") + (test.known ? recordOf(kOtherName, kPhone) : "");
        Sandbox board;
        setUp(board, with(boardFiles(), {{"KESTRAN.DAT", list}, {"JOKER.DAT", kNames}}));
        expectRun(runIn(board, {.environment = failCall("stale-size", std::string("/") + test.file)}), test.ending);
        EXPECT_EQ(board.read("JOKER.DAT"), test.known ? kNames + dosLines({kName}) : kNames);
        EXPECT_EQ(board.read("KESTRAN.DAT"), test.known ? list : list + recordOf(kName, kPhone));
    }
}

// A client whose own idea of the end stays stale whatever the run asked the
// server puts the record over the end of the last one: the run sees that
// the record landed before the end it found, puts the bytes it went over
// back, takes its own out again and fails the step.
TEST(StaleCache, ARecordThatLandsBeforeTheServersEndIsTakenOut) {
    Sandbox board;
    setUp(board, with(boardFiles(), {{"JOKER.DAT", kNames}}));
    expectRun(runIn(board, {.environment = failCall("stale-append", "/JOKER.DAT")}), Ending::NameList);
    EXPECT_EQ(board.read("JOKER.DAT"), kNames);
}

// A read that ends before the size the server gave, as a client's stale
// copy of the file gives: read once more it may be whole; otherwise the
// step fails with nothing written, rather than answering a listed number
// as new or writing over the last name.
TEST(StaleCache, AReadThatEndsEarlyIsReadAgainOrFailsTheStep) {
    // The caller's number is on the list's last line, past the short read.
    const std::string list = recordOf("FIRST CALLER", "555-0199") + recordOf(kOtherName, kPhone);
    struct Case {
        const char* what;
        const char* file;
        int times;
        Ending ending;
        std::string names;
    } cases[] = {
        {"the scan, short once", "/KESTRAN.DAT", 1, Ending::Duplicate, kNames + dosLines({kName})},
        {"the scan, short every time", "/KESTRAN.DAT", -1, Ending::CallerAndList, kNames},
        {"the name list's tail, short once", "/JOKER.DAT", 1, Ending::Duplicate, kNames + dosLines({kName})},
        {"the name list's tail, short every time", "/JOKER.DAT", -1, Ending::NameList, kNames},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        Sandbox board;
        setUp(board, with(boardFiles(), {{"KESTRAN.DAT", list}, {"JOKER.DAT", kNames}}));
        expectRun(runIn(board, {.environment = failCall("short-read", test.file, 0, test.times)}), test.ending);
        EXPECT_EQ(board.read("KESTRAN.DAT"), list);
        EXPECT_EQ(board.read("JOKER.DAT"), test.names);
    }
}

// Another machine creates the missing offender file a moment before this
// run does: the create finds it there, and the client still has it missing
// for two more opens. The run opens it all the same and writes its report.
TEST(StaleCache, AnOffenderFileAnotherMachineJustCreatedIsOpened) {
    Sandbox board;
    setUp(board, without(boardFiles(), "CALLERS.LOG"));
    expectRun(runIn(board, {.environment = failCall("lost-create", "CALLERS.LOG", 0, 1)}), Ending::Duplicate);
    EXPECT_EQ(masked(board.read("CALLERS.LOG")), maskedReport(kName, kPhone));
}

// A write of the report comes back short and the host appends its line
// before the rest is written: the rest is not written after the host's
// line, where it would be a second fragment; the report follows whole.
TEST(StaleCache, TheRestOfAShortWriteIsNotWrittenAfterAHostLine) {
    const std::string earlier = dosLines({"AN EARLIER REPORT"});
    const std::string hostLine = dosLines({"HOST: JOHN SMITH LOGGED ON"});
    Sandbox board;
    setUp(board, with(boardFiles(), {{"CALLERS.LOG", earlier}}));
    const std::vector<std::string> environment =
        plus(failCall("write-short-host", "/CALLERS.LOG"), {"KESTRAN_HOST_LINE=" + hostLine});
    expectRun(runIn(board, {.environment = environment}), Ending::Duplicate);
    const std::string log = board.read("CALLERS.LOG");
    const std::size_t host = log.find(hostLine);
    ASSERT_NE(host, std::string::npos) << log;
    // The first half of the report, then the host's line, then the report.
    const std::string report = masked(log.substr(host + hostLine.size()));
    EXPECT_EQ(report, maskedReport(kName, kPhone));
    EXPECT_EQ(log.substr(0, earlier.size()), earlier);
    EXPECT_NE(host, earlier.size()) << "the first part landed before the host's line";
}

}  // namespace
}  // namespace kestran::faults
