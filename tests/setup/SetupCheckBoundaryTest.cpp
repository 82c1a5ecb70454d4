/*
 * Runs the set-up check on a good node with one thing changed and looks for a finding in its
 * printed output. The first table holds changes that must give a finding, each with its text, its
 * kind and, through the kind, the exit status. The second holds near neighbours of those changes,
 * whose output must lack the finding's text and report no problem.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/setup/CheckFindings.h"
#include "tests/support/Board.h"
#include "tests/support/Sandbox.h"

namespace kestran {
namespace {

using namespace testing;

// The set-up check's findings on fields that look misplaced, each beside
// the case one step past its edge, which gives no such finding.
TEST(SetupCheckBoundary, EachFieldFindingStopsAtItsEdge) {
    const SetUpCase found[] = {
        {"a trailing dot on line 1",
         [](const Sandbox& board) {
             board.write("KESTRAN.CFG", dosLines({"TRIBBS.SYS.", "JOKER.DAT", "CALLERS.LOG", "SYSOP.ANS"}));
             // Elsewhere the dot is part of the name, so the drop file needs a copy under it to be
             // found; Windows would open the same file for both.
             if (!kOnWindows) board.write("TRIBBS.SYS.", board.read("TRIBBS.SYS"));
         },
         "line 1, drop file: ends in spaces or dots, which Windows drops from a name: it opens and reads "
         "\"TRIBBS.SYS\"",
         false, "note"},
        {"four letters and digits",
         [](const Sandbox& board) { board.write("TRIBBS.SYS", dropFile("JOHN SMITH", "AB-12")); },
         "phone \"AB-12\": fewer than five letters and digits in it", false, "note"},
        {"a name without a letter",
         [](const Sandbox& board) { board.write("TRIBBS.SYS", dropFile("12\x7f", "555-0100")); },
         "name \"12\\x7F\": no letter in it", false, "note"},
        {"a DOOR.SYS on a three-digit port",
         [](const Sandbox& board) { board.write("TRIBBS.SYS", doorSys(52, "COM255:")); },
         "drop file TRIBBS.SYS: line 1 \"COM255:\" names a port, as a DOOR.SYS begins", false, "PROBLEM"},
    };
    // A kind starting with P is a PROBLEM and expects exit status 1; a note leaves it at 0.
    for (const SetUpCase& setUp : found) expectCheck(setUp, setUp.kind, setUp.kind[0] == 'P' ? 1 : 0);

    // The hyphen does not count: AB-12 has four letters and digits, AB-123 has five. Byte 0x80
    // passes for a letter where 0x7F does not.
    const struct {
        const char* what;
        void (*change)(const Sandbox&);
        const char* absent;
    } past[] = {
        {"the same name without the dot",
         [](const Sandbox& board) {
             board.write("KESTRAN.CFG", dosLines({"TRIBBS.SYS", "JOKER.DAT", "CALLERS.LOG", "SYSOP.ANS."}));
         },
         "ends in spaces or dots"},
        {"five letters and digits",
         [](const Sandbox& board) { board.write("TRIBBS.SYS", dropFile("JOHN SMITH", "AB-123")); }, "fewer than five"},
        {"a name whose only letter is the first byte above ASCII",
         [](const Sandbox& board) { board.write("TRIBBS.SYS", dropFile("12\x80", "555-0100")); }, "no letter in it"},
        {"a four-digit port is no port",
         [](const Sandbox& board) { board.write("TRIBBS.SYS", doorSys(52, "COM2555:")); }, "names a port"},
    };
    for (const auto& c : past) {
        SCOPED_TRACE(c.what);
        const RunResult check = checkChangedNode(c.change);
        EXPECT_EQ(check.output.find(c.absent), std::string::npos) << check.output;
        // Without this, a check that stopped early on some problem would pass merely by never
        // printing the text.
        EXPECT_EQ(problemCount(check.output), 0) << check.output;
    }
}

}  // namespace
}  // namespace kestran
