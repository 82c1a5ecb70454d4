#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "io/Console.h"
#include "tests/support/Board.h"
#include "tests/support/Sandbox.h"

namespace kestran {
namespace {

using testing::Sandbox;

// Runs a console in a child with no controlling terminal and standard
// output in a file (or closed), and returns what reached the file.
std::string consoleOutput(const std::string& outputPath, bool closeOutput) {
    pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        int out = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, STDOUT_FILENO);
        // The file has already been created by then, so the parent can still open it and finds it
        // empty.
        if (closeOutput) ::close(STDOUT_FILENO);
        {
            // The inner block ends the console's life before _exit, which would not run its
            // destructor.
            Console console;
            console.clear();
            console.setColour(11, 0);
            console.writeLine("FIRST");
            console.writeLine("");
            console.setColour(4, 0);
            // Longer than an 80-column row, so a line break put in at the screen's width would
            // show in the file.
            console.writeLine(std::string(100, 'w'));
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a console must never fail";
    std::ifstream in(outputPath, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(ConsoleRedirected, WritesPlainLinesWithCrLfAndNoEscapes) {
    Sandbox sandbox;
    EXPECT_EQ(consoleOutput(sandbox.at("out"), false), "FIRST\r\n\r\n" + std::string(100, 'w') + "\r\n");
}

// A closed standard output is ignored: the console's child exits normally
// (consoleOutput checks its status). A whole run with it closed is the
// case that can go wrong: the first file a run opens gets the descriptor
// of standard output, and a screen line written while that file is open
// would land in it. The run writes exactly its records, and nothing else.
TEST(ConsoleRedirected, AClosedOutputIsIgnored) {
    Sandbox sandbox;
    EXPECT_EQ(consoleOutput(sandbox.at("out"), true), "");

    const std::vector<std::string> closedOutput = {"sh", "-c", "exec \"$0\" >&-"};
    Sandbox fresh;
    testing::setUpBoard(fresh, "555-0100");
    fresh.write("KESTRAN.DAT", "555-0199 A Calling From B\r\n");
    testing::RunResult run = testing::runKestran(fresh.path(), {.wrapper = closedOutput});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(fresh.read("KESTRAN.DAT"), "555-0199 A Calling From B\r\n555-0100 JOHN SMITH Calling From ANYTOWN\r\n");

    Sandbox known;
    testing::setUpBoard(known, "555-0100");
    const std::string list = testing::kListedBefore + std::string("\r\n");
    known.write("KESTRAN.DAT", list);
    run = testing::runKestran(known.path(), {.wrapper = closedOutput});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(known.read("KESTRAN.DAT"), list);
    EXPECT_EQ(known.read("JOKER.DAT"), "JOHN SMITH\r\n");
    EXPECT_EQ(testing::masked(known.read("CALLERS.LOG")), testing::maskedReport("JOHN SMITH", "555-0100"));
    EXPECT_EQ(testing::masked(known.read("SYSOP.ANS")), testing::maskedNotice("JOHN SMITH", "555-0100"));
}

}  // namespace
}  // namespace kestran
