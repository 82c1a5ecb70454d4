#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/FileFailure.h"
#include "io/TextFile.h"
#include "tests/support/Sandbox.h"

namespace kestran {
namespace {

using testing::Sandbox;

struct ReadCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
};

// Reads every line while atEnd is false, the way the program scans a file.
std::vector<std::string> readAll(const std::string& path) {
    TextFile file = TextFile::openForReading(path);
    std::vector<std::string> lines;
    while (!file.atEnd()) lines.push_back(file.readLine());
    EXPECT_THROW(file.readLine(), FileFailure) << "a read past the end must fail";
    file.close();
    return lines;
}

TEST(TextFileRead, FollowsTheDosByteRules) {
    const std::string nul(1, '\0');
    const ReadCase cases[] = {
        {"CR LF pairs end lines", "A\r\nB\r\n", {"A", "B"}},
        {"an empty line in the middle", "A\r\n\r\nB", {"A", "", "B"}},
        {"a lone CR ends a line", "A\rB", {"A", "B"}},
        {"LF-only ends end lines", "A\nB\n", {"A", "B"}},
        {"LF CR is two line ends", "A\n\rB\r\n", {"A", "", "B"}},
        {"a NUL between LF and CR", "A\n" + nul + "\rB\r\n", {"A", "", "B"}},
        {"mixed ends in one file", "A\r\nB\nC\rD\r\n\nE", {"A", "B", "C", "D", "", "E"}},
        {"NUL bytes are dropped", "A" + nul + "B\r\n", {"AB"}},
        {"trailing NULs make one more empty line", "A\r\n" + nul + nul, {"A", ""}},
        {"Ctrl-Z ends the data", "A\r\n\x1a" "B\r\n", {"A"}},
        {"Ctrl-Z inside a line ends it", "AB\x1a" "C", {"AB"}},
        {"an empty file has no lines", "", {}},
        {"a last line without CR LF is returned whole", "A\r\nB", {"A", "B"}},
        {"a CR LF split by a NUL is two line ends", "A\r" + nul + "\nB\r\n", {"A", "", "B"}},
        {"LF after a CR LF ends an empty line", "A\r\n\nB\r\n", {"A", "", "B"}},
        {"a LF at the start of a line then CR", "A\r\n\n\rB\r\n", {"A", "", "", "B"}},
        {"CR CR gives an empty line", "A\r\rB", {"A", "", "B"}},
        {"a file ending in a lone CR", "A\r", {"A"}},
        {"a file ending in a lone LF", "A\n", {"A"}},
    };
    Sandbox sandbox;
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        sandbox.write("f.txt", c.bytes);
        EXPECT_EQ(readAll(sandbox.at("f.txt")), c.lines);
    }
}

TEST(TextFileRead, AtEndLooksAheadWithoutConsuming) {
    Sandbox sandbox;
    sandbox.write("f.txt", std::string("A\r\n\0\0", 5));
    TextFile file = TextFile::openForReading(sandbox.at("f.txt"));
    EXPECT_FALSE(file.atEnd());
    EXPECT_FALSE(file.atEnd());
    EXPECT_EQ(file.readLine(), "A");
    EXPECT_FALSE(file.atEnd()) << "remaining NULs still count as data";
    EXPECT_EQ(file.readLine(), "");
    EXPECT_TRUE(file.atEnd());
    EXPECT_THROW(file.readLine(), FileFailure);
}

// Lines of 'a' up to the last one, which ends with its first line-end byte
// as the last byte of the first read from the file.
std::vector<std::string> linesUpToTheFirstRefill(std::string& bytes) {
    std::vector<std::string> lines;
    const std::size_t lastByte = TextFile::kReadBufferSize - 1;
    // Lines of the longest length first, then short ones, so that the last
    // line is neither too long nor empty.
    while (lastByte - bytes.size() > 2 * TextFile::kMaxLineLength) {
        lines.emplace_back(TextFile::kMaxLineLength, 'a');
        bytes += lines.back() + "\r\n";
    }
    while (lastByte - bytes.size() > 102) {
        lines.emplace_back(100, 'a');
        bytes += lines.back() + "\r\n";
    }
    lines.emplace_back(lastByte - bytes.size(), 'b');
    bytes += lines.back();
    return lines;
}

