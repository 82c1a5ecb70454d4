#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "tests/support/Board.h"
#include "tests/support/HeldLock.h"
#include "tests/support/Sandbox.h"

namespace kestran {
namespace {

using namespace testing;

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

}  // namespace
}  // namespace kestran
