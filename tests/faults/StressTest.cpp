#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "tests/support/Board.h"
#include "tests/support/HeldLock.h"
#include "tests/faults/Launch.h"

namespace kestran::faults {
namespace {

using namespace testing;

namespace fs = std::filesystem;

constexpr int kRounds = 3;

std::string twoDigits(int number) { return (number < 10 ? "0" : "") + std::to_string(number); }

// Nodes laid out as boards usually are: each in a directory of its own with
// its own configuration naming its own drop file, all sharing one phone
// list through links (symbolic for even nodes, hard for odd ones) and
// naming the same three record files.
struct Nodes {
    Sandbox root;
    std::string shared(const std::string& name) const { return root.at("SHARED/" + name); }
    std::string node(int number) const { return "NODE" + twoDigits(number); }

    explicit Nodes(int nodes) {
        root.write("SHARED/KESTRAN.DAT", "");
        for (int number = 0; number < nodes; ++number) {
            root.write(node(number) + "/KESTRAN.CFG",
                       dosLines({"TRIBBS.SYS", shared("JOKER.DAT"), shared("CALLERS.LOG"), shared("SYSOP.ANS")}));
            std::string list = root.at(node(number) + "/KESTRAN.DAT");
            if (number % 2 == 0) fs::create_symlink(shared("KESTRAN.DAT"), list);
            else fs::create_hard_link(shared("KESTRAN.DAT"), list);
        }
    }

    void callerOn(int number, const std::string& name, const std::string& phone) const {
        root.write(node(number) + "/TRIBBS.SYS", dropFile(name, phone));
    }

    // Starts every node behind one gate, opens it, and returns each
    // node's standard output once all have ended; a node with arguments
    // is a sysop's command in that node's directory. Also behind the gate,
    // before it opens, whatever else the test starts.
    std::vector<std::string> runAllAtOnce(int nodes, const std::vector<std::vector<std::string>>& arguments = {},
                                          const std::function<void(const StartingGate&)>& alongside = {}) const {
        Sandbox outputs;
        StartingGate gate;
        std::vector<pid_t> children;
        for (int number = 0; number < nodes; ++number) {
            Launch launch;
            launch.directory = root.at(node(number));
            launch.outputPath = outputs.at(node(number));
            launch.gate = &gate;
            if (number < static_cast<int>(arguments.size())) launch.arguments = arguments[number];
            children.push_back(start(launch));
        }
        if (alongside) alongside(gate);
        gate.open();
        std::vector<std::string> shown;
        for (int number = 0; number < nodes; ++number) {
            EXPECT_EQ(finish(children[number]), 0);
            shown.push_back(fileBytes(outputs.at(node(number))));
        }
        return shown;
    }
};

std::string callerName(int number) { return "CALLER " + twoDigits(number); }

std::vector<std::string> splitInto(const std::string& bytes, std::size_t pieceSize) {
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < bytes.size(); at += pieceSize) pieces.push_back(bytes.substr(at, pieceSize));
    return pieces;
}

// The list's records, each with its CR LF; the list must end with a whole one.
std::vector<std::string> splitIntoRecords(const std::string& list) {
    std::vector<std::string> records;
    std::size_t start = 0;
    for (std::size_t end; (end = list.find("\r\n", start)) != std::string::npos; start = end + 2)
        records.push_back(list.substr(start, end + 2 - start));
    EXPECT_EQ(start, list.size()) << "the list ends with a whole record";
    return records;
}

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
        std::sort(lines.begin(), lines.end());
        std::sort(records.begin(), records.end());
        EXPECT_EQ(lines, records);
    }
}