TEST(TextFileRead, LinesAcrossTheReadBufferStayWhole) {
    // The line end of the last line before the refill is split by it: a
    // CR LF pair must still be one end, a lone CR or LF just one.
    struct SplitCase {
        const char* name;
        std::string end;
        std::vector<std::string> after;
    };
    const SplitCase cases[] = {
        {"CR LF", "\r\ntail", {"tail"}},
        {"CR then a line", "\rtail", {"tail"}},
        {"CR then LF-only", "\r\n\ntail", {"", "tail"}},
        {"LF then CR", "\n\rtail", {"", "tail"}},
    };
    Sandbox sandbox;
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes;
        std::vector<std::string> lines = linesUpToTheFirstRefill(bytes);
        ASSERT_EQ(bytes.size(), TextFile::kReadBufferSize - 1);
        bytes += c.end;
        lines.insert(lines.end(), c.after.begin(), c.after.end());
        sandbox.write("f.txt", bytes);
        EXPECT_EQ(readAll(sandbox.at("f.txt")), lines);
    }
}

// Reads every line as the scan does: a whole run of lines where nextRun
// gives one, split here (CR LF, a lone CR and a lone LF each end a line), and
// a line alone with readLine where it gives none.
std::vector<std::string> readInRuns(const std::string& path) {
    TextFile file = TextFile::openForReading(path);
    std::vector<std::string> lines;
    while (!file.atEnd()) {
        const std::string_view run = file.nextRun();
        if (run.empty()) {
            lines.push_back(file.readLine());
            continue;
        }
        std::size_t start = 0;
        for (std::size_t at = 0; at < run.size(); ++at) {
            if (run[at] != '\r' && run[at] != '\n') continue;
            lines.emplace_back(run.substr(start, at - start));
            if (run[at] == '\r' && at + 1 < run.size() && run[at + 1] == '\n') ++at;
            start = at + 1;
        }
        EXPECT_EQ(start, run.size()) << "a run holds whole lines only";
        file.consumeRun(run.size());
    }
    file.close();
    return lines;
}

// A run of lines whose last line end would be a CR that is the buffer's
// last byte: whether a LF follows it is not known there, so the run stops
// before that line, which is read alone. The sanitizer builds give the
// buffer no slack behind it, so a look past it there fails the test too.
TEST(TextFileRead, ARunOfLinesStopsBeforeACrThatEndsTheBuffer) {
    Sandbox sandbox;
    // A small file is read into a buffer of its own size.
    const ReadCase small[] = {
        {"CR LF, then a CR as the last byte", "A\r\nB\r", {"A", "B"}},
        {"lone CRs", "A\rB\r", {"A", "B"}},
        {"LF, then a CR", "A\nB\r", {"A", "B"}},
        {"one CR", "\r", {""}},
    };
    for (const ReadCase& c : small) {
        SCOPED_TRACE(c.name);
        sandbox.write("f.txt", c.bytes);
        EXPECT_EQ(readInRuns(sandbox.at("f.txt")), c.lines);
        EXPECT_EQ(readAll(sandbox.at("f.txt")), c.lines);
    }
    // A big one: the CR is the last byte of the first read, what follows
    // it the first of the next.
    const ReadCase big[] = {
        {"CR LF across the refill", "\r\ntail\r\n", {"tail"}},
        {"a lone CR, then a line", "\rtail\r\n", {"tail"}},
        {"CR LF across the refill, then a lone LF", "\r\n\ntail\r\n", {"", "tail"}},
    };
    for (const ReadCase& c : big) {
        SCOPED_TRACE(c.name);
        std::string bytes;
        std::vector<std::string> lines = linesUpToTheFirstRefill(bytes);
        bytes += c.bytes;
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        sandbox.write("f.txt", bytes);
        EXPECT_EQ(readInRuns(sandbox.at("f.txt")), lines);
    }
}

