/*
 * Checks what a Console writes when its standard output is a file or is closed. Each case forks a
 * child that drives the console, and the parent waits for it before reading the file back.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "io/Console.h"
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

TEST(ConsoleRedirected, AClosedOutputIsIgnored) {
    Sandbox sandbox;
    EXPECT_EQ(consoleOutput(sandbox.at("out"), true), "");
}

}  // namespace
}  // namespace kestran