TEST(Stress, SixteenRunsOfOneNewNumberRecordItOnceAndReportTheRest) {
    constexpr int kNodes = 16;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Nodes board(kNodes);
        for (int number = 0; number < kNodes; ++number) board.callerOn(number, callerName(number), kPhone);
        std::vector<std::string> shown = board.runAllAtOnce(kNodes);

        std::vector<int> recorded, caught;
        for (int number = 0; number < kNodes; ++number) {
            if (shown[number] == screenOf(Ending::NewNumber)) {
                recorded.push_back(number);
                continue;
            }
            EXPECT_EQ(shown[number], screenOf(Ending::Duplicate)) << "node " << number;
            caught.push_back(number);
        }
        ASSERT_EQ(recorded.size(), 1u) << "exactly one run adds the number";
        // Every other run finds the one record that run added.
        const std::string listed = kPhone + " " + callerName(recorded[0]) + " Calling From ANYTOWN";
        std::multiset<std::string> names, reports, notices;
        for (int number : caught) {
            names.insert(dosLines({callerName(number)}));
            reports.insert(maskedReport(callerName(number), kPhone, listed));
            notices.insert(maskedNotice(callerName(number), kPhone, listed));
        }
        EXPECT_EQ(fileBytes(board.shared("KESTRAN.DAT")), recordOf(callerName(recorded[0]), kPhone));

        // Each run's entry, report and notice is whole and apart from the
        // others; the callers' names are all of one length, so are theirs.
        auto pieces = [&](const std::string& file, std::size_t size) {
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
    constexpr int kNodes = 26;
    const std::string twin = kPhone + " TWIN Calling From HOME";
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Nodes board(kNodes);
        std::vector<std::vector<std::string>> arguments(kNodes);
        std::vector<std::string> records{twin + "\r\n"}, expected;
        for (int number = 0; number < kNodes - 2; ++number) {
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
                list += recordOf("OTHER " + twoDigits(number), phone);
                names.push_back(callerName(number) + "\r\n");
            } else {
                endings[number] = Ending::ReturningMember;
                list += recordOf(callerName(number), phone);
            }
        }
        board.root.write("SHARED/KESTRAN.DAT", list);
        std::vector<std::string> shown = board.runAllAtOnce(kNodes);
        for (int number = 0; number < kNodes; ++number)
            EXPECT_EQ(shown[number], screenOf(endings[number])) << "node " << number;

        const std::string after = fileBytes(board.shared("KESTRAN.DAT"));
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

// A node of the earlier locking rule: it takes the list's byte exclusively
// and holds it from its scan until its record is on disk. Waits at the gate
// in a process of its own, and then for the delay, so that the earlier
// nodes come among the runs rather than all before them; ends with status 1 when it recorded the number,
// 0 when the list held it already.
pid_t startEarlierNode(const StartingGate& gate, int delayMilliseconds, const std::string& list,
                       const std::string& phone, const std::string& record) {
    std::string bytes(1 << 20, '\0');
    const pid_t child = ::fork();
    if (child != 0) return child;
    ::close(gate.openEnd());
    char ignored;
    while (::read(gate.waitEnd(), &ignored, 1) < 0 && errno == EINTR) {
    }
    ::usleep(static_cast<useconds_t>(delayMilliseconds) * 1000);
    const int fd = ::open(list.c_str(), O_RDWR | O_CLOEXEC);
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = HeldLock::kLockOffset;
    range.l_len = 1;
    if (fd < 0 || ::fcntl(fd, F_OFD_SETLKW, &range) != 0) ::_exit(2);
    const ssize_t size = ::pread(fd, bytes.data(), bytes.size(), 0);
    if (size < 0) ::_exit(2);
    if (std::string_view(bytes.data(), static_cast<std::size_t>(size)).find(phone) != std::string_view::npos)
        ::_exit(0);
    if (::pwrite(fd, record.data(), record.size(), size) != static_cast<ssize_t>(record.size())) ::_exit(2);
    ::_exit(1);
}

// Nodes of the earlier version, which scan under the exclusive lock, on one
// list with nodes of this one: nothing is lost or doubled, whether they all
// call with one new number or each with its own.
TEST(Stress, NodesOfTheEarlierLockingRuleAmongNewOnesLoseAndDoubleNothing) {
    constexpr int kNodes = 24;
    constexpr int kEarlierNodes = 8;
    for (bool oneNumber : {true, false}) {
        SCOPED_TRACE(oneNumber ? "one number on every node" : "a number of its own on each node");
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            Nodes board(kNodes);
            auto phoneOf = [&](int number) { return oneNumber ? kPhone : "555-30" + twoDigits(number); };
            for (int number = 0; number < kNodes; ++number) board.callerOn(number, callerName(number), phoneOf(number));
            std::vector<pid_t> earlier;
            std::vector<std::string> shown = board.runAllAtOnce(kNodes, {}, [&](const StartingGate& gate) {
                for (int number = kNodes; number < kNodes + kEarlierNodes; ++number)
                    earlier.push_back(startEarlierNode(gate, 2 * (number - kNodes), board.shared("KESTRAN.DAT"),
                                                       phoneOf(number), recordOf(callerName(number), phoneOf(number))));
            });
            std::vector<std::string> records;
            for (int number = 0; number < kNodes; ++number) {
                if (shown[number] == screenOf(Ending::NewNumber))
                    records.push_back(recordOf(callerName(number), phoneOf(number)));
                else EXPECT_EQ(shown[number], screenOf(Ending::Duplicate)) << "node " << number;
            }
            for (int number = kNodes; number < kNodes + kEarlierNodes; ++number) {
                const int status = finish(earlier[number - kNodes]);
                ASSERT_TRUE(status == 0 || status == 1) << "earlier node " << number;
                if (status == 1) records.push_back(recordOf(callerName(number), phoneOf(number)));
            }
            std::vector<std::string> lines = splitIntoRecords(fileBytes(board.shared("KESTRAN.DAT")));
            std::sort(lines.begin(), lines.end());
            std::sort(records.begin(), records.end());
            EXPECT_EQ(lines, records);
            EXPECT_EQ(lines.size(), oneNumber ? 1u : static_cast<std::size_t>(kNodes + kEarlierNodes));
        }
    }
}

}  // namespace
}  // namespace kestran::faults
