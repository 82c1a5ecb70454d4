#include <gtest/gtest.h>

#include <optional>
#include <span>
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

// Appends each case's lines as one record to its file as it was before.
void expectEachAppend(std::span<const AppendCase> cases) {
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

TEST(TextFileAppend, StartsAtTheTailCtrlZAndNeverShortens) {
    const std::string farCtrlZ = "A\r\n\x1a" + std::string(200, 'p');
    const AppendCase cases[] = {
        {"a missing file is created", std::nullopt, {"X"}, "X\r\n"},
        {"an empty file", "", {"X"}, "X\r\n"},
        {"after the last line", "A\r\n", {"X", "Y"}, "A\r\nX\r\nY\r\n"},
        {"over a final Ctrl-Z", "A\r\n\x1a", {"X"}, "A\r\nX\r\n"},
        {"only the bytes the text covers change", "A\r\n\x1a" "BBBB", {"X"}, "A\r\nX\r\nBB"},
        {"the first of several Ctrl-Z", "A\r\n\x1a" "B\x1a", {"X"}, "A\r\nX\r\n"},
        {"a Ctrl-Z far from the end is not seen", farCtrlZ, {"X"}, farCtrlZ + "\r\nX\r\n"},
        {"a Ctrl-Z just inside the last 128 bytes", "\x1a" + std::string(127, 'q'), {"X"},
         "X\r\n" + std::string(125, 'q')},
        {"a Ctrl-Z just outside the last 128 bytes", "\x1a" + std::string(128, 'q'), {"X"},
         "\x1a" + std::string(128, 'q') + "\r\nX\r\n"},
        {"an empty line", "A\r\n", {""}, "A\r\n\r\n"},
        {"opening and closing writes nothing", "A\r\n\x1a" "B", {}, "A\r\n\x1a" "B"},
        {"a long line lands whole, in the one write of its record", "", {std::string(1500, 'L')},
         std::string(1500, 'L') + "\r\n"},
    };
    expectEachAppend(cases);
}

TEST(TextFileAppend, ARecordAlwaysStartsALineOfItsOwn) {
    const AppendCase cases[] = {
        {"a last line without its line end", "A", {"X"}, "A\r\nX\r\n"},
        {"a last line ended by a lone CR", "A\r", {"X"}, "A\rX\r\n"},
        {"a last line ended by a lone LF", "A\n", {"X"}, "A\nX\r\n"},
        {"a Ctrl-Z right after text", "A\x1a" "BBBB", {"X"}, "A\r\nX\r\n"},
        {"a Ctrl-Z at the start of the last 128 bytes, text before them", "B\x1a" + std::string(127, 'q'), {"X"},
         "B\r\nX\r\n" + std::string(123, 'q')},
        {"a Ctrl-Z at the very start", "\x1a" "BB", {"X"}, "X\r\n"},
        {"a record of several lines after an unended line", "A", {"X", "Y"}, "A\r\nX\r\nY\r\n"},
    };
    expectEachAppend(cases);
}

// A short record over a Ctrl-Z with text behind it leaves a fragment of
// that text as the last line, without a line end; the next record still
// starts a line of its own.
TEST(TextFileAppend, TheFragmentBehindAnOverwrittenCtrlZIsNotJoinedByTheNextRecord) {
    Sandbox sandbox;
    sandbox.write("f.txt", "A\r\n\x1a" "BBBB");
    for (const char* line : {"X", "Y"}) {
        TextFile file = TextFile::openForAppending(sandbox.at("f.txt"));
        file.writeLine(line);
        file.close();
    }
    EXPECT_EQ(sandbox.read("f.txt"), "A\r\nX\r\nBB\r\nY\r\n");
}

// Another writer that does not take the lock, as the host adding its own
// line to the callers log: its line stays, and the record goes after it,
// on a line of its own.
TEST(TextFileAppend, ALineAppendedByAnotherWriterMeanwhileStays) {
    const struct {
        const char* name;
        std::string before;
        std::string hostLine;
        std::string after;
    } cases[] = {
        {"a whole line", "A\r\n", "HOST\r\n", "A\r\nHOST\r\nX\r\n"},
        {"a line without its line end", "A\r\n", "HOST", "A\r\nHOST\r\nX\r\n"},
        {"after a last line without its line end", "A", "HOST\r\n", "AHOST\r\nX\r\n"},
        {"to an empty file", "", "HOST\r\n", "HOST\r\nX\r\n"},
    };
    Sandbox sandbox;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sandbox.write("f.txt", c.before);
        TextFile file = TextFile::openForAppending(sandbox.at("f.txt"));
        file.writeLine("X");
        sandbox.write("f.txt", c.before + c.hostLine);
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

// A record that is not closed was cut off by a failure between its lines:
// none of it reaches the file, which stays as it was.
TEST(TextFileAppend, ARecordNotClosedIsDroppedWhenTheFileIsDestroyed) {
    Sandbox sandbox;
    sandbox.write("f.txt", "A\r\n");
    {
        TextFile file = TextFile::openForAppending(sandbox.at("f.txt"));
        file.writeLine("first half");
    }
    EXPECT_EQ(sandbox.read("f.txt"), "A\r\n");
}

}  // namespace
}  // namespace kestran
