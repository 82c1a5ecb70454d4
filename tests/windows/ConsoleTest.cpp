#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

#include "io/Console.h"
#include "io/System.h"
#include "tests/support/Board.h"
#include "tests/support/Sandbox.h"

namespace kestran {
namespace {

using testing::Sandbox;

HANDLE openForWriting(const std::string& path) {
    return ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The C run-time's _isatty says yes for the NUL device; a console is told
// by its console mode, which neither NUL, nor a file, nor a pipe has.
TEST(WindowsConsole, OnlyAConsoleIsATerminal) {
    Sandbox sandbox;
    HANDLE nul = openForWriting("NUL");
    HANDLE file = openForWriting(sandbox.at("out"));
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    ASSERT_TRUE(::CreatePipe(&readEnd, &writeEnd, nullptr, 0));
    for (HANDLE handle : {nul, file, writeEnd}) {
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        EXPECT_FALSE(sys::isTerminal(reinterpret_cast<sys::FileHandle>(handle)));
        ::CloseHandle(handle);
    }
    ::CloseHandle(readEnd);
    EXPECT_FALSE(sys::isTerminal(sys::kNoFile));
}

// Redirected standard output gets the lines as plain text with CR LF: no
// escape sequence, no translation of the line ends.
TEST(WindowsConsole, RedirectedOutputGetsPlainLinesWithCrLf) {
    Sandbox sandbox;
    HANDLE saved = ::GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE file = openForWriting(sandbox.at("out"));
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ::SetStdHandle(STD_OUTPUT_HANDLE, file);
    {
        Console console;
        console.clear();
        console.setColour(11, 0);
        console.writeLine("FIRST");
        console.writeLine("");
        console.setColour(4, 0);
        console.writeLine(std::string(100, 'w'));
    }
    ::SetStdHandle(STD_OUTPUT_HANDLE, saved);
    ::CloseHandle(file);
    EXPECT_EQ(sandbox.read("out"), "FIRST\r\n\r\n" + std::string(100, 'w') + "\r\n");
}

// Starts kestran.exe in the directory as a host may start a door: with no
// standard output at all and no console, standard error to errorPath.
// Returns its exit status.
DWORD runWithoutStandardOutput(const std::string& directory, const std::string& errorPath) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE err = ::CreateFileA(errorPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    const std::string program = std::filesystem::absolute(KESTRAN_BINARY).string();
    std::string commandLine = "\"" + program + "\"";
    const BOOL started = ::CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS,
                                          nullptr, directory.c_str(), &startup, &process);
    ::CloseHandle(err);
    if (!started) return ~DWORD{0};
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = ~DWORD{0};
    ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return status;
}

// No standard output is no file: the lines go nowhere, and the run still
// does all its work, its records exactly, nothing on standard error.
TEST(WindowsConsole, NoStandardOutputIsIgnored) {
    HANDLE saved = ::GetStdHandle(STD_OUTPUT_HANDLE);
    ::SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
    EXPECT_EQ(sys::standardOutput(), sys::kNoFile);
    ::SetStdHandle(STD_OUTPUT_HANDLE, saved);

    Sandbox errors;
    Sandbox fresh;
    testing::setUpBoard(fresh, "555-0100");
    fresh.write("KESTRAN.DAT", "555-0199 A Calling From B\r\n");
    EXPECT_EQ(runWithoutStandardOutput(fresh.path(), errors.at("fresh")), 0u);
    EXPECT_EQ(errors.read("fresh"), "");
    EXPECT_EQ(fresh.read("KESTRAN.DAT"), "555-0199 A Calling From B\r\n555-0100 JOHN SMITH Calling From ANYTOWN\r\n");

    Sandbox known;
    testing::setUpBoard(known, "555-0100");
    const std::string list = testing::kListedBefore + std::string("\r\n");
    known.write("KESTRAN.DAT", list);
    EXPECT_EQ(runWithoutStandardOutput(known.path(), errors.at("known")), 0u);
    EXPECT_EQ(errors.read("known"), "");
    EXPECT_EQ(known.read("KESTRAN.DAT"), list);
    EXPECT_EQ(known.read("JOKER.DAT"), "JOHN SMITH\r\n");
    EXPECT_EQ(testing::masked(known.read("CALLERS.LOG")), testing::maskedReport("JOHN SMITH", "555-0100"));
    EXPECT_EQ(testing::masked(known.read("SYSOP.ANS")), testing::maskedNotice("JOHN SMITH", "555-0100"));
}

}  // namespace
}  // namespace kestran
