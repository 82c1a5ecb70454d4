#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "io/FileLock.h"
#include "tests/support/Board.h"
#include "tests/support/HeldLock.h"
#include "tests/support/Sandbox.h"

namespace kestran {
namespace {

using namespace testing;

// Runs the shipped program; its result and how long it took, in seconds.
std::pair<RunResult, double> timedRun(const Sandbox& board) {
    const auto start = std::chrono::steady_clock::now();
    RunResult result = runKestran(board.path());
    return {result, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
}

// The shipped program waits ten seconds for its locks, all its steps
// together: a duplicate whose name list is held for six seconds and whose
// callers log is held for good gives up ten seconds after it began to
// wait, not sixteen, with its name recorded and the log's failure shown.
TEST(NodeLock, TheShippedLockWaitIsTenSecondsForTheWholeRun) {
    Sandbox board;
    setUpBoard(board, "555-0100");
    board.write("KESTRAN.DAT", "555-0100 OTHER NAME Calling From ANYTOWN\r\n");
    board.write("JOKER.DAT", "");
    board.write("CALLERS.LOG", "");
    auto names = std::make_unique<HeldLock>(board.at("JOKER.DAT"));
    HeldLock log(board.at("CALLERS.LOG"));
    std::thread releaser([&names] {
        std::this_thread::sleep_for(std::chrono::seconds(6));
        names.reset();
    });
    const auto [result, seconds] = timedRun(board);
    releaser.join();
    EXPECT_EQ(result.output, screenOf(Ending::CallersLog));
    EXPECT_EQ(board.read("JOKER.DAT"), "JOHN SMITH\r\n");
    EXPECT_GE(seconds, 9.5) << "the shipped bound is ten seconds";
    EXPECT_LT(seconds, 14.0) << "the steps' waits together stay within it";
}

// Another node holds the list's lock, taken as the platform's own programs
// take byte-range locks: the run waits for it and goes on once it is free.
TEST(NodeLock, ARunWaitsForTheNodeHoldingTheListAndThenGoesOn) {
    for (bool known : {false, true}) {
        SCOPED_TRACE(known ? "known number" : "new number");
        Sandbox board;
        setUpBoard(board, "555-0100");
        const std::string list = known ? "555-0100 MARY SMITH Calling From ANYTOWN\r\n" : "555-0199 A Calling From B\r\n";
        board.write("KESTRAN.DAT", list);

        auto lock = std::make_unique<HeldLock>(board.at("KESTRAN.DAT"));
        auto run = std::async(std::launch::async, [&board] { return runKestran(board.path()); });
        EXPECT_EQ(run.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout)
            << "the run must wait for the lock";
        EXPECT_EQ(board.read("KESTRAN.DAT"), list) << "nothing is written while another node holds the list";
        EXPECT_FALSE(board.exists("JOKER.DAT"));
        lock.reset();

        RunResult result = run.get();
        expectCleanRun(result);
        if (known) {
            EXPECT_EQ(result.output, screenOf(Ending::Duplicate));
            EXPECT_EQ(board.read("KESTRAN.DAT"), list);
            EXPECT_EQ(board.read("JOKER.DAT"), "JOHN SMITH\r\n");
        } else {
            EXPECT_EQ(result.output, screenOf(Ending::NewNumber));
            EXPECT_EQ(board.read("KESTRAN.DAT"), list + "555-0100 JOHN SMITH Calling From ANYTOWN\r\n");
        }
    }
}

// Waits until a run waits to write the list: it holds the writer's byte,
// or the byte that says the readers in keep it waiting; false after ten
// seconds.
bool waitUntilAWriterWaits(const std::string& list) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!HeldLock::heldElsewhere(list, HeldLock::kWriterOffset) &&
           !HeldLock::heldElsewhere(list, HeldLock::kStalledOffset)) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Writes bytes into the file at offset, as another node appending its
// record there would, without changing the file otherwise.
void writeInto(const std::string& path, std::int64_t offset, const std::string& bytes) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(offset);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A run that has scanned the list and found its number new waits for the
// exclusive lock (here kept from it by another reader's shared lock) while
// another node records a number; before it appends, the run reads what came
// since its scan by the same rules as the scan.
TEST(NodeLock, ARecordAddedAfterTheScanIsReadBeforeTheRunAppends) {
    const std::string before = "555-0199 A Calling From B\r\n";
    const std::string ownRecord = "555-0100 john smith Calling From ELSEWHERE\r\n";
    const std::string otherAccount = "555-0100 OTHER NAME Calling From ELSEWHERE\r\n";
    struct Case {
        const char* what;
        std::string list;   // as the run scans it
        std::string added;  // by the other node, over a Ctrl-Z that ends the list
        Ending ending;
    } cases[] = {
        {"another account with the number", before, otherAccount, Ending::Duplicate},
        {"her own record, from a logon at another node", before, ownRecord, Ending::ReturningMember},
        {"another number", before, "555-0177 C Calling From D\r\n", Ending::NewNumber},
        {"another account, over the Ctrl-Z that ended the list", before + "\x1a", otherAccount, Ending::Duplicate},
        {"another account, behind a last line without its end", "555-0199 A Calling From B", "\r\n" + otherAccount,
         Ending::Duplicate},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        Sandbox board;
        setUpBoard(board, "555-0100");
        board.write("KESTRAN.DAT", test.list);
        const std::string list = board.at("KESTRAN.DAT");
        auto reader = std::make_unique<HeldLock>(list, HeldLock::Mode::Shared);
        auto run = std::async(std::launch::async, [&board] { return runKestran(board.path()); });
        ASSERT_TRUE(waitUntilAWriterWaits(list)) << "the run scans beside another reader and then waits to write";
        const bool endsInCtrlZ = test.list.back() == '\x1a';
        writeInto(list, static_cast<std::int64_t>(test.list.size()) - (endsInCtrlZ ? 1 : 0), test.added);
        const std::string recorded = board.read("KESTRAN.DAT");
        reader.reset();

        RunResult result = run.get();
        expectCleanRun(result);
        EXPECT_EQ(result.output, screenOf(test.ending));
        if (test.ending == Ending::Duplicate) {
            EXPECT_EQ(board.read("KESTRAN.DAT"), recorded);
            EXPECT_EQ(board.read("JOKER.DAT"), "JOHN SMITH\r\n");
            EXPECT_EQ(masked(board.read("CALLERS.LOG")),
                      maskedReport("JOHN SMITH", "555-0100", "555-0100 OTHER NAME Calling From ELSEWHERE"));
        } else {
            const std::string added = test.ending == Ending::NewNumber ? recordOf("JOHN SMITH", "555-0100") : "";
            EXPECT_EQ(board.read("KESTRAN.DAT"), recorded + added);
            EXPECT_FALSE(board.exists("JOKER.DAT"));
        }
    }
}

// Readers do not wait for each other: a run whose number is on the list
// never asks for the exclusive lock, so a reader that holds its shared lock
// on and on keeps only runs that write waiting.
TEST(NodeLock, OnlyARunThatWritesWaitsForAnotherReader) {
    const std::string other = "555-0100 OTHER NAME Calling From ANYTOWN\r\n";
    const std::string own = "555-0100 JOHN SMITH Calling From ANYTOWN\r\n";
    for (const auto& [list, ending] : {std::pair{other, Ending::Duplicate}, std::pair{own, Ending::ReturningMember}}) {
        SCOPED_TRACE(ending == Ending::Duplicate ? "a duplicate" : "a returning member");
        Sandbox board;
        setUpBoard(board, "555-0100");
        board.write("KESTRAN.DAT", list);
        HeldLock reader(board.at("KESTRAN.DAT"), HeldLock::Mode::Shared);
        auto run = std::async(std::launch::async, [&board] { return runKestran(board.path()); });
        ASSERT_EQ(run.wait_for(std::chrono::seconds(8)), std::future_status::ready)
            << "a run that only reads the list goes on beside another reader";
        EXPECT_EQ(run.get().output, screenOf(ending));
    }

    Sandbox board;
    setUpBoard(board, "555-0100");
    board.write("KESTRAN.DAT", other.substr(0, 4) + "1" + other.substr(5));
    auto reader = std::make_unique<HeldLock>(board.at("KESTRAN.DAT"), HeldLock::Mode::Shared);
    auto run = std::async(std::launch::async, [&board] { return runKestran(board.path()); });
    EXPECT_EQ(run.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout)
        << "a new number waits for the reader before it is recorded";
    reader.reset();
    EXPECT_EQ(run.get().output, screenOf(Ending::NewNumber));
}

// Two boards on one list: a writer with a new number and a reader whose
// number another account holds.
struct WriterAndReader {
    Sandbox writer, reader;
    std::string list = "555-0177 OTHER NAME Calling From ANYTOWN\r\n";
    WriterAndReader() {
        setUpBoard(writer, "555-0100");
        setUpBoard(reader, "555-0177", "MARY JONES");
        writer.write("KESTRAN.DAT", list);
        std::filesystem::create_hard_link(writer.at("KESTRAN.DAT"), reader.at("KESTRAN.DAT"));
    }
};

// A writer is not kept out by a stream of readers: a run that comes while
// another waits for the readers in to finish goes after it, even one that
// would only read.
TEST(NodeLock, ARunThatComesWhileAnotherWaitsToWriteGoesAfterIt) {
    WriterAndReader boards;
    auto scanning = std::make_unique<HeldLock>(boards.writer.at("KESTRAN.DAT"), HeldLock::Mode::Shared);
    auto writerRun = std::async(std::launch::async, [&boards] { return runKestran(boards.writer.path()); });
    ASSERT_TRUE(waitUntilAWriterWaits(boards.writer.at("KESTRAN.DAT")));
    auto readerRun = std::async(std::launch::async, [&boards] { return runKestran(boards.reader.path()); });
    EXPECT_EQ(readerRun.wait_for(std::chrono::milliseconds(400)), std::future_status::timeout)
        << "a reader that comes while a writer waits does not go before it";
    scanning.reset();
    EXPECT_EQ(writerRun.get().output, screenOf(Ending::NewNumber));
    EXPECT_EQ(readerRun.get().output, screenOf(Ending::Duplicate));
    EXPECT_EQ(boards.writer.read("KESTRAN.DAT"), boards.list + recordOf("JOHN SMITH", "555-0100"));
}

// A node stopped in the moment it takes the list's end for its scan keeps
// its shared lock for good, and a writer waits for it in vain: runs that only read,
// a duplicate and a returning member, do not wait behind that writer, and
// the writer still records its number once the stopped node goes on.
TEST(NodeLock, AStoppedScanHoldsUpOnlyTheWritersThatWaitForIt) {
    WriterAndReader boards;
    auto stopped = std::make_unique<HeldLock>(boards.writer.at("KESTRAN.DAT"), HeldLock::Mode::Shared);
    auto writerRun = std::async(std::launch::async, [&boards] { return runKestran(boards.writer.path()); });
    ASSERT_TRUE(waitUntilAWriterWaits(boards.writer.at("KESTRAN.DAT")));
    for (bool stalled : {false, true}) {
        // First while the writer still keeps new readers out, then once it
        // has seen the readers in stuck.
        if (stalled) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        for (const char* name : {"MARY JONES", "OTHER NAME"}) {
            SCOPED_TRACE(std::string(name) + (stalled ? ", later" : ", at once"));
            setUpBoard(boards.reader, "555-0177", name);
            auto readerRun = std::async(std::launch::async, [&boards] { return runKestran(boards.reader.path()); });
            ASSERT_EQ(readerRun.wait_for(std::chrono::seconds(4)), std::future_status::ready)
                << "the reader waits for the writer that waits";
            EXPECT_EQ(readerRun.get().output,
                      screenOf(name == std::string("MARY JONES") ? Ending::Duplicate : Ending::ReturningMember));
        }
    }
    EXPECT_EQ(writerRun.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    stopped.reset();
    EXPECT_EQ(writerRun.get().output, screenOf(Ending::NewNumber));
    EXPECT_EQ(boards.writer.read("KESTRAN.DAT"), boards.list + recordOf("JOHN SMITH", "555-0100"));
}

// Runs waiting for a lock are served in the order they came: one that has
// waited long is not overtaken by one that came later.
TEST(NodeLock, ARunWaitingFirstGetsTheLockFirst) {
    KESTRAN_LINUX_ONLY("wine wakes every waiter at once and lets them race");
    Sandbox shared;
    shared.write("JOKER.DAT", "");
    HeldLock names(shared.at("JOKER.DAT"));
    auto startRun = [&](Sandbox& board, const std::string& name) {
        board.write("KESTRAN.CFG", dosLines({"TRIBBS.SYS", shared.at("JOKER.DAT"), "CALLERS.LOG", "SYSOP.ANS"}));
        board.write("TRIBBS.SYS", dropFile(name, kPhone));
        board.write("KESTRAN.DAT", kListedBefore + "\r\n");
        return std::async(std::launch::async, [&board] { return runKestran(board.path()); });
    };
    Sandbox first, second;
    auto firstRun = startRun(first, "FIRST CALLER");
    // Long enough for the first run to be well into its wait, where a run
    // that polled would try only now and then.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    auto secondRun = startRun(second, "SECOND CALLER");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    names.release();
    EXPECT_EQ(firstRun.get().output, screenOf(Ending::Duplicate));
    EXPECT_EQ(secondRun.get().output, screenOf(Ending::Duplicate));
    EXPECT_EQ(shared.read("JOKER.DAT"), "FIRST CALLER\r\nSECOND CALLER\r\n");
}

}  // namespace
}  // namespace kestran
