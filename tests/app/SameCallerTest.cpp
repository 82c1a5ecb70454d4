#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/Board.h"
#include "tests/support/Sandbox.h"

namespace kestran {
namespace {

using namespace testing;

struct Logon {
    const char* what;
    std::string name;
    std::string place;
    Ending ending;
    std::string checkSays;  // the set-up check's caller line before the run
};

const std::string kReturning = "ok      caller: a returning member";
const std::string kCaught = "note    caller: the number is on the list in another account's line";

// Logs the callers on one after another at one node with one phone, each
// seen by the set-up check first; the list ends as it holds the records.
void logOn(const std::vector<Logon>& logons, const std::string& listAfter) {
    Sandbox board;
    board.write("KESTRAN.CFG", kGoodConfig);
    for (const Logon& logon : logons) {
        SCOPED_TRACE(logon.what);
        board.write("TRIBBS.SYS", dropFile(logon.name, "555-1234", logon.place));
        if (!logon.checkSays.empty()) {
            const RunResult check = runKestranWith(board.path(), {"--check"});
            EXPECT_NE(check.output.find(logon.checkSays), std::string::npos) << check.output;
        }
        const RunResult run = runKestran(board.path());
        expectCleanRun(run);
        EXPECT_EQ(run.output, screenOf(logon.ending));
    }
    EXPECT_EQ(board.read("KESTRAN.DAT"), listAfter);
}

// A name is what comes before the record's first " Calling From ": an
// account whose name holds it never passes as the holder of a shorter
// name's record, nor a shorter name as that of a record written for it.
TEST(SameCaller, ASecondAccountWithTheRecordsPhraseInItsNameIsCaughtInEitherOrder) {
    logOn({{"the first account, with the phrase in her place", "ALICE", "X Calling From Y", Ending::NewNumber, ""},
           {"a second with the phrase in its name, the same record's bytes", "ALICE Calling From X", "Y",
            Ending::Duplicate, kCaught},
           {"in another case", "alice calling from x", "Y", Ending::Duplicate, kCaught}},
          "555-1234 ALICE Calling From X Calling From Y\r\n");
    logOn({{"the first account, with the phrase in her name", "AL Calling From X", "Z", Ending::NewNumber, ""},
           {"a second with the shorter name", "AL", "Z", Ending::Duplicate, kCaught},
           {"in another case, from another place", "al", "ANYTOWN", Ending::Duplicate, kCaught}},
          "555-1234 AL Calling From X Calling From Z\r\n");
}

// Her own record is no second account: with the phrase in her place she is
// known at every logon from that place; once she gives another, her old
// line could as well be a longer name's, and she is caught by it.
TEST(SameCaller, AMemberWithThePhraseInHerPlaceIsKnownAtHerNextLogon) {
    logOn({{"her first logon", "Jane Q. Caller", "Rock Calling From Home", Ending::NewNumber, ""},
           {"her next logon", "Jane Q. Caller", "Rock Calling From Home", Ending::ReturningMember, kReturning},
           {"in other letter cases", "JANE Q. CALLER", "rock calling from home", Ending::ReturningMember, kReturning},
           {"from another place", "Jane Q. Caller", "Salem", Ending::Duplicate, kCaught}},
          "555-1234 Jane Q. Caller Calling From Rock Calling From Home\r\n");
}

}  // namespace
}  // namespace kestran
