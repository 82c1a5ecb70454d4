/*
 * Runs the program in sandbox directories where the configured drop file gives no usable phone,
 * and compares the whole screen and the files left behind. The first test feeds a drop file whose
 * phone is a host's constant; the second names drop files that have no phone line and puts none on
 * disk. Both expect a notice instead of a check, with the number list left as it was. The third
 * test is the counterpart: names that are merely similar must still lead to an ordinary run that
 * records the number.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/support/Board.h"
#include "tests/support/PlaceholderPhones.h"
#include "tests/support/Sandbox.h"

// Hosts that keep no phone for their callers: a fixed number on the phone
// line, or a drop file with no phone line at all. Either way every caller
// would look like the first, so nothing is checked.

namespace kestran {
namespace {

using namespace testing;

// The drop file's name is the first line of the configuration, followed by the name list, the
// callers log and the sysop screen. Those three stay fixed because expectNothingWritten looks for
// them by name.
std::string configNaming(const std::string& dropFile) {
    return dosLines({dropFile, "JOKER.DAT", "CALLERS.LOG", "SYSOP.ANS"});
}

// One existing file is enough to fail this. The number list is left to the caller to check, since
// some cases start with one.
void expectNothingWritten(const Sandbox& board) {
    EXPECT_FALSE(board.exists("JOKER.DAT") || board.exists("CALLERS.LOG") || board.exists("SYSOP.ANS"));
}

// Every placeholder with each line end the file may have.
TEST(RunNoNumber, ADoorSysWithAHostsFixedNumberFlagsNoCaller) {
    struct LineEnds {
        const char* name;
        const char* lineEnd;
        bool finalLineEnd;
    } lineEnds[] = {
        {"CR LF", "\r\n", true},
        {"CR LF joins and no final line end", "\r\n", false},
        {"LF", "\n", true},
    };
    for (const PlaceholderCase& placeholder : kPlaceholderCases) {
        // The table also holds phones of other kinds, for which this screen is not the expected
        // one.
        if (placeholder.kind != PhoneKind::Placeholder) continue;
        const std::string& phone = placeholder.phone;
        // The list as a run that took the constant for a number left it.
        const std::string list = phone + " FIRST CALLER Calling From SOMEWHERE\r\n";
        for (const LineEnds& ends : lineEnds) {
            // Both states are needed: with the constant already listed, a run that trusted it
            // could flag a duplicate; with no list, it would create one.
            for (bool withList : {false, true}) {
                SCOPED_TRACE("phone \"" + phone + "\", " + ends.name +
                             (withList ? ", a list holding the constant" : ", no list yet"));
                // The sandbox is shared by both callers, so the second runs against whatever the
                // first left behind. That is where a constant taken for a number would make Bob
                // Other look like Jane Q. Caller.
                Sandbox board;
                board.write("KESTRAN.CFG", configNaming("DOOR.SYS"));
                if (withList) board.write("KESTRAN.DAT", list);
                for (const char* caller : {"Jane Q. Caller", "Bob Other"}) {
                    std::string drop = hostDropFile(kDoorLayout, 52, ends.lineEnd, caller, phone, "Salem, OR");
                    // Cuts the two bytes of the last CR LF. This fits only rows whose line end is
                    // CR LF; an LF row with finalLineEnd false would lose a byte of its last line
                    // as well.
                    if (!ends.finalLineEnd) drop.resize(drop.size() - 2);
                    board.write("DOOR.SYS", drop);
                    auto run = runKestran(board.path());
                    expectCleanRun(run);
                    EXPECT_EQ(run.output, kHeader + kNoNumberInDoorSys + kCredits) << caller;
                }
                // Checked after both callers, byte for byte, so neither an added record nor a
                // rewritten one can pass.
                if (withList) EXPECT_EQ(board.read("KESTRAN.DAT"), list);
                else EXPECT_FALSE(board.exists("KESTRAN.DAT"));
                expectNothingWritten(board);
            }
        }
    }
}

// The name is recognised whatever its case or directory, and the screen shows just its last part
// in capitals: "C:\BBS\NODE1\Door32.Sys" and "door32.sys" both appear as DOOR32.SYS. Slashes,
// backslashes and a bare drive prefix all end the directory part, as in "C:node1/Chain.Txt".
TEST(RunNoNumber, ADropFileWithoutAPhoneLineIsNotOpenedAndNamedOnTheScreen) {
    struct Case {
        std::string configured;
        std::string shown;
    } cases[] = {
        {"DOOR32.SYS", "DOOR32.SYS"},
        {"door32.sys", "DOOR32.SYS"},
        {"C:\\BBS\\NODE1\\Door32.Sys", "DOOR32.SYS"},
        {"DORINFO1.DEF", "DORINFO1.DEF"},
        {"dorinfo1.def", "DORINFO1.DEF"},
        {"/bbs/node2/dorinfoa.def", "DORINFOA.DEF"},
        {"DORINFO10.DEF", "DORINFO10.DEF"},
        {"c:\\bbs\\dorinfo255.def", "DORINFO255.DEF"},
        {"CHAIN.TXT", "CHAIN.TXT"},
        {"chain.txt", "CHAIN.TXT"},
        {"C:node1/Chain.Txt", "CHAIN.TXT"},
        {"PCBOARD.SYS", "PCBOARD.SYS"},
        {"pcboard.sys", "PCBOARD.SYS"},
        {"\\PCB\\pcboard.SYS", "PCBOARD.SYS"},
        {"DOORFILE.SR", "DOORFILE.SR"},
        {"doorfile.sr", "DOORFILE.SR"},
        {"nodes\\3\\DoorFile.sr", "DOORFILE.SR"},
    };
    const std::string list = "555-0100 JOHN SMITH Calling From ANYTOWN\r\n1 Calling From \r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.configured);
        // No drop file is there: one opened would fail in red.
        Sandbox board;
        board.write("KESTRAN.CFG", configNaming(c.configured));
        board.write("KESTRAN.DAT", list);
        auto run = runKestran(board.path());
        expectCleanRun(run);
        EXPECT_EQ(run.output, kHeader + noNumberIn(c.shown) + kCredits);
        EXPECT_EQ(board.read("KESTRAN.DAT"), list);
        expectNothingWritten(board);

        // A fresh directory is needed here, because the first one already holds a list and could
        // not show whether a run creates one.
        Sandbox noList;
        noList.write("KESTRAN.CFG", configNaming(c.configured));
        EXPECT_EQ(runKestran(noList.path()).output, kHeader + noNumberIn(c.shown) + kCredits);
        EXPECT_FALSE(noList.exists("KESTRAN.DAT")) << "no list is created";
    }
}

// Each name misses a recognised one by a little: too many digits or none, a letter in front, a
// letter short, a trailing space, or a further extension. DORINFO255.DEF is recognised in the test
// above, while DORINFO1000.DEF is not.
TEST(RunNoNumber, NamesThatOnlyResembleThemAreReadAsTribbsSys) {
    for (const char* configured : {"DORINFO1000.DEF", "DORINFO.DEF", "XDOOR32.SYS", "DOOR32.SY", "DOOR32.SYS ",
                                   "CHAIN.TXT.BAK", "PCBOARD.SYS.OLD"}) {
        SCOPED_TRACE(std::string("\"") + configured + "\"");
        const std::string name = configured;
        // Windows drops a trailing space and opens DOOR32.SYS itself.
        if (name.back() == ' ' && kOnWindows) continue;
        Sandbox board;
        board.write("KESTRAN.CFG", configNaming(name));
        // The drop file is stored under the odd name itself, so the new-number ending shows that
        // the run opened that file and found the phone in it.
        board.write(name, dropFile("JOHN SMITH", "555-0100"));
        auto run = runKestran(board.path());
        expectCleanRun(run);
        EXPECT_EQ(run.output, screenOf(Ending::NewNumber));
        // No list existed before the run, so the file must hold exactly this one record.
        EXPECT_EQ(board.read("KESTRAN.DAT"), "555-0100 JOHN SMITH Calling From ANYTOWN\r\n");
    }
}

}  // namespace
}  // namespace kestran
