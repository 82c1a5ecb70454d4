#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "tests/faults/Expect.h"
#include "tests/faults/Injector.h"
#include "tests/faults/Launch.h"
#include "tests/support/Board.h"

// A node stopped in the middle of its scan (a hung network read), held at
// the scan's first read by the fault injector, while other nodes on the
// same list go on: each scan reads the list as it stood when it began, and
// a run that writes reads what came since.

namespace kestran::faults {
namespace {

using namespace testing;

// Boards sharing the first one's list through hard links.
struct SharedList {
    std::vector<std::unique_ptr<Sandbox>> boards;
    explicit SharedList(const std::string& list) { at(0).write("KESTRAN.DAT", list); }
    Sandbox& at(std::size_t number) {
        while (boards.size() <= number) {
            boards.push_back(std::make_unique<Sandbox>());
            if (boards.size() > 1)
                std::filesystem::create_hard_link(boards.front()->at("KESTRAN.DAT"), boards.back()->at("KESTRAN.DAT"));
        }
        return *boards[number];
    }
    Sandbox& caller(std::size_t number, const std::string& name, const std::string& phone) {
        setUpBoard(at(number), phone, name);
        return at(number);
    }
    std::string list() { return at(0).read("KESTRAN.DAT"); }
};

// The test copy of kestran, which gives up a lock wait after a second: a
// run held up by the stopped node fails quickly instead of after ten.
const Launch kShortWait{.program = KESTRAN_SHORT_WAIT_BINARY};

// While one node is stopped in its scan, new numbers at other nodes are
// recorded, a returning member is known and a duplicate is caught; once
// the stopped node goes on, its own new number is recorded after theirs.
TEST(StoppedScan, OtherNodesRecordAndKnowTheirCallersMeanwhile) {
    const std::string mary = recordOf("MARY JONES", "555-0177");
    SharedList nodes(recordOf("A CALLER", "555-0199") + mary);
    CallGate gate;
    StartedRun stopped(nodes.caller(0, "STOPPED CALLER", "555-0999"),
                       {.environment = holdCall("read-through", "/KESTRAN.DAT", gate)});
    gate.waitUntilReached();
    ::kill(stopped.child, SIGSTOP);

    const struct {
        const char* name;
        const char* phone;
        Ending ending;
    } callers[] = {
        {"NEW CALLER ONE", "555-0301", Ending::NewNumber},
        {"MARY JONES", "555-0177", Ending::ReturningMember},
        {"NEW CALLER TWO", "555-0302", Ending::NewNumber},
        {"OTHER NAME", "555-0177", Ending::Duplicate},
    };
    std::size_t number = 0;
    for (const auto& caller : callers) {
        SCOPED_TRACE(caller.name);
        expectRun(runIn(nodes.caller(++number, caller.name, caller.phone), kShortWait), caller.ending);
    }
    const std::string recorded = recordOf("A CALLER", "555-0199") + mary + recordOf("NEW CALLER ONE", "555-0301") +
        recordOf("NEW CALLER TWO", "555-0302");
    EXPECT_EQ(nodes.list(), recorded);

    ::kill(stopped.child, SIGCONT);
    gate.release();
    expectRun(stopped.finished(), Ending::NewNumber);
    EXPECT_EQ(nodes.list(), recorded + recordOf("STOPPED CALLER", "555-0999"));
}

// Two nodes with one new number, the first held in its scan while the
// second records it: the first's scan ends where the list ended when it
// began (at a Ctrl-Z that the second's record went over, where there is
// one), and its read of what came since finds the record. The number is
// recorded once.
TEST(StoppedScan, ARecordAddedDuringAScanIsFoundByTheTailReadAndNotRecordedAgain) {
    const std::string before = recordOf("A CALLER", "555-0199");
    for (const std::string& ending : {std::string(), std::string("\x1a")}) {
        for (const char* second : {"OTHER NAME", "JOHN SMITH"}) {
            const bool sameCaller = second == std::string("JOHN SMITH");
            SCOPED_TRACE(std::string(second) + (ending.empty() ? "" : ", over a Ctrl-Z"));
            SharedList nodes(before + ending);
            CallGate gate;
            StartedRun first(nodes.caller(0, "JOHN SMITH", "555-0100"),
                             {.environment = holdCall("read-through", "/KESTRAN.DAT", gate)});
            gate.waitUntilReached();
            expectRun(runIn(nodes.caller(1, second, "555-0100"), kShortWait), Ending::NewNumber);
            const std::string recorded = before + recordOf(second, "555-0100");
            EXPECT_EQ(nodes.list(), recorded);

            gate.release();
            expectRun(first.finished(), sameCaller ? Ending::ReturningMember : Ending::Duplicate);
            EXPECT_EQ(nodes.list(), recorded) << "the number is recorded once";
        }
    }
}

}  // namespace
}  // namespace kestran::faults
