#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>

#include "io/System.h"
#include "tests/support/Board.h"
#include "tests/support/HeldLock.h"
#include "tests/support/Sandbox.h"

// The set-up check's look at the list's lock: who holds its bytes, and how.

namespace kestran {
namespace {

using namespace testing;

constexpr const char* kOtherRecord = "555-0199 A Calling From B\r\n";

// A node that is set up well: its configuration, a drop file for a caller
// with a number, and a list of one record.
void setUpGoodNode(const Sandbox& board) {
    setUpBoard(board, "555-0100");
    board.write("KESTRAN.DAT", kOtherRecord);
}

// True when a line of that kind ("ok", "note", "PROBLEM") holds the text.
bool hasFinding(const std::string& output, const std::string& kind, const std::string& text) {
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);)
        if (line.rfind(kind + " ", 0) == 0 && line.find(text) != std::string::npos) return true;
    return false;
}

// A node that is in the middle of its run holds one of the list's lock
// bytes, shared while it scans, exclusively while it waits to write or
// writes: the check sees each holder and its kind, and takes nothing from
// it.
TEST(SetupCheck, ALockThatAnotherRunHoldsIsReportedAndKept) {
    struct Case {
        HeldLock::Mode mode;
        std::int64_t offset;
        const char* holder;
    } cases[] = {
        {HeldLock::Mode::Exclusive, HeldLock::kLockOffset, "(exclusive, by a run writing its record)"},
        {HeldLock::Mode::Shared, HeldLock::kLockOffset, "(shared, by a run taking the list's end for its scan)"},
        {HeldLock::Mode::Exclusive, HeldLock::kWriterOffset, "(exclusive, by a run waiting to write)"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.holder);
        Sandbox board;
        setUpGoodNode(board);
        HeldLock lock(board.at("KESTRAN.DAT"), test.mode, test.offset);
        const auto before = board.files();
        RunResult check = runKestran(board.path(), {.arguments = {"--check"}});
        EXPECT_EQ(check.exitStatus, 1);
        EXPECT_TRUE(hasFinding(check.output, "PROBLEM",
                               std::string("locks: another run holds the lock on KESTRAN.DAT ") + test.holder +
                                   " now, and still did two seconds later"))
            << check.output;
        EXPECT_EQ(board.files(), before);
        EXPECT_TRUE(HeldLock::heldElsewhere(board.at("KESTRAN.DAT"), test.offset)) << "the node keeps its lock";
    }
}

// A node busy with its caller holds the lock for a moment: on a busy board
// the check is still a health probe, and says so in a note. The check must
// find the lock held first: a start slower than the hold (a loaded machine,
// wine) finds it free and says ok, so the hold is made longer then.
TEST(SetupCheck, ALockHeldForAMomentIsANote) {
    const std::string freeLock = "locks: the file system of KESTRAN.DAT takes Kestran's lock, and no run holds it now";
    for (int holdMilliseconds : {500, 1000, 1500}) {
        SCOPED_TRACE(std::to_string(holdMilliseconds) + " ms held");
        Sandbox board;
        setUpGoodNode(board);
        HeldLock lock(board.at("KESTRAN.DAT"));
        std::thread releaser([&lock, holdMilliseconds] {
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMilliseconds));
            lock.release();
        });
        RunResult check = runKestran(board.path(), {.arguments = {"--check"}});
        releaser.join();
        if (hasFinding(check.output, "ok", freeLock) && holdMilliseconds < 1500) continue;
        EXPECT_EQ(check.exitStatus, 0) << check.output;
        EXPECT_TRUE(hasFinding(check.output, "note",
                               "locks: the file system of KESTRAN.DAT takes Kestran's lock; a run "
                               "held it for a moment"))
            << check.output;
        return;
    }
}

// The check asks who holds the list's lock and takes nothing: a node may
// take the lock right after, and the check then sees it held, exclusively.
TEST(SetupCheckLock, TheLookAtTheLockTakesNothing) {
    Sandbox board;
    board.write("KESTRAN.DAT", kOtherRecord);
    const std::string path = board.at("KESTRAN.DAT");
    const sys::FileHandle node = sys::openFile(path, sys::Access::ReadWriteCreate);
    const sys::FileHandle check = sys::openFile(path, sys::Access::ReadOnly);

    EXPECT_EQ(sys::lockHolder(check, sys::kLockOffset, path), sys::LockHolder::Nobody);
    EXPECT_EQ(sys::tryLockExclusive(node, path), sys::LockAttempt::Locked) << "the check took nothing";
    EXPECT_EQ(sys::lockHolder(check, sys::kLockOffset, path), sys::LockHolder::Exclusive);
    const sys::FileHandle nextNode = sys::openFile(path, sys::Access::ReadWriteCreate);
    EXPECT_EQ(sys::tryLockExclusive(nextNode, path), sys::LockAttempt::HeldElsewhere) << "the node keeps its lock";

    sys::closeQuietly(nextNode);
    sys::closeQuietly(check);
    sys::closeQuietly(node);
}

}  // namespace
}  // namespace kestran
