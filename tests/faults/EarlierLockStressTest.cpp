#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "tests/faults/Launch.h"
#include "tests/faults/Nodes.h"
#include "tests/support/Board.h"
#include "tests/support/HeldLock.h"

// Nodes of the earlier locking rule on one list with nodes of this one.

namespace kestran::faults {
namespace {

using namespace testing;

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
