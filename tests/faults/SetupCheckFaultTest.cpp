#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "tests/faults/Injector.h"
#include "tests/faults/Launch.h"
#include "tests/support/Board.h"

namespace kestran::faults {
namespace {

using namespace testing;
namespace fs = std::filesystem;

constexpr const char* kRecord = "555-0199 A Calling From B\r\n";
// A user that is not root, as whom a host may run kestran.
constexpr uid_t kHostUser = 65534;

// Gives the board and everything in it to the user, as a sysop's chown -R.
void giveTo(const Sandbox& board, uid_t user) {
    ASSERT_EQ(::lchown(board.path().c_str(), user, user), 0);
    for (const auto& entry : fs::recursive_directory_iterator(board.path()))
        ASSERT_EQ(::lchown(entry.path().c_str(), user, user), 0) << entry.path();
}

// Sets or clears the inode's append-only flag; false where this user or
// the file system may not.
bool setAppendOnly(const std::string& path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

struct AccessCase {
    const char* what;
    std::function<void(const Sandbox&)> change;  // applied to a good node
    const char* finding;                         // a PROBLEM line starts with
    const char* cause = "";                      // and goes on to name
    // A file or directory of the change that gets this mode for the check
    // only, so that a test run by its owner can read the node before and
    // after it.
    const char* denied = nullptr;
    fs::perms deniedMode = fs::perms::none;
};

// Files the runs cannot use though their mode looks well, and devices that
// take no records where a host runs kestran: each a problem. As root, the
// node is the host user's, so the check tests for that user, not root.
TEST(SetupCheckFaults, FilesTheRunsCannotUseAreProblems) {
    const AccessCase cases[] = {
        {"a name list of mode 0220", [](const Sandbox& board) { board.write("JOKER.DAT", "ANOTHER CALLER\r\n"); },
         "name list JOKER.DAT: cannot be opened to read and write by ", "", "JOKER.DAT", static_cast<fs::perms>(0220)},
        {"a callers log linked to /dev/full",
         [](const Sandbox& board) { fs::create_symlink("/dev/full", board.at("CALLERS.LOG")); },
         "callers log CALLERS.LOG: a device other than the null device, which takes no records"},
        {"a sysop screen linked to /dev/tty",
         [](const Sandbox& board) { fs::create_symlink("/dev/tty", board.at("SYSOP.ANS")); },
         "sysop screen SYSOP.ANS: a device other than the null device, which takes no records"},
        {"a list linked into a directory that may not be searched",
         [](const Sandbox& board) {
             fs::remove(board.at("KESTRAN.DAT"));
             board.write("SHARED/KESTRAN.DAT", kRecord);
             fs::create_symlink("SHARED/KESTRAN.DAT", board.at("KESTRAN.DAT"));
         },
         "KESTRAN.DAT: ", "may not search", "SHARED", static_cast<fs::perms>(0600)},
    };
    for (const AccessCase& test : cases) {
        SCOPED_TRACE(test.what);
        Sandbox board;
        setUpBoard(board, "555-0100");
        board.write("KESTRAN.DAT", kRecord);
        test.change(board);
        const auto before = board.files();
        if (test.denied != nullptr) fs::permissions(board.at(test.denied), test.deniedMode);
        if (::geteuid() == 0) giveTo(board, kHostUser);

        const RunResult check = runIn(board, {.arguments = {"--check"}});
        if (test.denied != nullptr) fs::permissions(board.at(test.denied), fs::perms::owner_all, fs::perm_options::add);
        EXPECT_EQ(check.exitStatus, 1);
        const std::size_t line = check.output.find(std::string("PROBLEM ") + test.finding);
        ASSERT_NE(line, std::string::npos) << check.output;
        EXPECT_NE(check.output.substr(line, check.output.find('\n', line) - line).find(test.cause), std::string::npos)
            << check.output;
        EXPECT_EQ(board.files(), before);
    }
}

// A list that may only grow takes no run's record: a run writes over a
// trailing Ctrl-Z and puts a failed record back, so it opens the list to
// write anywhere, which the system refuses.
TEST(SetupCheckFaults, AnAppendOnlyListIsAProblem) {
    Sandbox board;
    setUpBoard(board, "555-0100");
    board.write("KESTRAN.DAT", kRecord);
    // The real flag where this machine may set it (root, with the right to
    // change it, on a file system that keeps it), else the flags read back
    // as such a file system gives them.
    const bool real = setAppendOnly(board.at("KESTRAN.DAT"), true);
    const auto before = board.files();
    const RunResult check = runIn(board, {.environment = real ? std::vector<std::string>{}
                                                              : failCall("append-only", "/KESTRAN.DAT"),
                                          .arguments = {"--check"}});
    if (real) setAppendOnly(board.at("KESTRAN.DAT"), false);
    EXPECT_EQ(check.exitStatus, 1);
    EXPECT_NE(check.output.find("PROBLEM KESTRAN.DAT: append-only (chattr +a)"), std::string::npos) << check.output;
    EXPECT_EQ(board.files(), before);
}

// Root may write nearly anything: a check run as root in a node that
// belongs to the host's user tests access for that user, names the owners,
// and finds the files root left behind, which that user cannot write.
TEST(SetupCheckFaults, RootChecksForTheOwnerOfTheNode) {
    if (skipUnlessRoot()) GTEST_SKIP() << "needs root, to give a node to another user";
    for (const bool chowned : {false, true}) {
        SCOPED_TRACE(chowned ? "after chown -R" : "without the chown");
        Sandbox board;
        setUpBoard(board, "555-0100");
        board.write("KESTRAN.DAT", kRecord);
        board.write("JOKER.DAT", "ANOTHER CALLER\r\n");
        if (chowned) giveTo(board, kHostUser);
        else ASSERT_EQ(::chown(board.path().c_str(), kHostUser, kHostUser), 0);
        const auto before = board.files();

        const RunResult check = runIn(board, {.arguments = {"--check"}});
        const std::string& output = check.output;
        const std::string owner = chowned ? "user nobody (65534)" : "user root (0)";
        EXPECT_NE(output.find("note    run as root: this directory belongs to user nobody (65534), the drop file "
                              "TRIBBS.SYS to " +
                              owner + "; access is tested for user nobody (65534)"),
                  std::string::npos)
            << output;
        if (chowned) {
            EXPECT_EQ(check.exitStatus, 0) << output;
            EXPECT_NE(output.find("ok      KESTRAN.DAT: writable by user nobody (65534)"), std::string::npos) << output;
            EXPECT_NE(output.find("ok      name list JOKER.DAT: a regular file, writable"), std::string::npos);
        } else {
            EXPECT_EQ(check.exitStatus, 1);
            EXPECT_NE(output.find("PROBLEM KESTRAN.DAT: cannot be opened to read and write by user nobody (65534)"),
                      std::string::npos)
                << output;
            EXPECT_NE(output.find("PROBLEM name list JOKER.DAT: cannot be opened to read and write by user nobody"),
                      std::string::npos);
            EXPECT_NE(output.find("ok      callers log CALLERS.LOG: not there yet"), std::string::npos)
                << "the directory itself is the user's";
        }
        EXPECT_EQ(board.files(), before);
    }
}

// A read-only mount fails every run for that reason, whatever the mode:
// here the shared list and the callers log's directory are on one, as the
// system's access test answers for such a file system (no mount namespace
// is needed, so the test runs in a chroot too).
TEST(SetupCheckFaults, AReadOnlyFileSystemIsNamed) {
    Sandbox board;
    setUpBoard(board, "555-0100");
    board.write("KESTRAN.CFG", dosLines({"TRIBBS.SYS", "JOKER.DAT", "SHARED\\CALLERS.LOG", "SYSOP.ANS"}));
    board.write("SHARED/KESTRAN.DAT", kRecord);
    fs::create_symlink("SHARED/KESTRAN.DAT", board.at("KESTRAN.DAT"));
    const auto before = board.files();
    const struct {
        const char* pathEnd;
        const char* finding;
    } cases[] = {
        {"KESTRAN.DAT", "PROBLEM KESTRAN.DAT: on a file system mounted read-only"},
        {"SHARED", "PROBLEM callers log SHARED/CALLERS.LOG: not there, and its directory is on a file system mounted "
                   "read-only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pathEnd);
        const RunResult check =
            runIn(board, {.environment = failCall("access-rofs", c.pathEnd), .arguments = {"--check"}});
        EXPECT_EQ(check.exitStatus, 1);
        EXPECT_NE(check.output.find(c.finding), std::string::npos) << check.output;
        EXPECT_EQ(board.files(), before);
    }
}

// A list whose link is swapped for one to /dev/zero while the check reads
// it (as a rotation would swap it) ends the check within seconds: no open
// of the list is read without its kind tested, and no read is unbounded.
TEST(SetupCheckFaults, AListSwappedForADeviceMidReadEndsTheCheck) {
    Sandbox board;
    setUpBoard(board, "555-0100");
    board.write("SHARED/KESTRAN.DAT", kRecord);
    fs::create_symlink("SHARED/KESTRAN.DAT", board.at("KESTRAN.DAT"));
    CallGate gate;
    StartedRun check(board, {.environment = holdCall("read", "/KESTRAN.DAT", gate), .arguments = {"--check"}});
    gate.waitUntilReached();
    fs::remove(board.at("KESTRAN.DAT"));
    fs::create_symlink("/dev/zero", board.at("KESTRAN.DAT"));
    gate.release();

    // Waited for without reaping, so that finished() collects it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(check.child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (info.si_pid == 0) {
        ::kill(check.child, SIGKILL);
        check.finished();
        FAIL() << "the check still ran after 10 seconds";
    }
    const RunResult ran = check.finished();
    EXPECT_EQ(ran.exitStatus, 1);
    // Read whole before the swap, the list passes; the device is found by
    // the next open, the lock's.
    EXPECT_NE(ran.output.find("ok      KESTRAN.DAT: 27 bytes, 1 record"), std::string::npos) << ran.output;
    EXPECT_NE(ran.output.find("PROBLEM locks: cannot be tested on KESTRAN.DAT"), std::string::npos) << ran.output;
    EXPECT_EQ(board.read("SHARED/KESTRAN.DAT"), kRecord);
}

// A file system without locks answers every lock request with ENOLCK, as
// an NFS mount without its lock service does: the check says that only
// one node may use the list, whether it tests the list itself or, before
// the first run, the configuration beside it.
TEST(SetupCheckFaults, AFileSystemWithoutLocksIsAProblem) {
    struct Case {
        const char* what;
        bool listExists;
        const char* lockedFile;
        const char* finding;
    } cases[] = {
        {"the list", true, "/KESTRAN.DAT", "locks: the file system of KESTRAN.DAT takes no locks"},
        {"no list yet", false, "/KESTRAN.CFG", "locks: the file system of this directory takes no locks"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        Sandbox board;
        setUpBoard(board, "555-0100");
        if (test.listExists) board.write("KESTRAN.DAT", "555-0199 A Calling From B\r\n");
        const auto before = board.files();

        const RunResult check =
            runIn(board, {.environment = failCall("lock", test.lockedFile), .arguments = {"--check"}});
        EXPECT_EQ(check.exitStatus, 1);
        const std::string& output = check.output;
        EXPECT_NE(output.find(std::string("PROBLEM ") + test.finding), std::string::npos) << output;
        EXPECT_NE(output.find("only one node may use this list"), std::string::npos);
        EXPECT_EQ(board.files(), before);
    }
}

}  // namespace
}  // namespace kestran::faults
