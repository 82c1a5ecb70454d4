#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/faults/Expect.h"
#include "tests/faults/Injector.h"
#include "tests/faults/Launch.h"
#include "tests/support/Board.h"

// The host writing its own line to the callers log without the lock while
// the run appends its report there: before the report, between the parts
// of a short write, after a part of a failed one.

namespace kestran::faults {
namespace {

using namespace testing;

// The callers log before the run, and the line a host adds to it.
const std::string kEarlierReport = dosLines({"AN EARLIER REPORT"});
const std::string kHostLine = dosLines({"HOST: JOHN SMITH LOGGED ON"});

// Appends as a host does: its own line, at the end, without the lock.
void appendAsHost(const std::string& path, const std::string& line) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    ::close(fd);
}

// The host adds its own line to the callers log while the run is about to
// write its report: the host's line stays, whether the report lands after
// it or fails.
TEST(Appends, AHostLineAppendedDuringTheWriteStays) {
    struct Case {
        const char* what;
        std::vector<std::string> fault;
        Ending ending;
        std::string callersLog;
    } cases[] = {
        {"the report lands after the host's line", {}, Ending::Duplicate,
         kEarlierReport + kHostLine + maskedReport(kName, kPhone)},
        {"the report fails", failCall("write", "/CALLERS.LOG"), Ending::CallersLog, kEarlierReport + kHostLine},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        Sandbox board;
        setUp(board, with(boardFiles(), {{"CALLERS.LOG", kEarlierReport}}));
        CallGate gate;
        std::vector<std::string> environment = holdCall("write", "/CALLERS.LOG", gate);
        environment.insert(environment.end(), test.fault.begin(), test.fault.end());
        StartedRun run(board, {.environment = environment});
        gate.waitUntilReached();
        appendAsHost(board.at("CALLERS.LOG"), kHostLine);
        gate.release();
        expectRun(run.finished(), test.ending);
        EXPECT_EQ(masked(board.read("CALLERS.LOG")), masked(test.callersLog));
    }
}

// A run of the board with its writes to the callers log failing as the
// fault injector's kind says, and the host adding its line while the second
// of them waits; what the log held then goes to logThen.
RunResult runWithHostLineBeforeSecondWrite(const Sandbox& board, const std::string& kind, const std::string& line,
                                           std::string& logThen) {
    CallGate gate;
    std::vector<std::string> environment = failCall(kind, "/CALLERS.LOG");
    for (const std::string& entry : holdCall("write", "/CALLERS.LOG", gate, 1)) environment.push_back(entry);
    StartedRun run(board, {.environment = environment});
    gate.waitUntilReached();
    logThen = board.read("CALLERS.LOG");
    appendAsHost(board.at("CALLERS.LOG"), line);
    gate.release();
    return run.finished();
}

// A write to the callers log comes back short (a file-size limit, a disk
// filling up, a network file system) and the host adds its line before the
// rest lands: the report is written again, whole and on a line of its own,
// after the host's line; the two cut parts stay around it, since taking
// them out would take the host's line too.
TEST(Appends, AHostLineBetweenThePartsOfAShortWriteGetsTheRecordAgainWhole) {
    Sandbox board;
    setUp(board, with(boardFiles(), {{"CALLERS.LOG", kEarlierReport}}));
    // The first part lands; the host's line comes before the rest.
    std::string logThen;
    expectRun(runWithHostLineBeforeSecondWrite(board, "write-short", kHostLine, logThen), Ending::Duplicate);

    const std::string log = board.read("CALLERS.LOG");
    ASSERT_EQ(log.substr(0, kEarlierReport.size()), kEarlierReport);
    const std::size_t host = log.find(kHostLine);
    ASSERT_NE(host, std::string::npos);
    const std::string firstPart = log.substr(kEarlierReport.size(), host - kEarlierReport.size());
    const std::string after = log.substr(host + kHostLine.size());
    // after is the rest of the cut report, then the whole report.
    const std::size_t reportSize = (after.size() + firstPart.size()) / 2;
    ASSERT_LE(reportSize, after.size());
    const std::string report = after.substr(after.size() - reportSize);
    EXPECT_EQ(masked(report), maskedReport(kName, kPhone));
    EXPECT_FALSE(firstPart.empty()) << "the first part landed before the host's line";
    EXPECT_EQ(firstPart + after.substr(0, after.size() - reportSize), report) << "the cut parts stay as they landed";
    EXPECT_EQ(masked(board.read("SYSOP.ANS")), maskedNotice(kName, kPhone));
}

// The disk fills up part-way through the report, and the host adds its line
// after the part that landed and before the run takes that part out again:
// the part stays, since cutting it would cut the host's line behind it.
TEST(Appends, AHostLineAfterAPartOfAFailedWriteStaysWhenTheRecordIsTakenOut) {
    Sandbox board;
    setUp(board, with(boardFiles(), {{"CALLERS.LOG", kEarlierReport}}));
    // The first half lands; the host's line comes before the write of the
    // rest, which fails.
    std::string logThen;
    expectRun(runWithHostLineBeforeSecondWrite(board, "write-part", kHostLine, logThen), Ending::CallersLog);
    const std::string firstPart = logThen.substr(kEarlierReport.size());
    EXPECT_FALSE(firstPart.empty());
    EXPECT_EQ(board.read("CALLERS.LOG"), kEarlierReport + firstPart + kHostLine);
    EXPECT_FALSE(board.exists("SYSOP.ANS"));
}

}  // namespace
}  // namespace kestran::faults
