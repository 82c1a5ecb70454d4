#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "io/FileFailure.h"
#include "io/TextFile.h"
#include "tests/io/AppendCase.h"
#include "tests/support/Sandbox.h"

namespace kestran {
namespace {

using testing::AppendCase;
using testing::fileAsBefore;
using testing::Sandbox;

TEST(TextFileAppend, StartsAtTheTailCtrlZAndNeverShortens) {
    const std::string farCtrlZ = "A\r\n\x1a" + std::string(200, 'p');
    const AppendCase cases[] = {
        {"a missing file is created", std::nullopt, {"X"}, "X\r\n"},
        {"an empty file", "", {"X"}, "X\r\n"},
        {"after the last line", "A\r\n", {"X", "Y"}, "A\r\nX\r\nY\r\n"},
        {"over a final Ctrl-Z", "A\r\n\x1a", {"X"}, "A\r\nX\r\n"},
        {"only the bytes the text covers change", "A\r\n\x1a" "BBBB", {"X"}, "A\r\nX\r\nBB"},
        {"the first of several Ctrl-Z", "A\x1a" "B\x1a", {"X"}, "AX\r\n"},
        {"a Ctrl-Z far from the end is not seen", farCtrlZ, {"X"}, farCtrlZ + "X\r\n"},
        {"a Ctrl-Z just inside the last 128 bytes", "\x1a" + std::string(127, 'q'), {"X"},
         "X\r\n" + std::string(125, 'q')},
        {"a Ctrl-Z just outside the last 128 bytes", "\x1a" + std::string(128, 'q'), {"X"},
         "\x1a" + std::string(128, 'q') + "X\r\n"},
        {"an empty line", "A\r\n", {""}, "A\r\n\r\n"},
        {"opening and closing writes nothing", "A\r\n\x1a" "B", {}, "A\r\n\x1a" "B"},
        {"a line longer than the buffer", "", {std::string(1500, 'L')}, std::string(1500, 'L') + "\r\n"},
    };
    Sandbox sandbox;
    for (const AppendCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = fileAsBefore(sandbox, c);
        TextFile file = TextFile::openForAppending(path);
        for (const std::string& line : c.lines) file.writeLine(line);
        file.close();
        EXPECT_EQ(sandbox.read("f.txt"), c.after);
    }
}

TEST(TextFileAppend, OpenFailsWithoutADirectoryOrAName) {
    Sandbox sandbox;
    EXPECT_THROW(TextFile::openForAppending(sandbox.at("no/such/dir/f.txt")), FileFailure);
    EXPECT_THROW(TextFile::openForAppending(""), FileFailure);
    EXPECT_THROW(TextFile::openForAppending(sandbox.path()), FileFailure);
    EXPECT_FALSE(sandbox.exists("no"));
}

TEST(TextFileAppend, AFileLeftOpenIsWrittenWhenDestroyed) {
    Sandbox sandbox;
    {
        TextFile file = TextFile::openForAppending(sandbox.at("f.txt"));
        file.writeLine("pending");
    }
    EXPECT_EQ(sandbox.read("f.txt"), "pending\r\n");
}

}  // namespace
}  // namespace kestran
