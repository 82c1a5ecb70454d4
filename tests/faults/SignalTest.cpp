#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <random>
#include <thread>

#include "tests/support/Board.h"
#include "tests/support/HeldLock.h"
#include "tests/faults/Injector.h"
#include "tests/faults/Launch.h"

namespace kestran::faults {
namespace {

using namespace testing;

const std::string kCheckingLine = "CHECKING FOR DUPE ACCOUNT.......";
const std::string kRestore = "\0337\033[r\0338\033[0m\033[?25h";

using Files = std::map<std::string, std::string>;

// A board whose phone list exists, so that the test can lock it and keep
// the run waiting at the start of its file work.
void setUpLockableBoard(const Sandbox& board, bool known) {
    setUp(board, boardFiles("JOKER.DAT", "CALLERS.LOG", "SYSOP.ANS", known));
    if (!known) board.write("KESTRAN.DAT", "");
}

struct Pipe {
    int readEnd = -1;
    int writeEnd = -1;
    Pipe() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
        readEnd = ends[0];
        writeEnd = ends[1];
    }
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    void closeRead() {
        if (readEnd >= 0) ::close(readEnd);
        readEnd = -1;
    }
    void closeWrite() {
        if (writeEnd >= 0) ::close(writeEnd);
        writeEnd = -1;
    }
};

pid_t startWithPipe(const Sandbox& board, Pipe& output) {
    Launch launch;
    launch.directory = board.path();
    launch.outputFd = output.writeEnd;
    pid_t child = start(launch);
    output.closeWrite();
    return child;
}

// A run that the test holds at the phone-list lock, its output in a pipe.
struct HeldRun {
    Sandbox board;
    std::unique_ptr<HeldLock> lock;
    Pipe output;
    pid_t child = -1;

