#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "io/Console.h"
#include "io/System.h"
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

TEST(WindowsConsole, NoStandardOutputIsIgnored) {
    HANDLE saved = ::GetStdHandle(STD_OUTPUT_HANDLE);
    ::SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
    EXPECT_EQ(sys::standardOutput(), sys::kNoFile);
    {
        Console console;
        console.clear();
        console.writeLine("LOST");
    }
    ::SetStdHandle(STD_OUTPUT_HANDLE, saved);
}

}  // namespace
}  // namespace kestran
