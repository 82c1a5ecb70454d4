#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "tests/faults/Launch.h"
#include "tests/support/Board.h"
#include "tests/support/HeldLock.h"

// Runs that meet another node's lock on a file of theirs: a lock held for
// good, and one let go while the run waits.

namespace kestran::faults {
namespace {

using namespace testing;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A node stopped while it holds a lock holds up the others for a bounded
// time only; then they fail in their phase and write nothing. A file that
// fails for another reason fails before any wait.
TEST(Faults, ALockHeldForGoodEndsTheWaitInTheBoundAndWritesNothing) {
    const Files unknown = boardFiles("JOKER.DAT", "CALLERS.LOG", "SYSOP.ANS", false);
    Sandbox listBoard;
    setUp(listBoard, with(unknown, {{"KESTRAN.DAT", ""}}));
    HeldLock listLock(listBoard.at("KESTRAN.DAT"));
    Sandbox nameBoard;
    setUp(nameBoard, with(boardFiles(), {{"JOKER.DAT", ""}}));
    HeldLock nameLock(nameBoard.at("JOKER.DAT"));

    // A reader that never lets go: a new number scans beside it, then
    // waits to write.
    Sandbox readBoard;
    setUp(readBoard, with(unknown, {{"KESTRAN.DAT", ""}}));
    HeldLock readLock(readBoard.at("KESTRAN.DAT"), HeldLock::Mode::Shared);

    // The test copy of kestran waits KESTRAN_TEST_LOCK_WAIT_MS, not the
    // shipped ten seconds.
    const Launch shortWait{.program = KESTRAN_SHORT_WAIT_BINARY};
    const auto start = std::chrono::steady_clock::now();
    RunResult list = runIn(listBoard, shortWait);
    RunResult name = runIn(nameBoard, shortWait);
    RunResult read = runIn(readBoard, shortWait);
    const double waited = secondsSince(start);
    const double bound = KESTRAN_TEST_LOCK_WAIT_MS / 1000.0;
    EXPECT_EQ(list.exitStatus, 0);
    EXPECT_EQ(list.output, screenOf(Ending::CallerAndList));
    EXPECT_EQ(listBoard.read("KESTRAN.DAT"), "");
    EXPECT_EQ(name.output, screenOf(Ending::NameList));
    EXPECT_EQ(nameBoard.read("JOKER.DAT"), "");
    EXPECT_EQ(read.exitStatus, 0);
    EXPECT_EQ(read.output, screenOf(Ending::CallerAndList));
    EXPECT_EQ(readBoard.read("KESTRAN.DAT"), "");
    EXPECT_GE(waited, 3 * bound - 0.1) << "each run waits out its bound for the lock";
    EXPECT_LT(waited, 3 * bound + 60.0);

    // Read-only and locked: no wait at all, which a bound of five seconds
    // shows against the shipped program's ten seconds of a wait.
    Sandbox readOnly;
    setUp(readOnly, boardFiles());
    HeldLock readOnlyLock(readOnly.at("KESTRAN.DAT"));
    ::chmod(readOnly.at("KESTRAN.DAT").c_str(), 0444);
    const auto readOnlyStart = std::chrono::steady_clock::now();
    EXPECT_EQ(runIn(readOnly).output, screenOf(Ending::CallerAndList));
    EXPECT_LT(secondsSince(readOnlyStart), 5.0) << "a read-only list fails before any wait";
}

// Each record step may wait for another node's lock: the box line that
// names the step is on the screen before that wait, not only once the wait
// is over (nor lost when the run is ended during it).
TEST(Faults, TheLineOfARecordStepIsShownBeforeItsLockWait) {
    const struct {
        const char* file;
        std::string line;
    } cases[] = {
        {"JOKER.DAT", "| ADDING NAME TO JOKER.DAT !!!     |"},
        {"CALLERS.LOG", "| ADDING TO CALLERS.LOG !!!        |"},
        {"SYSOP.ANS", "| CREATING SYSOP LOGON SCREEN !!!  |"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.file);
        Sandbox board;
        setUp(board, with(boardFiles(), {{test.file, ""}}));
        auto lock = std::make_unique<HeldLock>(board.at(test.file));
        StartedRun run(board, {});
        // Well within the run's ten seconds of waiting for the lock.
        const auto start = std::chrono::steady_clock::now();
        std::string shown;
        while (shown.find(test.line) == std::string::npos && secondsSince(start) < 5.0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            shown = fileBytes(run.launch.outputPath);
        }
        EXPECT_NE(shown.find(test.line), std::string::npos) << "not on the screen during the wait:\n" << shown;
        lock.reset();
        const RunResult ran = run.finished();
        EXPECT_EQ(ran.output, screenOf(Ending::Duplicate));
    }
}

}  // namespace
}  // namespace kestran::faults
