#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "tests/faults/Injector.h"
#include "tests/faults/Launch.h"
#include "tests/support/Board.h"

// Root's runs, --add and --check, against a node whose owner, or another
// user, tries to steer root into root's own files: none of them may change
// a byte of those, or make a file there.

namespace kestran::faults {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// The node's owner, a user the system need not know.
constexpr uid_t kOwner = 4242;
constexpr gid_t kOwnersGroup = 4243;

void giveToOwner(const std::string& path) { ASSERT_EQ(::lchown(path.c_str(), kOwner, kOwnersGroup), 0) << path; }

// Gives the board and everything in it to the owner, as a sysop's chown -R.
void giveBoardToOwner(const Sandbox& board) {
    giveToOwner(board.path());
    for (const auto& entry : fs::recursive_directory_iterator(board.path())) giveToOwner(entry.path());
}

// Stand-ins for root's files: a password list, a shell's start-up file, a
// directory of scheduled jobs and a file only root may read, which holds a
// caller where a drop file does.
struct RootFiles {
    Sandbox directory;
    RootFiles() {
        fs::permissions(directory.path(), static_cast<fs::perms>(0755));
        directory.write("passwd", "root:x:0:0:root:/root:/bin/sh\n");
        directory.write(".bashrc", "PS1='# '\n");
        fs::create_directory(directory.at("cron.d"));
        directory.write("secret", dropFile("SECRET NAME", "555-0666", "SECRET PLACE"));
        fs::permissions(directory.at("secret"), static_cast<fs::perms>(0600));
    }
    std::string at(const std::string& name) const { return directory.at(name); }
};

struct Attack {
    const char* what;
    bool ownersBoard;  // the node directory is the owner's; else root's
    std::function<void(const Sandbox& board, const RootFiles& root)> prepare;
    Ending ending;
};

void link(const std::string& target, const std::string& name) { fs::create_symlink(target, name); }

// A configuration with these names in place of the board's usual ones.
void configure(const Sandbox& board, const std::string& dropFile, const std::string& nameList,
               const std::string& callersLog = "CALLERS.LOG") {
    board.write("KESTRAN.CFG", dosLines({dropFile, nameList, callersLog, "SYSOP.ANS"}));
}

TEST(RootRuns, NoPathTheOwnerOrAnotherUserControlsLeadsRootIntoItsOwnFiles) {
    if (skipUnlessRoot()) GTEST_SKIP() << "needs root, whose runs these are";
    const Attack attacks[] = {
        {"the list a link to a root file, the caller's fields a password line", true,
         [](const Sandbox& board, const RootFiles& root) {
             board.write("TRIBBS.SYS", dropFile("x", "toor::0:0:", ":/root:/tmp/sh"));
             fs::remove(board.at("KESTRAN.DAT"));
             link(root.at("passwd"), board.at("KESTRAN.DAT"));
         },
         Ending::CallerAndList},
        {"the name list through the owner's link to a root directory", true,
         [](const Sandbox& board, const RootFiles& root) {
             configure(board, "TRIBBS.SYS", "SUB\\.bashrc");
             link(root.directory.path(), board.at("SUB"));
         },
         Ending::NameList},
        {"a new name list in a root directory", true,
         [](const Sandbox& board, const RootFiles& root) {
             configure(board, "TRIBBS.SYS", "SUB\\cron.d\\kestran");
             link(root.directory.path(), board.at("SUB"));
         },
         Ending::NameList},
        {"line 1 naming a file only root may read", true,
         [](const Sandbox& board, const RootFiles& root) { configure(board, root.at("secret"), "JOKER.DAT"); },
         Ending::CallerAndList},
        {"the callers log a link to a device", true,
         [](const Sandbox& board, const RootFiles&) { link("/dev/zero", board.at("CALLERS.LOG")); },
         Ending::CallersLog},
        {"root's node, the name list in a directory of the owner's", false,
         [](const Sandbox& board, const RootFiles& root) {
             configure(board, "TRIBBS.SYS", "USER\\.bashrc");
             fs::create_directory(board.at("USER"));
             link(root.at(".bashrc"), board.at("USER/.bashrc"));
             giveToOwner(board.at("USER"));
             giveToOwner(board.at("USER/.bashrc"));
         },
         Ending::NameList},
        {"root's node, the name list through a link of the owner's", false,
         [](const Sandbox& board, const RootFiles& root) {
             configure(board, "TRIBBS.SYS", "SUB\\.bashrc");
             link(root.directory.path(), board.at("SUB"));
             giveToOwner(board.at("SUB"));
         },
         Ending::NameList},
        {"root's node, the list through a directory its group may write", false,
         [](const Sandbox& board, const RootFiles& root) {
             fs::remove(board.at("KESTRAN.DAT"));
             fs::create_directory(board.at("SHARED"));
             ASSERT_EQ(::chown(board.at("SHARED").c_str(), 0, kOwnersGroup), 0);
             fs::permissions(board.at("SHARED"), static_cast<fs::perms>(0775));
             link(root.at("passwd"), board.at("SHARED/KESTRAN.DAT"));
             link("SHARED/KESTRAN.DAT", board.at("KESTRAN.DAT"));
         },
         Ending::CallerAndList},
        {"root's node, the name list a link of root's to a device", false,
         [](const Sandbox& board, const RootFiles&) { link("/dev/zero", board.at("JOKER.DAT")); }, Ending::NameList},
        // What root's own links and sticky directories may do still works.
        {"root's node, the list a link of root's to a list of root's", false,
         [](const Sandbox& board, const RootFiles&) {
             fs::create_directory(board.at("LISTS"));
             fs::rename(board.at("KESTRAN.DAT"), board.at("LISTS/KESTRAN.DAT"));
             link("LISTS/KESTRAN.DAT", board.at("KESTRAN.DAT"));
             fs::permissions(board.at("LISTS"), static_cast<fs::perms>(01777));
         },
         Ending::Duplicate},
    };
    for (const Attack& attack : attacks) {
        SCOPED_TRACE(attack.what);
        RootFiles root;
        const auto rootBefore = root.directory.files();
        Sandbox board;
        setUp(board, boardFiles());
        attack.prepare(board, root);
        if (attack.ownersBoard) giveBoardToOwner(board);
        const RunResult run = runIn(board);
        EXPECT_EQ(run.exitStatus, 0);
        EXPECT_EQ(run.output, screenOf(attack.ending));
        EXPECT_EQ(root.directory.files(), rootBefore) << "root's files as they were, and no new one";
        for (const auto& [name, bytes] : board.files())
            EXPECT_EQ(bytes.find("SECRET"), std::string::npos) << name << " holds what only root may read";
    }
}

// The owner swaps his link to a directory of his own for one to root's
// while the run reads the list, before it creates the name list there.
TEST(RootRuns, ALinkSwappedDuringTheRunLeadsNowhereTheOwnerCouldNotGo) {
    if (skipUnlessRoot()) GTEST_SKIP() << "needs root, whose runs these are";
    RootFiles root;
    Sandbox board;
    setUp(board, boardFiles());
    configure(board, "TRIBBS.SYS", "SUB\\JOKER.DAT");
    fs::create_directory(board.at("MINE"));
    link("MINE", board.at("SUB"));
    giveBoardToOwner(board);
    CallGate gate;
    // The run holds its read as the owner, who must reach the gate.
    giveToOwner(fs::path(gate.fifo()).parent_path());
    giveToOwner(gate.fifo());
    StartedRun run(board, {.environment = holdCall("read", "/KESTRAN.DAT", gate)});
    // The gate's own wait would wait for ever for a run that ended before
    // it reached the call: the test holds the FIFO's write end itself.
    int held = -1;
    int status = 0;
    while ((held = ::open(gate.fifo().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 &&
           ::waitpid(run.child, &status, WNOHANG) == 0)
        ::usleep(1000);
    ASSERT_GE(held, 0) << "the run ended before it read the list";
    link(root.directory.path(), board.at("SUB.new"));
    fs::rename(board.at("SUB.new"), board.at("SUB"));
    ::close(held);
    const RunResult ran = run.finished();
    EXPECT_EQ(ran.output, screenOf(Ending::NameList));
    EXPECT_FALSE(root.directory.exists("JOKER.DAT")) << "no file in root's directory";
    EXPECT_FALSE(board.exists("MINE/JOKER.DAT"));
}

// Root that cannot give up its identity does nothing in the owner's node.
TEST(RootRuns, RootThatCannotBecomeTheOwnerDoesNothing) {
    if (skipUnlessRoot()) GTEST_SKIP() << "needs root, whose runs these are";
    Sandbox board;
    setUp(board, boardFiles("JOKER.DAT", "CALLERS.LOG", "SYSOP.ANS", false));
    giveBoardToOwner(board);
    const auto before = board.files();
    EXPECT_EQ(runIn(board, {.keepsIdentity = true}).output, screenOf(Ending::Configuration));
    const std::string failure =
        "run as root: cannot act as user 4242, the owner of this directory, as root must "
        "here: the system refused to give up root's identity";
    const RunResult added = runIn(board, {.keepsIdentity = true, .arguments = {"--add", "555-0142", "Bob Baker"}});
    EXPECT_EQ(added.exitStatus, 1);
    EXPECT_EQ(added.errors, "kestran: " + failure + "; nothing added\n");
    const RunResult check = runIn(board, {.keepsIdentity = true, .arguments = {"--check"}});
    EXPECT_EQ(check.exitStatus, 1);
    EXPECT_NE(check.output.find("PROBLEM " + failure), std::string::npos) << check.output;
    EXPECT_EQ(board.files(), before);
}

// The events of the files in a directory that were opened to write.
class WriteWatch {
public:
    explicit WriteWatch(const std::vector<std::string>& paths) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        for (const std::string& path : paths) EXPECT_GE(::inotify_add_watch(fd_, path.c_str(), IN_CLOSE_WRITE), 0);
    }
    ~WriteWatch() { ::close(fd_); }
    bool anyOpenedToWrite() const {
        char events[4096];
        return ::read(fd_, events, sizeof events) > 0;
    }

private:
    int fd_;
};

TEST(RootRuns, AddAndCheckAsRootActAsTheNodeAndSayWhatRootsNodeRefuses) {
    if (skipUnlessRoot()) GTEST_SKIP() << "needs root, whose runs these are";
    RootFiles root;
    const auto rootBefore = root.directory.files();

    SCOPED_TRACE("--add in the owner's node, the list a link to a root file");
    Sandbox ownersBoard;
    link(root.at("passwd"), ownersBoard.at("KESTRAN.DAT"));
    giveBoardToOwner(ownersBoard);
    const RunResult added = runIn(ownersBoard, {.arguments = {"--add", "toor::0:0:", "x", ":/root:/tmp/sh"}});
    EXPECT_EQ(added.exitStatus, 1);
    EXPECT_EQ(root.directory.files(), rootBefore);

    SCOPED_TRACE("root's node, its list in a directory of the owner's");
    Sandbox rootsBoard;
    setUp(rootsBoard, boardFiles("USER\\JOKER.DAT", "/dev/full"));
    fs::create_directory(rootsBoard.at("USER"));
    giveToOwner(rootsBoard.at("USER"));
    rootsBoard.write("USER/KESTRAN.DAT", rootsBoard.read("KESTRAN.DAT"));
    fs::remove(rootsBoard.at("KESTRAN.DAT"));
    link("USER/KESTRAN.DAT", rootsBoard.at("KESTRAN.DAT"));
    giveToOwner(rootsBoard.at("TRIBBS.SYS"));
    const RunResult refused = runIn(rootsBoard, {.arguments = {"--add", "555-0142", "Bob Baker"}});
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_EQ(refused.errors,
              "kestran: KESTRAN.DAT: reached through USER, which belongs to user 4242, and a run as root follows no "
              "path that another user may change; every run fails; nothing added\n");

    const auto before = rootsBoard.files();
    const WriteWatch watch({rootsBoard.path(), rootsBoard.at("USER"), "/dev/full"});
    const RunResult check = runIn(rootsBoard, {.arguments = {"--check"}});
    EXPECT_EQ(check.exitStatus, 1);
    for (const std::string problem : {
             "PROBLEM this directory is root's, but the host writes the drop file as user 4242, as whom it runs "
             "kestran, and those runs cannot use the node: give the node directory to the BBS user (chown -R 4242 .)",
             "PROBLEM KESTRAN.DAT: reached through USER, which belongs to user 4242, and a run as root follows no "
             "path that another user may change; every run fails",
             "PROBLEM name list USER/JOKER.DAT: reached through USER, which belongs to user 4242",
             "PROBLEM callers log /dev/full: a device other than the null device, which takes no records",
         })
        EXPECT_NE(check.output.find(problem), std::string::npos) << problem << "\n" << check.output;
    EXPECT_EQ(rootsBoard.files(), before);
    EXPECT_FALSE(watch.anyOpenedToWrite()) << "the check opens nothing to write";
}

}  // namespace
}  // namespace kestran::faults
