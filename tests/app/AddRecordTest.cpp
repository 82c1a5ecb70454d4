/*
 * Runs the program with --add in throwaway boards and compares exit status, output, errors and the
 * files left behind, byte for byte. The tables of cases cover records that are added and requests
 * that are refused; each case gets a fresh board, so none depends on another. Two tests also call
 * whyNotAdded directly, for what a command line cannot carry: a NUL, and on Windows a record of
 * the full line length. The later tests add a member first and then run an ordinary logon on the
 * same board, which shows that the list written by --add is one a run can use.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/AddRecord.h"
#include "io/TextFile.h"
#include "tests/support/Board.h"
#include "tests/support/Sandbox.h"

namespace kestran {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Both records hold the same number under different names, so adding Bob to a list with Jane's
// record tests a second member on one number.
const std::string kJane = "555-0142 Jane Q. Caller Calling From Springfield, OR";
const std::string kBob = "555-0142 Bob Baker Calling From Eugene, OR";
// The fields that make up kBob, in command-line order: phone, name, place.
const std::vector<std::string> kAddBob = {"--add", "555-0142", "Bob Baker", "Eugene, OR"};

// Takes the record without its line end, as the output shows it.
std::string addedLine(const std::string& record) { return "KESTRAN.DAT: added " + record + "\n"; }

// The new record ends in CR LF whatever the list's own line ends are. A last line without an end
// gets CR LF first, so that two records never run together, while lines ending in LF alone are not
// rewritten.
TEST(AddRecord, AppendsTheRecordWhereARunForANewNumberWould) {
    struct Case {
        const char* name;
        std::string listBefore;  // "-" for no list at all
        std::vector<std::string> arguments;
        std::string listAfter;
        std::string shown = "";  // the record as the output shows it, where not as written
    } cases[] = {
        {"no list yet: it is created", "-", kAddBob, kBob + "\r\n"},
        {"an empty list", "", kAddBob, kBob + "\r\n"},
        {"beside the record of the number's first member", kJane + "\r\n", kAddBob, kJane + "\r\n" + kBob + "\r\n"},
        {"a last line without its line end", kJane, kAddBob, kJane + "\r\n" + kBob + "\r\n"},
        {"a final Ctrl-Z is overwritten", kJane + "\r\n\x1a", kAddBob, kJane + "\r\n" + kBob + "\r\n"},
        {"LF-only lines stay as they are", "1\n2\n", kAddBob, "1\n2\n" + kBob + "\r\n"},
        {"no place",
         kJane + "\r\n",
         {"--add", "555-0142", "Bob Baker"},
         kJane + "\r\n555-0142 Bob Baker Calling From \r\n"},
        {"the fields exactly as given",
         "",
         {"--add", " ab-12 ", "  Bob  ", "x\x1b[2Jy"},
         " ab-12    Bob   Calling From x\x1b[2Jy\r\n",
         " ab-12    Bob   Calling From x\\x1B[2Jy"},
    };
    // The expected output is taken from listAfter, so a case states its record once, unless the
    // output shows it differently from the bytes in the list.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox board;
        if (c.listBefore != "-") board.write("KESTRAN.DAT", c.listBefore);
        auto run = runKestranWith(board.path(), c.arguments);
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(run.errors, "");
        // Cuts the last line out of listAfter. The search starts at size - 2 to step over the
        // final LF and finds the one that ends the line before: with "1\n2\n" in front, that LF is
        // at index 3 and the record starts at 4. In a list of one line nothing is found, and npos
        // + 1 wraps to 0, the start of the text.
        const std::string record = c.listAfter.substr(c.listAfter.rfind('\n', c.listAfter.size() - 2) + 1);
        // The last two bytes, CR and LF, are dropped because addedLine puts its own LF at the end.
        EXPECT_EQ(run.output, addedLine(c.shown.empty() ? record.substr(0, record.size() - 2) : c.shown))
            << "the record is shown, its control bytes defused";
        // The whole board is compared and not just the list, so a stray extra file left in the
        // directory fails the case too.
        EXPECT_EQ(board.files(), (std::map<std::string, std::string>{{"KESTRAN.DAT", c.listAfter}}));
    }
}

// The run starts in the node's directory, where the list is only a link, and the result is read
// under the board's own name for it.
TEST(AddRecord, GoesIntoAListSharedThroughALink) {
    for (bool symbolic : {true, false}) {
        SCOPED_TRACE(symbolic ? "a symbolic link" : "a hard link");
        if (symbolic && kOnWindows) continue;  // nodes on Windows share the list by hard links
        Sandbox board;
        board.write("KESTRAN.DAT", kJane + "\r\n");
        fs::create_directory(board.at("NODE2"));
        // A relative target is resolved from the directory that holds the link, so "../" leads
        // from NODE2 back to the board.
        if (symbolic) fs::create_symlink("../KESTRAN.DAT", board.at("NODE2/KESTRAN.DAT"));
        else fs::create_hard_link(board.at("KESTRAN.DAT"), board.at("NODE2/KESTRAN.DAT"));
        auto run = runKestranWith(board.at("NODE2"), kAddBob);
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(run.output, addedLine(kBob));
        // Through either link the record reaches the one shared file.
        EXPECT_EQ(board.read("KESTRAN.DAT"), kJane + "\r\n" + kBob + "\r\n");
        // A list replaced by a new file of the same name would turn the symbolic link into a plain
        // file. For the hard link the expected value is false, and there the contents read under
        // the other name show that both names still lead to one file.
        EXPECT_EQ(fs::is_symlink(board.at("NODE2/KESTRAN.DAT")), symbolic) << "the link stays a link";
    }
}

// Every refusal has exit status 1, nothing on standard output and exactly one line on standard
// error, whether the fault lies in the arguments or in the list.
TEST(AddRecord, RefusesWithOneLineAndLeavesEveryFileAsItWas) {
    const std::string usage = "Usage: kestran --add PHONE NAME [PLACE]\n";
    // Follows the words that name the field and the byte, such as "the name holds a CR", hence the
    // comma at the start.
    const std::string badByte = ", and a record is one line without CR, LF, NUL or Ctrl-Z; nothing added\n";
    const std::string secondPhrase =
        " puts \" Calling From \" in the record a second time, and a record holds it once, between the name and the "
        "place; nothing added\n";
    // Jane's record is 52 bytes and its CR LF makes 54, so the Ctrl-Z stands at offset 54 counted
    // from 0. Behind it are 130 digits and a CR LF, the 132 bytes the message counts.
    const std::string hiddenBehind = kJane + "\r\n\x1a" + std::string(130, '7') + "\r\n";
    // One byte over the longest line: the phone, a space and " Calling From " around the name.
    const std::string tooLongName(TextFile::kMaxLineLength - 22, 'N');
    // A null change leaves the board as written. The lambdas in the table capture nothing, which
    // is what lets them convert to a plain function pointer.
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string list;                // "-" for none
        void (*change)(const Sandbox&);  // done to the board after the list is written
        std::string error;               // how standard error starts; it is one line
        bool linuxOnly = false;
    } cases[] = {
        {"no arguments", {"--add"}, kJane, nullptr, usage},
        {"a phone alone", {"--add", "555-0142"}, kJane, nullptr, usage},
        {"one field too many", {"--add", "555-0142", "Bob", "Eugene", "OR"}, kJane, nullptr, usage},
        {"a placeholder",
         {"--add", "555-555-5555", "Bob Baker"},
         kJane,
         nullptr,
         "kestran: the phone \"555-555-5555\" is the fixed number a host writes for callers it keeps no phone for, "
         "which no run checks; nothing added\n"},
        {"an empty phone",
         {"--add", "", "Bob Baker"},
         "-",
         nullptr,
         "kestran: the phone \"\" has no number in it (no letter or digit), so no run checks it; nothing added\n"},
        {"punctuation only",
         {"--add", "( ) -", "Bob Baker"},
         kJane,
         nullptr,
         "kestran: the phone \"( ) -\" has no number in it (no letter or digit), so no run checks it; nothing "
         "added\n"},
        {"a CR in the name",
         {"--add", "555-0142", "Bob\rBaker"},
         kJane,
         nullptr,
         "kestran: the name holds a CR" + badByte},
        {"a LF in the place",
         {"--add", "555-0142", "Bob Baker", "Eugene\n"},
         kJane,
         nullptr,
         "kestran: the place holds a LF" + badByte},
        {"a Ctrl-Z in the phone",
         {"--add", "555-0142\x1a", "Bob Baker"},
         kJane,
         nullptr,
         "kestran: the phone holds a Ctrl-Z" + badByte},
        // A run reads the name as what comes before the first " Calling
        // From ": a second one, in any field and any case, makes the
        // record another name's or leaves the member unknown.
        {"the phrase in the name",
         {"--add", "555-0142", "ALICE Calling From X", "Y"},
         kJane,
         nullptr,
         "kestran: the name \"ALICE Calling From X\"" + secondPhrase},
        {"a name ending in the phrase but its space",
         {"--add", "555-0142", "AL calling from", "Y"},
         kJane,
         nullptr,
         "kestran: the name \"AL calling from\"" + secondPhrase},
        {"the phrase in the place",
         {"--add", "555-0142", "AL", "X CALLING FROM Y"},
         kJane,
         nullptr,
         "kestran: the place \"X CALLING FROM Y\"" + secondPhrase},
        {"a place starting with the phrase but its space",
         {"--add", "555-0142", "AL", "Calling From Y"},
         kJane,
         nullptr,
         "kestran: the place \"Calling From Y\"" + secondPhrase},
        {"the phrase in the phone",
         {"--add", "555 Calling From 0142", "AL", "Y"},
         kJane,
         nullptr,
         "kestran: the phone \"555 Calling From 0142\"" + secondPhrase},
        // A Windows command line holds at most 32,767 characters.
        {"a record over the line limit",
         {"--add", "555-0142", tooLongName},
         kJane,
         nullptr,
         "kestran: the record would be 32767 bytes, longer than the 32766 a line of KESTRAN.DAT may hold; "
         "nothing added\n",
         true},
        {"a list without a write bit", kAddBob, kJane,
         [](const Sandbox& board) {
             // Removes only the write bits of owner, group and others; the read bits stay, so the
             // list can still be read for the comparison.
             fs::permissions(board.at("KESTRAN.DAT"),
                             fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                             fs::perm_options::remove);
         },
         "kestran: KESTRAN.DAT: not writable ("},
        {"a link to no list", kAddBob, "-",
         [](const Sandbox& board) { fs::create_symlink("SHARED/KESTRAN.DAT", board.at("KESTRAN.DAT")); },
         "kestran: KESTRAN.DAT: a link to \"SHARED/KESTRAN.DAT\", which does not exist: create the shared list "
         "there (touch it) or mend the link; nothing added\n",
         true},
        {"a directory", kAddBob, "-", [](const Sandbox& board) { board.write("KESTRAN.DAT/x", "x"); },
         "kestran: KESTRAN.DAT: a directory, not a regular file; every run fails; nothing added\n"},
        {"a line too long to read", kAddBob, kJane + "\r\n" + std::string(40000, 'x') + "\r\n", nullptr,
         "kestran: KESTRAN.DAT: line 2 is longer than 32766 bytes; every run fails until that line is split or "
         "shortened; nothing added\n"},
        {"a Ctrl-Z that would hide the record", kAddBob, hiddenBehind, nullptr,
         "kestran: KESTRAN.DAT: a Ctrl-Z at byte 54 hides the 132 bytes behind it; no run reads them, nor the "
         "records added there: remove that byte; nothing added\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.linuxOnly && kOnWindows) continue;
        Sandbox board;
        if (c.list != "-") board.write("KESTRAN.DAT", c.list);
        // Must come before the snapshot below, or the case's own change would count as one made by
        // the run.
        if (c.change) c.change(board);
        const auto before = board.files();
        // symlink_status looks at the link itself, so a link whose target does not exist counts as
        // present. Plain exists on the path would follow it and answer false.
        const bool listed = fs::exists(fs::symlink_status(board.at("KESTRAN.DAT")));
        auto run = runKestranWith(board.path(), c.arguments);
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.output, "");
        // Only the start is compared, since an expected text may stop early, as "not writable ("
        // does. The count of line ends below makes sure that no second line follows.
        EXPECT_EQ(run.errors.substr(0, c.error.size()), c.error);
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
        EXPECT_EQ(board.files(), before) << "the list byte for byte as it was";
        EXPECT_EQ(fs::exists(fs::symlink_status(board.at("KESTRAN.DAT"))), listed) << "no list is created";
    }
}

// A NUL cannot stand in a command line's argument; a member given by other
// means is refused all the same, in whichever field it stands.
TEST(AddRecord, ANulInAnyFieldIsRefused) {
    // The length is given because a string built from the literal alone would end at the NUL and
    // hold just "Bob".
    const std::string withNul("Bob\0Baker", 9);
    // The fields go in as name, phone, place, while the command line puts the phone first.
    EXPECT_EQ(whyNotAdded({withNul, "555-0142", ""}),
              "the name holds a NUL, and a record is one line without CR, LF, NUL or Ctrl-Z");
    EXPECT_EQ(whyNotAdded({"Bob", "555-0142", withNul}).substr(0, 26), "the place holds a NUL, and");
    EXPECT_EQ(whyNotAdded({"Bob", "555-0142" + withNul, ""}).substr(0, 26), "the phone holds a NUL, and");
    // An empty answer means the record may be added; an empty place is no obstacle.
    EXPECT_EQ(whyNotAdded({"Bob", "555-0142", ""}), "");
}

// The longest line a run reads back is the longest record added: the
// member is known at her next logon.
TEST(AddRecord, ARecordOfExactlyTheLineLimitIsAddedAndReadsBack) {
    // The phone, a space and " Calling From " around the name: 23 bytes.
    const std::string longest(TextFile::kMaxLineLength - 23, 'N');
    // These two checks need no command line, so they come before the early return and hold on
    // Windows as well.
    EXPECT_EQ(whyNotAdded({longest, "555-0142", ""}), "");
    EXPECT_EQ(whyNotAdded({longest + "N", "555-0142", ""}).substr(0, 36), "the record would be 32767 bytes, lon");
    // A Windows command line holds at most 32,767 characters.
    if (kOnWindows) return;
    // The board starts with no files at all: adding a record needs neither the configuration nor
    // the drop file.
    Sandbox board;
    auto run = runKestranWith(board.path(), {"--add", "555-0142", longest});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.errors, "");
    const std::string record = "555-0142 " + longest + " Calling From ";
    // Checks the 23 bytes counted above: 8 for the phone, 1 for the space and 14 for " Calling
    // From ".
    ASSERT_EQ(record.size(), TextFile::kMaxLineLength);
    // Compared with == inside EXPECT_TRUE, so a failure does not print two texts of some 32,000
    // characters.
    EXPECT_TRUE(board.read("KESTRAN.DAT") == record + "\r\n");
    // Supplies what a logon needs and leaves the list in place, so the next run reads the record
    // just added.
    setUpBoard(board, "555-0142", longest);
    EXPECT_EQ(runKestran(board.path()).output, screenOf(Ending::ReturningMember));
}

TEST(AddRecord, AMemberWhoseOwnRecordIsListedAddsNothing) {
    Sandbox board;
    // Another member's record stands first, so her own must be found beyond the first line.
    const std::string list = "555-0199 A Calling From B\r\n" + kJane + "\r\n";
    board.write("KESTRAN.DAT", list);
    // Her own record as a run matches it: letters in either case, any place.
    auto run = runKestranWith(board.path(), {"--add", "555-0142", "JANE Q. CALLER", "Salem, OR"});
    EXPECT_EQ(run.exitStatus, 0);
    // The message repeats the name as typed, not as the list spells it.
    EXPECT_EQ(run.output,
              "KESTRAN.DAT: holds the record of \"JANE Q. CALLER\" with \"555-0142\" already; nothing "
              "added\n");
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(board.read("KESTRAN.DAT"), list);
}

// The point of it all: the member added is a returning member at her next
// logon, and the number still catches anyone else who gives it.
TEST(AddRecord, TheAddedMemberIsKnownAtLogonAndAnotherCallerWithTheNumberIsCaught) {
    Sandbox board;
    board.write("KESTRAN.DAT", kJane + "\r\n");
    // Asserted, because the logons below mean nothing unless Bob is on the list.
    ASSERT_EQ(runKestranWith(board.path(), kAddBob).exitStatus, 0);

    setUpBoard(board, "555-0142", "Bob Baker");
    auto bob = runKestran(board.path());
    expectCleanRun(bob);
    EXPECT_EQ(bob.output, screenOf(Ending::ReturningMember));
    // The full set of files shows that a returning member's logon writes no JOKER.DAT or
    // CALLERS.LOG and adds no second record.
    EXPECT_EQ(board.files(),
              (std::map<std::string, std::string>{{"KESTRAN.CFG", kGoodConfig},
                                                  {"TRIBBS.SYS", dropFile("Bob Baker", "555-0142")},
                                                  {"KESTRAN.DAT", kJane + "\r\n" + kBob + "\r\n"}}));

    // Puts Carol in the drop file with the same number; the list keeps both records from before.
    setUpBoard(board, "555-0142", "Carol Cole");
    auto carol = runKestran(board.path());
    expectCleanRun(carol);
    EXPECT_EQ(carol.output, screenOf(Ending::Duplicate));
    EXPECT_EQ(board.read("JOKER.DAT"), dosLines({"Carol Cole"}));
    // Jane's and Bob's records both hold the number, and the report is expected to quote Jane's,
    // which stands first.
    EXPECT_EQ(masked(board.read("CALLERS.LOG")), maskedReport("Carol Cole", "555-0142", kJane))
        << "the first line that holds the number is named";
    // A caller caught as a duplicate is not put on the list.
    EXPECT_EQ(board.read("KESTRAN.DAT"), kJane + "\r\n" + kBob + "\r\n");
}

}  // namespace
}  // namespace kestran