TEST(TextFileRead, NulRunsAcrossTheReadBufferAreDroppedWhole) {
    // A run of NULs that a refill splits, inside a line or after a CR, is
    // dropped as if it lay whole in one read.
    struct NulCase {
        const char* name;
        std::string tail;   // after the last line before the refill
        std::size_t split;  // how much of the tail the first read takes
        std::string joined;  // what that line ends with
        std::vector<std::string> rest;
    };
    const std::string nuls(7, '\0');
    const NulCase cases[] = {
        {"inside a line", nuls + "yz\r\nnext", 3, "yz", {"next"}},
        {"up to the refill, then a LF", nuls + "\nnext", 7, "", {"next"}},
        {"from the refill on, then a CR LF", nuls + "\r\nnext", 0, "", {"next"}},
        {"between a CR and a LF", "\r" + nuls + "\nnext", 4, "", {"", "next"}},
    };
    Sandbox sandbox;
    for (const NulCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes;
        std::vector<std::string> lines = linesUpToTheFirstRefill(bytes);
        // The last line then ends where the tail's first split bytes fill
        // the first read.
        bytes.resize(TextFile::kReadBufferSize - c.split, 'b');
        lines.back().resize(lines.back().size() + 1 - c.split, 'b');
        ASSERT_EQ(bytes.size() + c.split, TextFile::kReadBufferSize);
        sandbox.write("f.txt", bytes + c.tail);
        lines.back() += c.joined;
        lines.insert(lines.end(), c.rest.begin(), c.rest.end());
        EXPECT_EQ(readAll(sandbox.at("f.txt")), lines);
    }
}

TEST(TextFileRead, AFileThatGrowsWhileOpenIsReadToItsNewEnd) {
    // The buffer is sized from the file as it was opened; what is added
    // meanwhile is still read, line ends split by the growth included.
    struct GrowthCase {
        const char* name;
        std::string atOpen, added;
        std::vector<std::string> lines;
    };
    const GrowthCase cases[] = {
        {"empty at first", "", "A\r\nBC\nD", {"A", "BC", "D"}},
        {"a CR LF split by the growth", "A\r", "\nB\r\n", {"A", "B"}},
        {"a line continued", "AB", "CD\r\nE", {"ABCD", "E"}},
    };
    Sandbox sandbox;
    for (const GrowthCase& c : cases) {
        SCOPED_TRACE(c.name);
        sandbox.write("f.txt", c.atOpen);
        TextFile file = TextFile::openForReading(sandbox.at("f.txt"));
        sandbox.write("f.txt", c.atOpen + c.added);
        std::vector<std::string> lines;
        while (!file.atEnd()) lines.push_back(file.readLine());
        EXPECT_EQ(lines, c.lines);
    }
}

TEST(TextFileRead, ALineOverTheLimitFails) {
    Sandbox sandbox;
    const std::string nul(1, '\0');
    // NULs are dropped, so they do not count toward the length.
    sandbox.write("nuls.txt", std::string(TextFile::kMaxLineLength, 'x') + nul + nul + "\r\n");
    EXPECT_EQ(readAll(sandbox.at("nuls.txt")), std::vector<std::string>{std::string(TextFile::kMaxLineLength, 'x')});

    for (std::size_t length : {TextFile::kMaxLineLength + 1, std::size_t{100000}}) {
        SCOPED_TRACE(length);
        sandbox.write("long.txt", std::string(length, 'x') + "\r\n");
        TextFile file = TextFile::openForReading(sandbox.at("long.txt"));
        // The set-up check tells this failure from a read that fails.
        try {
            file.readLine();
            ADD_FAILURE() << "a line over the limit must fail";
        } catch (const FileFailure& failure) {
            EXPECT_EQ(failure.reason, FileFailure::Reason::TooLong);
        }
    }
}

TEST(TextFileRead, OpenFailsForMissingEmptyAndDirectoryNames) {
    Sandbox sandbox;
    EXPECT_THROW(TextFile::openForReading(sandbox.at("missing.txt")), FileFailure);
    EXPECT_THROW(TextFile::openForReading(""), FileFailure);
    // A directory is no regular file: its open fails, before any read.
    EXPECT_THROW(TextFile::openForReading(sandbox.path()), FileFailure);
}

}  // namespace
}  // namespace kestran
