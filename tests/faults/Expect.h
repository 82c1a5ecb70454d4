#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/faults/Launch.h"
#include "tests/support/Board.h"

// What a run that meets a fault must end in: status 0, nothing on standard
// error, the screen of the phase it ended in and, for a whole case, every
// file it left.

namespace kestran::faults {

inline void expectRun(const testing::RunResult& ran, testing::Ending ending) {
    EXPECT_EQ(ran.exitStatus, 0);
    EXPECT_EQ(ran.errors, "");
    EXPECT_EQ(ran.output, testing::screenOf(ending));
}

struct FaultCase {
    const char* what;
    Files board;
    std::function<void(const testing::Sandbox&)> prepare;  // links, directories and removals
    std::string unwritable;                                // relative to the board: no write permission for the run
    testing::Ending ending;
    Files left;  // every regular file afterwards, clock digits masked
};

inline void expectCase(const FaultCase& test, const testing::RunResult& ran, const testing::Sandbox& board) {
    EXPECT_EQ(ran.exitStatus, 0);
    EXPECT_EQ(ran.errors, "");
    EXPECT_EQ(ran.output, testing::screenOf(test.ending));
    EXPECT_EQ(testing::maskedFiles(board), test.left);
}

// The name list after the caller's name was added to an empty one.
inline const std::string kNameLine = testing::dosLines({testing::kName});

}  // namespace kestran::faults
