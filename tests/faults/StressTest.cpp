/*
 * Starts many runs against one shared list at the same moment and checks what each run showed and
 * what the shared files hold afterwards. Each round builds a new Nodes, gives nodes their callers
 * or arguments, and only then calls runAllAtOnce, whose results are read by node number. The order
 * in which the runs write is not fixed, so file contents are cut into entries and compared sorted
 * or as multisets. Both ways keep repeats, so an entry written twice fails the comparison just as
 * a lost one does.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/faults/Nodes.h"
#include "tests/support/Board.h"

// Many nodes on one list at once: new numbers, one new number on every
// node, sysops' adds among the runs, and new and known numbers mixed.

namespace kestran::faults {
namespace {

using namespace testing;

// Cuts the bytes every pieceSize bytes; the last piece may be shorter, so 7 bytes cut by 3 give
// pieces of 3, 3 and 1. No bytes give no pieces. pieceSize must be above zero, or the loop would
// never advance.
std::vector<std::string> splitInto(const std::string& bytes, std::size_t pieceSize) {
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < bytes.size(); at += pieceSize) pieces.push_back(bytes.substr(at, pieceSize));
    return pieces;
}

// Every node has a number of its own, so no run has reason to answer anything but a new number,
// and the finished list must be exactly the 32 records.
TEST(Stress, ThirtyTwoNewNumbersAtOnceAllLandWholeAndOnce) {
    constexpr int kNodes = 32;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Nodes board(kNodes);
        std::vector<std::string> records;
        for (int number = 0; number < kNodes; ++number) {
            std::string phone = "555-10" + twoDigits(number);
            board.callerOn(number, callerName(number), phone);
            records.push_back(recordOf(callerName(number), phone));
        }
        for (const std::string& shown : board.runAllAtOnce(kNodes)) EXPECT_EQ(shown, screenOf(Ending::NewNumber));

        std::vector<std::string> lines = splitIntoRecords(fileBytes(board.shared("KESTRAN.DAT")));
        // Nodes append in any order, so both sides are sorted. A torn record shows as a line that
        // matches none, a repeated one as an extra line.
        std::sort(lines.begin(), lines.end());
        std::sort(records.begin(), records.end());
        EXPECT_EQ(lines, records);
    }
}

// All 16 callers share kPhone but have different names, so whichever run records first makes the
// other 15 duplicates. Which node wins is not known beforehand, so the expected files are built
// from the screens after the runs.
TEST(Stress, SixteenRunsOfOneNewNumberRecordItOnceAndReportTheRest) {
    constexpr int kNodes = 16;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Nodes board(kNodes);
        for (int number = 0; number < kNodes; ++number) board.callerOn(number, callerName(number), kPhone);
        std::vector<std::string> shown = board.runAllAtOnce(kNodes);

        std::vector<int> recorded, caught;
        for (int number = 0; number < kNodes; ++number) {
            // The screen decides which group a node joins. A node that shows neither screen fails
            // the check below but still counts as caught, so the two groups always add up to 16.
            if (shown[number] == screenOf(Ending::NewNumber)) {
                recorded.push_back(number);
                continue;
            }
            EXPECT_EQ(shown[number], screenOf(Ending::Duplicate)) << "node " << number;
            caught.push_back(number);
        }
        // This has to stop the test rather than just record a failure: the code below reads
        // recorded[0] and takes sizes from the first caught entry. One recorded node means 15
        // caught ones, so neither is missing.
        ASSERT_EQ(recorded.size(), 1u) << "exactly one run adds the number";
        // Every other run finds the one record that run added.
        const std::string listed = kPhone + " " + callerName(recorded[0]) + " Calling From ANYTOWN";
        std::multiset<std::string> names, reports, notices;
        for (int number : caught) {
            names.insert(dosLines({callerName(number)}));
            reports.insert(maskedReport(callerName(number), kPhone, listed));
            notices.insert(maskedNotice(callerName(number), kPhone, listed));
        }
        // Only one record may exist, so the file is compared whole, without splitting or sorting.
        EXPECT_EQ(fileBytes(board.shared("KESTRAN.DAT")), recordOf(callerName(recorded[0]), kPhone));

        // Each run's entry, report and notice is whole and apart from the
        // others; the callers' names are all of one length, so are theirs.
        auto pieces = [&](const std::string& file, std::size_t size) {
            // The text is masked before it is cut because the sizes come from expected entries
            // that are masked too. An entry that is torn or mixed with another no longer matches,
            // and stray bytes shift every piece after them.
            std::vector<std::string> found = splitInto(masked(fileBytes(board.shared(file))), size);
            return std::multiset<std::string>(found.begin(), found.end());
        };
        EXPECT_EQ(pieces("JOKER.DAT", names.begin()->size()), names);
        EXPECT_EQ(pieces("CALLERS.LOG", reports.begin()->size()), reports);
        EXPECT_EQ(pieces("SYSOP.ANS", notices.begin()->size()), notices);
    }
}

// The sysop accepts members who share one number while the nodes take new
// callers: every record lands whole, once, and none is lost. The last two
// nodes add the same member at once: one adds her, the other finds her.
TEST(Stress, AddsByHandAndRunsAtOnceLoseNoRecordAndAddNoneTwice) {
    // 24 nodes alternate between an add by hand (the 12 even ones) and a new caller (the 12 odd
    // ones); the last two both add TWIN. The 26 runs must therefore leave 25 records.
    constexpr int kNodes = 26;
    const std::string twin = kPhone + " TWIN Calling From HOME";
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Nodes board(kNodes);
        std::vector<std::vector<std::string>> arguments(kNodes);
        // The twin's record is expected once although two nodes add it.
        std::vector<std::string> records{twin + "\r\n"}, expected;
        for (int number = 0; number < kNodes - 2; ++number) {
            // Each pass pushes exactly one expected answer, so expected[number] belongs to node
            // number. The members all share kPhone and differ in name: a number already listed
            // under another name does not stop an add.
            if (number % 2 == 0) {
                const std::string member = "MEMBER " + twoDigits(number);
                arguments[number] = {"--add", kPhone, member, "HOME"};
                records.push_back(kPhone + " " + member + " Calling From HOME\r\n");
                expected.push_back("KESTRAN.DAT: added " + kPhone + " " + member + " Calling From HOME\n");
            } else {
                const std::string phone = "555-20" + twoDigits(number);
                board.callerOn(number, callerName(number), phone);
                records.push_back(recordOf(callerName(number), phone));
                expected.push_back(screenOf(Ending::NewNumber));
            }
        }
        arguments[kNodes - 2] = arguments[kNodes - 1] = {"--add", kPhone, "TWIN", "HOME"};
        std::vector<std::string> shown = board.runAllAtOnce(kNodes, arguments);
        // Either of the last two may win, so their answers are copied out before the resize drops
        // them, and are compared sorted: "added" comes before "holds". The other 24 are compared
        // in node order.
        std::vector<std::string> twins(shown.end() - 2, shown.end());
        shown.resize(kNodes - 2);
        EXPECT_EQ(shown, expected);
        std::sort(twins.begin(), twins.end());
        EXPECT_EQ(twins,
                  (std::vector<std::string>{
                      "KESTRAN.DAT: added " + twin + "\n",
                      "KESTRAN.DAT: holds the record of \"TWIN\" with \"" + kPhone + "\" already; nothing added\n"}));

        std::vector<std::string> lines = splitIntoRecords(fileBytes(board.shared("KESTRAN.DAT")));
        std::sort(lines.begin(), lines.end());
        std::sort(records.begin(), records.end());
        EXPECT_EQ(lines, records);
    }
}

// New numbers, numbers another account holds and members logging on again,
// all at once: each run gives its own answer, and the list gains the new
// records once each and nothing else.
TEST(Stress, NewAndKnownNumbersAtOnceEachGetTheirAnswer) {
    // The 48 nodes split evenly into three kinds by number % 3: nodes 0, 3, 6 bring new numbers,
    // nodes 1, 4, 7 numbers listed under another name, and nodes 2, 5, 8 their own listed name and
    // number.
    constexpr int kNodes = 48;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Nodes board(kNodes);
        std::string list;
        std::vector<std::string> expected, names;
        std::map<int, Ending> endings;
        for (int number = 0; number < kNodes; ++number) {
            const std::string phone = "555-20" + twoDigits(number);
            board.callerOn(number, callerName(number), phone);
            if (number % 3 == 0) {
                endings[number] = Ending::NewNumber;
                expected.push_back(recordOf(callerName(number), phone));
            } else if (number % 3 == 1) {
                endings[number] = Ending::Duplicate;
                // The same number under another name is what makes this caller a duplicate, and
                // the caller's name is then expected in JOKER.DAT.
                list += recordOf("OTHER " + twoDigits(number), phone);
                names.push_back(callerName(number) + "\r\n");
            } else {
                endings[number] = Ending::ReturningMember;
                list += recordOf(callerName(number), phone);
            }
        }
        // The list is written once it is complete and before any run starts, since the answers
        // expected of the duplicates and returning members depend on it.
        board.root.write("SHARED/KESTRAN.DAT", list);
        std::vector<std::string> shown = board.runAllAtOnce(kNodes);
        for (int number = 0; number < kNodes; ++number)
            EXPECT_EQ(shown[number], screenOf(endings[number])) << "node " << number;

        const std::string after = fileBytes(board.shared("KESTRAN.DAT"));
        // The old records must still be the unchanged start of the file. Stopping here also
        // protects the next line: substr throws when its start lies past the end, as it would if
        // the file had shrunk.
        ASSERT_EQ(after.substr(0, list.size()), list);
        std::vector<std::string> added = splitIntoRecords(after.substr(list.size()));
        std::sort(added.begin(), added.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(added, expected);
        std::vector<std::string> listed = splitIntoRecords(fileBytes(board.shared("JOKER.DAT")));
        std::sort(listed.begin(), listed.end());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(listed, names);
    }
}

}  // namespace
}  // namespace kestran::faults
