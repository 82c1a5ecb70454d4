#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include "tests/faults/Injector.h"
#include "tests/faults/Launch.h"
#include "tests/support/Board.h"
#include "tests/support/HeldLock.h"

// What the host (or whatever shares its machine) may do to a run with
// signals: send any of those that end a process by default, at the first
// instant or while the run waits for a lock, and leave its own timers
// running across exec.

namespace kestran::faults {
namespace {

using namespace testing;

// A board whose phone list exists, so that the test can lock it.
Files lockableBoard(const Sandbox& board, bool known) {
    Files files = boardFiles("JOKER.DAT", "CALLERS.LOG", "SYSOP.ANS", known);
    if (!known) files["KESTRAN.DAT"] = "";
    setUp(board, files);
    return files;
}

// The signals that end a process by default and that a program may catch,
// but the ones a run uses for itself (SIGPIPE and SIGXFSZ, which it turns
// into failed writes), by name and number.
const std::pair<const char*, int> kEndingSignals[] = {
    {"TERM", SIGTERM}, {"HUP", SIGHUP},   {"INT", SIGINT},       {"QUIT", SIGQUIT}, {"ALRM", SIGALRM},
    {"USR1", SIGUSR1}, {"USR2", SIGUSR2}, {"VTALRM", SIGVTALRM}, {"PROF", SIGPROF}, {"XCPU", SIGXCPU},
    {"IO", SIGIO},     {"PWR", SIGPWR},   {"STKFLT", SIGSTKFLT},
};

// At the first instant of main the run is past everything the program does
// before it, so a signal there shows whether the handler was in place
// before the program's own code ran: each ends the run with status 0 (no
// core dump for SIGQUIT), or is a timer's and changes nothing, and nothing
// half done is left.
TEST(HostSignals, EachEndingSignalAtTheFirstInstantGivesStatusZero) {
    for (const auto& [name, number] : kEndingSignals)
        for (bool known : {false, true}) {
            SCOPED_TRACE(std::string(name) + (known ? ", known number" : ", new number"));
            Sandbox board;
            const Files files = boardFiles("JOKER.DAT", "CALLERS.LOG", "SYSOP.ANS", known);
            setUp(board, files);
            RunResult run = runIn(board, {.environment = atMain("signal:" + std::to_string(number))});
            EXPECT_EQ(run.exitStatus, 0);
            const bool timer = number == SIGALRM || number == SIGVTALRM || number == SIGPROF;
            if (timer) {
                EXPECT_EQ(maskedFiles(board), recordedBoard(known)) << "a timer's signal changes nothing";
            } else {
                EXPECT_EQ(run.output, "");
                EXPECT_EQ(board.files(), files);
            }
        }
}

// The host's alarm and interval timers survive exec and go on firing
// through the run, inside and outside its lock wait: the run does its work
// as if they were not there.
TEST(HostSignals, TimersTheHostLeftRunningEndNothing) {
    for (bool known : {false, true}) {
        SCOPED_TRACE(known ? "known number" : "new number");
        Sandbox board;
        lockableBoard(board, known);
        auto lock = std::make_unique<HeldLock>(board.at("KESTRAN.DAT"));
        StartedRun run(board, {.environment = atMain("timers")});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        lock.reset();
        RunResult result = run.finished();
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.output, screenOf(known ? Ending::Duplicate : Ending::NewNumber));
        EXPECT_EQ(maskedFiles(board), recordedBoard(known));
    }
}

// Every ending signal that a run does not ignore ends it, while it waits
// for the list, with status 0 and nothing written.
TEST(HostSignals, EndingSignalsDuringTheLockWaitGiveStatusZeroAndWriteNothing) {
    for (int number : {SIGTERM, SIGUSR1, SIGUSR2, SIGXCPU, SIGIO, SIGPWR, SIGSTKFLT}) {
        SCOPED_TRACE(strsignal(number));
        Sandbox board;
        const Files files = lockableBoard(board, false);
        HeldLock lock(board.at("KESTRAN.DAT"));
        StartedRun run(board, {});
        // Long past its start, well into the wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_EQ(::kill(run.child, number), 0);
        RunResult result = run.finished();
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(board.files(), files);
    }
}

// The state letter of a process in /proc: T when stopped.
char processState(pid_t process) {
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t end = text.rfind(')');
    return end == std::string::npos || end + 2 >= text.size() ? '?' : text[end + 2];
}

// The list's lock held by a process of its own, so that no process the
// test forks shares the open file that holds it.
struct LockHolderProcess {
    pid_t holder = -1;
    explicit LockHolderProcess(const std::string& path) {
        holder = ::fork();
        if (holder == 0) {
            HeldLock lock(path);
            ::pause();
            ::_exit(0);
        }
        while (!HeldLock::heldElsewhere(path, HeldLock::kLockOffset))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~LockHolderProcess() { release(); }
    void release() {
        if (holder <= 0) return;
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
        holder = -1;
    }
};

// A sysop's --add that waits for the list (another node writes) is not
// stopped by Ctrl-Z or by meeting the terminal in the background, so that
// it never holds the list from the other nodes while stopped.
TEST(HostSignals, TerminalStopsDoNotStopAnAddThatWaitsForTheList) {
    for (int number : {SIGTSTP, SIGTTIN, SIGTTOU}) {
        SCOPED_TRACE(strsignal(number));
        Sandbox board;
        board.write("KESTRAN.DAT", "");
        LockHolderProcess lock(board.at("KESTRAN.DAT"));
        Launch launch{.directory = board.path(),
                      .outputPath = board.path() + ".output",
                      .arguments = {"--add", kPhone, kName, "ANYTOWN"}};
        pid_t add = -1;
        const pid_t job = startAsJob(launch, add);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_EQ(::kill(add, number), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_NE(processState(add), 'T') << "stopped while it waits for the list";
        lock.release();
        ::kill(add, SIGCONT);
        EXPECT_EQ(finish(job), 0);
        EXPECT_EQ(board.read("KESTRAN.DAT"), recordOf(kName, kPhone));
        ::unlink(launch.outputPath.c_str());
    }
}

}  // namespace
}  // namespace kestran::faults