    explicit HeldRun(bool known) {
        setUpLockableBoard(board, known);
        lock = std::make_unique<HeldLock>(board.at("KESTRAN.DAT"));
        child = startWithPipe(board, output);
    }
};

// Like `kestran | head -c 1`: the reader goes away after one byte, while
// the run waits for the list, so everything it writes after that meets a
// closed pipe.
TEST(Signals, AClosedStandardOutputDoesNotStopTheRecords) {
    for (bool known : {false, true}) {
        SCOPED_TRACE(known ? "known number" : "new number");
        HeldRun run(known);
        char first = 0;
        ASSERT_EQ(::read(run.output.readEnd, &first, 1), 1);
        run.output.closeRead();
        run.lock->release();
        EXPECT_EQ(finish(run.child), 0) << "a closed pipe must not end the run";
        EXPECT_EQ(maskedFiles(run.board), recordedBoard(known));
    }
}

TEST(Signals, HangUpInterruptAndQuitDoNotStopTheFileWork) {
    for (bool known : {false, true}) {
        SCOPED_TRACE(known ? "known number" : "new number");
        HeldRun run(known);
        std::string shown;
        // The header comes after the run has set its signals up.
        ASSERT_TRUE(readUntil(run.output.readEnd, kCheckingLine, shown));
        for (int signalNumber : {SIGHUP, SIGINT, SIGQUIT}) ASSERT_EQ(::kill(run.child, signalNumber), 0);
        run.lock->release();
        shown += readToEnd(run.output.readEnd);
        EXPECT_EQ(finish(run.child), 0);
        EXPECT_EQ(shown, screenOf(known ? Ending::Duplicate : Ending::NewNumber));
        EXPECT_EQ(maskedFiles(run.board), recordedBoard(known));
    }
}

// Without a terminal there is nothing to give back, and termination ends
// the run like every other ending, with status 0.
TEST(Signals, TerminationWithoutATerminalEndsWithStatusZero) {
    HeldRun run(false);
    std::string shown;
    ASSERT_TRUE(readUntil(run.output.readEnd, kCheckingLine, shown));
    ASSERT_EQ(::kill(run.child, SIGTERM), 0);
    shown += readToEnd(run.output.readEnd);
    EXPECT_EQ(finish(run.child), 0);
    EXPECT_EQ(shown.find('\033'), std::string::npos);
    EXPECT_EQ(run.board.read("KESTRAN.DAT"), "");
}

TEST(Signals, TerminationGivesTheTerminalBack) {
    Sandbox board;
    setUpLockableBoard(board, false);
    HeldLock lock(board.at("KESTRAN.DAT"));
    int terminal = -1;
    pid_t child = startOnTerminal(board.path(), terminal);
    std::string shown;
    ASSERT_TRUE(readUntil(terminal, kCheckingLine, shown));
    EXPECT_NE(shown.find("\033[?25l"), std::string::npos) << "the cursor is hidden while the run writes";
    EXPECT_NE(shown.find("\033[1;24r"), std::string::npos) << "the text area leaves out the last line";
    ASSERT_EQ(::kill(child, SIGTERM), 0);
    shown += readToEnd(terminal);
    ::close(terminal);
    EXPECT_EQ(finish(child), 0);
    ASSERT_GE(shown.size(), kRestore.size());
    EXPECT_EQ(shown.substr(shown.size() - kRestore.size()), kRestore)
        << "cursor shown, full scroll region, default colours, in the last bytes";
    EXPECT_EQ(board.read("KESTRAN.DAT"), "") << "ended before its record, the list is untouched";
}

// A run stopped while it holds the list's lock would hold up every other
// node until its wait ran out: Ctrl-Z at the sysop's terminal (SIGTSTP) and
// a background run meeting the terminal (SIGTTOU, SIGTTIN) do not stop it.
TEST(Signals, AStopDoesNotHoldTheListFromOtherNodes) {
    Sandbox held;
    setUpLockableBoard(held, false);
    Sandbox other;
    setUp(other, boardFiles("JOKER.DAT", "CALLERS.LOG", "SYSOP.ANS", false));
    other.write("TRIBBS.SYS", dropFile("OTHER CALLER", "555-0177"));
    ASSERT_EQ(::symlink(held.at("KESTRAN.DAT").c_str(), other.at("KESTRAN.DAT").c_str()), 0);

    // The run holds the lock from before its first read of the list.
    CallGate gate;
    Launch launch;
    launch.directory = held.path();
    launch.outputPath = "/dev/null";
    launch.environment = holdCall("read", "/KESTRAN.DAT", gate);
    pid_t run = -1;
    pid_t job = startAsJob(launch, run);
    gate.waitUntilReached();
    for (int signalNumber : {SIGTSTP, SIGTTIN, SIGTTOU}) ASSERT_EQ(::kill(run, signalNumber), 0);
    Pipe output;
    pid_t otherRun = startWithPipe(other, output);
    gate.release();
    const std::string shown = readToEnd(output.readEnd);
    EXPECT_EQ(finish(otherRun), 0);
    ::kill(run, SIGCONT);
    EXPECT_EQ(finish(job), 0);
    EXPECT_EQ(shown, screenOf(Ending::NewNumber)) << "the other node got the lock in time";
    // Both wait to write once the held run goes on, so either may append first.
    const std::string heldRecord = recordOf(kName, kPhone);
    const std::string otherRecord = recordOf("OTHER CALLER", "555-0177");
    const std::string list = held.read("KESTRAN.DAT");
    EXPECT_TRUE(list == heldRecord + otherRecord || list == otherRecord + heldRecord) << list;
}

// A sysop's command at a shell is ended as the shell expects, so that a
// killed set-up check never passes for a good one.
TEST(Signals, TerminationEndsTheSetUpCheckByTheSignal) {
    Sandbox board;
    setUp(board, boardFiles());
    CallGate gate;
    Launch launch{.directory = board.path(),
                  .outputPath = board.path() + ".output",
                  .environment = holdCall("read", "/KESTRAN.CFG", gate),
                  .arguments = {"--check"}};
    const pid_t child = start(launch);
    gate.waitUntilReached();
    ASSERT_EQ(::kill(child, SIGTERM), 0);
    EXPECT_EQ(finish(child), -1) << "ended by the signal";
    ::unlink(launch.outputPath.c_str());
}

// SIGTERM at every instant of the first two milliseconds of a run, from
// main on (before that the system is still loading the program, which no
// handler of its own can cover): each run ends with status 0 and leaves
// each file as it was or with its record whole.
TEST(Signals, TerminationAtAnyInstantEndsWithStatusZeroAndNoRecordTorn) {
    std::mt19937 random(20270103);
    std::uniform_int_distribution<int> delay(0, 2000);
    int endedEarly = 0;
    for (int attempt = 0; attempt < 160; ++attempt) {
        const bool known = attempt % 2 == 1;
        const int microseconds = attempt < 8 ? 0 : delay(random);
        SCOPED_TRACE(std::string(known ? "known number, " : "new number, ") + std::to_string(microseconds) + " us");
        Sandbox board;
        const Files before = boardFiles("JOKER.DAT", "CALLERS.LOG", "SYSOP.ANS", known);
        setUp(board, before);
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        Launch launch{
            .directory = board.path(), .outputPath = board.path() + ".output", .environment = atMain("tell", ends[1])};
        const pid_t child = start(launch);
        ::close(ends[1]);
        char told = 0;
        const bool reachedMain = ::read(ends[0], &told, 1) == 1;
        ::close(ends[0]);
        ASSERT_TRUE(reachedMain);
        if (microseconds > 0) std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
        ::kill(child, SIGTERM);
        EXPECT_EQ(finish(child), 0);
        ::unlink(launch.outputPath.c_str());

        const Files whole = recordedBoard(known);
        const Files after = maskedFiles(board);
        for (const auto& [name, bytes] : after) {
            SCOPED_TRACE(name);
            const auto was = before.find(name);
            const bool untouched =
                (was != before.end() && bytes == was->second) || (was == before.end() && bytes.empty());
            EXPECT_TRUE(untouched || bytes == whole.at(name)) << bytes;
        }
        endedEarly += after != whole;
    }
    EXPECT_GT(endedEarly, 0) << "some runs must have been ended before their end";
}

// Caller data goes to files only; none of it, escape sequences least of
// all, reaches the screen, redirected or not.
TEST(Signals, CallerDataNeverReachesTheScreen) {
    const std::string name = "EVIL\033]0;PWNED\007\033[2J\033[?25l";
    const std::string location = "\033[6n\033[1;1rPWNED\033c";
    for (bool known : {false, true}) {
        for (bool onTerminal : {false, true}) {
            SCOPED_TRACE(std::string(known ? "known" : "new") + (onTerminal ? " on a terminal" : " redirected"));
            Sandbox board;
            setUp(board, boardFiles("JOKER.DAT", "CALLERS.LOG", "SYSOP.ANS", false));
            board.write("TRIBBS.SYS", dropFile(name, kPhone, location));
            if (known) board.write("KESTRAN.DAT", recordOf("OTHER", kPhone));
            std::string shown;
            int status = -1;
            if (onTerminal) {
                int terminal = -1;
                pid_t child = startOnTerminal(board.path(), terminal);
                shown = readToEnd(terminal);
                ::close(terminal);
                status = finish(child);
            } else {
                Pipe output;
                pid_t child = startWithPipe(board, output);
                shown = readToEnd(output.readEnd);
                status = finish(child);
                EXPECT_EQ(shown, screenOf(known ? Ending::Duplicate : Ending::NewNumber));
            }
            EXPECT_EQ(status, 0);
            EXPECT_NE(shown.find("PERFECT EXECUTION!"), std::string::npos);
            for (const char* caller : {"PWNED", "EVIL", "\007", "\033]", "\033[6n", "\033c"})
                EXPECT_EQ(shown.find(caller), std::string::npos) << "caller bytes on the screen";
            EXPECT_NE(board.read(known ? "JOKER.DAT" : "KESTRAN.DAT").find(name), std::string::npos)
                << "the files keep the caller's bytes as they came";
        }
    }
}

}  // namespace
}  // namespace kestran::faults
