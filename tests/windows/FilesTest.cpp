#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "io/TextFile.h"
#include "tests/support/Board.h"
#include "tests/support/HeldLock.h"
#include "tests/support/Sandbox.h"

// What Windows has in place of the Unix special files and write bits: the
// NUL device and the read-only attribute.

namespace kestran {
namespace {

using namespace testing;

const std::string kKnownList = "555-0100 MARY SMITH Calling From ANYTOWN\r\n";

// A device may take the offender records a sysop does not want; it is
// never read as the drop file.
TEST(WindowsFiles, TheNulDeviceTakesRecordsButIsNoDropFile) {
    {
        Sandbox board;
        board.write("KESTRAN.CFG", dosLines({"NUL", "JOKER.DAT", "CALLERS.LOG", "SYSOP.ANS"}));
        auto run = runKestran(board.path());
        expectCleanRun(run);
        EXPECT_EQ(run.output, screenOf(Ending::CallerAndList));
        EXPECT_FALSE(board.exists("KESTRAN.DAT"));
    }
    {
        Sandbox board;
        board.write("KESTRAN.CFG", dosLines({"TRIBBS.SYS", "NUL", "nul", "\\\\.\\NUL"}));
        board.write("TRIBBS.SYS", dropFile("JOHN SMITH", "555-0100"));
        board.write("KESTRAN.DAT", kKnownList);
        auto run = runKestran(board.path());
        expectCleanRun(run);
        EXPECT_EQ(run.output, screenOf(Ending::Duplicate));
        EXPECT_EQ(board.files(), (std::map<std::string, std::string>{{"KESTRAN.CFG", dosLines({"TRIBBS.SYS", "NUL", "nul", "\\\\.\\NUL"})},
                                                                      {"TRIBBS.SYS", dropFile("JOHN SMITH", "555-0100")},
                                                                      {"KESTRAN.DAT", kKnownList}}));
    }
}

// Windows opens DOOR.SYS for a name with spaces or dots after it, so its
// lines are read as DOOR.SYS's: two callers with their own numbers are two
// new numbers, not one caller's phone "Y" twice.
TEST(WindowsFiles, ADropFileNameWithTrailingSpacesOrDotsIsReadAsTheFileOpened) {
    for (const char* configured : {"DOOR.SYS ", "DOOR.SYS.", "door.sys. .", "DOOR32.SYS ", "DOOR32.SYS."}) {
        SCOPED_TRACE(std::string("\"") + configured + "\"");
        const bool withoutPhone = std::string(configured).starts_with("DOOR32");
        Sandbox board;
        board.write("KESTRAN.CFG", dosLines({configured, "JOKER.DAT", "CALLERS.LOG", "SYSOP.ANS"}));
        std::string list;
        for (const char* phone : {"555-0100", "555-0199"}) {
            const std::string drop = hostDropFile(kDoorLayout, 52, "\r\n", "CALLER " + std::string(phone), phone);
            board.write(withoutPhone ? "DOOR32.SYS" : "DOOR.SYS", drop);
            auto run = runKestran(board.path());
            expectCleanRun(run);
            if (withoutPhone) {
                EXPECT_EQ(run.output, kHeader + noNumberIn("DOOR32.SYS") + kCredits);
                continue;
            }
            EXPECT_EQ(run.output, screenOf(Ending::NewNumber));
            list += recordOf("CALLER " + std::string(phone), phone);
        }
        if (withoutPhone) EXPECT_FALSE(board.exists("KESTRAN.DAT"));
        else EXPECT_EQ(board.read("KESTRAN.DAT"), list);
        EXPECT_FALSE(board.exists("JOKER.DAT") || board.exists("CALLERS.LOG") || board.exists("SYSOP.ANS"));
    }
}

// A file marked read-only fails its step and stays as it was.
TEST(WindowsFiles, AReadOnlyFileFailsItsPhaseAndStaysAsItWas) {
    struct Case {
        const char* name;
        std::string file;
        std::string list;
        std::string screen;
    } cases[] = {
        {"the phone list and a new number", "KESTRAN.DAT", "555-0199 A Calling From B\r\n",
         screenOf(Ending::CallerAndList)},
        {"the name list", "JOKER.DAT", kKnownList, screenOf(Ending::NameList)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox board;
        setUpBoard(board, "555-0100");
        board.write("KESTRAN.DAT", c.list);
        if (c.file != "KESTRAN.DAT") board.write(c.file, "OLD\r\n");
        const std::string before = board.read(c.file);
        ASSERT_TRUE(::SetFileAttributesA(board.at(c.file).c_str(), FILE_ATTRIBUTE_READONLY));
        auto run = runKestran(board.path());
        expectCleanRun(run);
        EXPECT_EQ(run.output, c.screen);
        EXPECT_EQ(board.read(c.file), before);
        ::SetFileAttributesA(board.at(c.file).c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// A symbolic link to a file that does not exist is never followed to
// create it: its step fails and nothing appears where it points.
TEST(WindowsFiles, ALinkToAMissingFileFailsItsPhaseAndCreatesNothing) {
    struct Case {
        const char* name;
        std::string screen;
    } cases[] = {
        {"KESTRAN.DAT", screenOf(Ending::CallerAndList)},
        {"JOKER.DAT", screenOf(Ending::NameList)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox board;
        setUpBoard(board, "555-0100");
        if (std::string(c.name) != "KESTRAN.DAT") board.write("KESTRAN.DAT", kKnownList);
        ASSERT_TRUE(::CreateDirectoryA(board.at("SHARED").c_str(), nullptr));
        const std::string target = board.at("SHARED") + "\\" + c.name;
        if (!::CreateSymbolicLinkA(board.at(c.name).c_str(), target.c_str(),
                                   SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
            GTEST_SKIP() << "this account may not create symbolic links (error " << ::GetLastError() << ")";
        // wine answers that it made the link but makes none; links.sh tries
        // its Unix links instead.
        if (::GetFileAttributesA(board.at(c.name).c_str()) == INVALID_FILE_ATTRIBUTES)
            GTEST_SKIP() << "this system reports a symbolic link made but makes none (wine)";
        const auto before = board.files();
        auto run = runKestran(board.path());
        expectCleanRun(run);
        EXPECT_EQ(run.output, c.screen);
        EXPECT_EQ(::GetFileAttributesA(target.c_str()), INVALID_FILE_ATTRIBUTES) << "created through the link";
        EXPECT_EQ(board.files(), before);
    }
}

// A node that never lets go of the list holds up another for the bound
// only: the wait, on a thread of its own here, ends then, and the run fails
// in its phase and writes nothing.
TEST(WindowsFiles, TheWaitForALockThatNeverFreesEndsAtTheBound) {
    Sandbox board;
    setUpBoard(board, "555-0100");
    board.write("KESTRAN.DAT", "");
    HeldLock lock(board.at("KESTRAN.DAT"));
    // The test copy of kestran, whose bound is KESTRAN_TEST_LOCK_WAIT_MS.
    const double bound = KESTRAN_TEST_LOCK_WAIT_MS / 1000.0;
    const auto start = std::chrono::steady_clock::now();
    auto run = runKestran(board.path(), {.program = KESTRAN_SHORT_WAIT_BINARY});
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    expectCleanRun(run);
    EXPECT_EQ(run.output, screenOf(Ending::CallerAndList));
    EXPECT_EQ(board.read("KESTRAN.DAT"), "");
    EXPECT_GE(waited, 0.95 * bound) << "the run waits out its bound for the lock";
    EXPECT_LT(waited, bound + 50.0);
}

// A variable of the test's environment, and so of the runs it starts, for
// as long as this lives.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        ::SetEnvironmentVariableA(name, value.c_str());
    }
    ~ScopedVariable() { ::SetEnvironmentVariableA(name_, nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
};

// A read that fails part-way through the scan, as a failing disk's or
// network share's does, fails the run and writes nothing: it is not the end
// of the list, which would take the caller's number, listed behind several
// buffers of other records, for a new one. The test copy of kestran.exe
// fails the reads as its environment asks.
TEST(WindowsFiles, AReadErrorInTheScanFailsTheRunAndWritesNothing) {
    std::string list;
    while (list.size() < 3 * TextFile::kReadBufferSize)
        list += "777-" + std::to_string(1000 + list.size() % 9000) + " OTHER CALLER Calling From X\r\n";
    list += kKnownList;
    const struct {
        const char* what;
        const char* skip;  // reads that go through first; none: no fault
        Ending ending;
    } cases[] = {
        {"no fault: the number is found behind the other records", nullptr, Ending::Duplicate},
        {"the scan's first read fails", "0", Ending::CallerAndList},
        {"a read part-way through the scan fails", "2", Ending::CallerAndList},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        Sandbox board;
        setUpBoard(board, "555-0100");
        board.write("KESTRAN.DAT", list);
        const auto before = board.files();
        std::unique_ptr<ScopedVariable> path, skip;
        if (test.skip) {
            path = std::make_unique<ScopedVariable>("KESTRAN_FAIL_READ_PATH", "KESTRAN.DAT");
            skip = std::make_unique<ScopedVariable>("KESTRAN_FAIL_READ_SKIP", test.skip);
        }
        auto run = runKestran(board.path(), {.program = KESTRAN_READ_FAULT_BINARY});
        expectCleanRun(run);
        EXPECT_EQ(run.output, screenOf(test.ending));
        if (test.skip) {
            // Compared whole, the list would fill the screen.
            EXPECT_TRUE(board.files() == before) << "the run wrote a file, or changed one";
        }
    }
}

}  // namespace
}  // namespace kestran
