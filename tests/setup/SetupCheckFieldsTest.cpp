#include <gtest/gtest.h>

#include <string>

#include "tests/setup/CheckFindings.h"
#include "tests/support/Board.h"
#include "tests/support/Sandbox.h"

namespace kestran {
namespace {

using namespace testing;

// Set-ups whose fields look like some other field than the caller's: a
// DOOR.SYS under the TRIBBS.SYS name is a problem; a phone or a name that
// may be taken from the wrong line is a note, since some callers do give
// such, and the check goes on.
TEST(SetupCheck, FieldsThatLookMisplacedAreFound) {
    const SetUpCase problems[] = {
        {"a DOOR.SYS of 52 lines under the TRIBBS.SYS name",
         [](const Sandbox& board) { board.write("TRIBBS.SYS", doorSys(52)); },
         "drop file TRIBBS.SYS: line 1 \"COM1:\" names a port, as a DOOR.SYS begins"},
        {"a DOOR.SYS of 16 lines for a local logon",
         [](const Sandbox& board) { board.write("TRIBBS.SYS", doorSys(16, "COM0:")); },
         "end line 1 of KESTRAN.CFG in DOOR.SYS"},
    };
    for (const SetUpCase& setUp : problems) expectCheck(setUp, "PROBLEM", 1);

    const SetUpCase notes[] = {
        {"phone Y", [](const Sandbox& board) { board.write("TRIBBS.SYS", dropFile("JOHN SMITH", "Y")); },
         "phone \"Y\": no digit in it, yet checked against the list"},
        {"phone N/A", [](const Sandbox& board) { board.write("TRIBBS.SYS", dropFile("JOHN SMITH", "N/A")); },
         "phone \"N/A\": no digit in it"},
        {"phone NONE", [](const Sandbox& board) { board.write("TRIBBS.SYS", dropFile("JOHN SMITH", "NONE")); },
         "phone \"NONE\": no digit in it"},
        {"phone 12", [](const Sandbox& board) { board.write("TRIBBS.SYS", dropFile("JOHN SMITH", "12")); },
         "phone \"12\": fewer than five letters and digits in it"},
        {"name 38400", [](const Sandbox& board) { board.write("TRIBBS.SYS", dropFile("38400", "555-0100")); },
         "name \"38400\": no letter in it"},
        {"a trailing space on line 1",
         [](const Sandbox& board) {
             board.write("KESTRAN.CFG", dosLines({"TRIBBS.SYS ", "JOKER.DAT", "CALLERS.LOG", "SYSOP.ANS"}));
             if (!kOnWindows) board.write("TRIBBS.SYS ", board.read("TRIBBS.SYS"));
         },
         "line 1, drop file: ends in spaces or dots, which Windows drops from a name: it opens and reads "
         "\"TRIBBS.SYS\""},
    };
    for (const SetUpCase& setUp : notes) expectCheck(setUp, "note", 0);

    // Ordinary callers give no such note.
    for (const char* phone : {"555-0100", "1-800-FLOWERS", "JK5-0100"}) {
        SCOPED_TRACE(phone);
        Sandbox board;
        setUpGoodNode(board);
        board.write("TRIBBS.SYS", dropFile("O'NEIL", phone));
        const RunResult check = runKestran(board.path(), {.arguments = {"--check"}});
        EXPECT_EQ(check.exitStatus, 0);
        EXPECT_TRUE(hasFinding(check.output, "ok", "a number, checked against the list")) << check.output;
        EXPECT_EQ(check.output.find("note    name"), std::string::npos) << check.output;
    }
}

// A line longer than the runs' reader takes is named as such, not as a
// file this user cannot read.
TEST(SetupCheck, AnOverLongLineIsNamedForWhatItIs) {
    const SetUpCase cases[] = {
        {"in KESTRAN.CFG",
         [](const Sandbox& board) {
             board.write("KESTRAN.CFG", std::string(40000, 'A') + "\r\nJOKER.DAT\r\nCALLERS.LOG\r\nSYSOP.ANS\r\n");
         },
         "KESTRAN.CFG: line 1 is longer than 32766 bytes"},
        {"in the drop file",
         [](const Sandbox& board) {
             board.write("TRIBBS.SYS", "1\r\n" + std::string(40000, 'N') + "\r\n" + dropFile("X", "555-0100"));
         },
         "drop file TRIBBS.SYS: line 2 is longer than 32766 bytes"},
    };
    for (const SetUpCase& setUp : cases) expectCheck(setUp, "PROBLEM", 1);
}

// The check's output goes to a shell: every byte of a caller's or a file's
// outside printable ASCII is written as \xNN, UTF-8 encoded C1 controls
// and raw ones alike.
TEST(SetupCheck, BytesFromFilesAreShownAsHexEscapes) {
    Sandbox board;
    setUpGoodNode(board);
    board.write("TRIBBS.SYS",
                dropFile("EVIL\033[2J\xC2\x9B"
                         "2J@X0C",
                         "555-0100\x9B", "TOWN\b\x7F"));
    RunResult check = runKestran(board.path(), {.arguments = {"--check"}});
    EXPECT_TRUE(
        hasFinding(check.output, "note", "caller: name \"EVIL\\x1B[2J\\xC2\\x9B2J@X0C\", place \"TOWN\\x08\\x7F\""))
        << check.output;
    EXPECT_TRUE(hasFinding(check.output, "ok", "phone \"555-0100\\x9B\": a number")) << check.output;
    for (const char c : check.output) {
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_TRUE(c == '\n' || (byte >= 32 && byte <= 126)) << "byte " << int{byte};
    }
}

}  // namespace
}  // namespace kestran
