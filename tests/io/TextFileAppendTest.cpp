#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

#include <optional>
#include <string>
#include <vector>

#include "io/FileFailure.h"
#include "io/TextFile.h"
#include "tests/support/Sandbox.h"

namespace kestran {
namespace {

using testing::Sandbox;

struct AppendCase {
    const char* name;
    std::optional<std::string> before;  // nothing: the file is missing
    std::vector<std::string> lines;
    std::string after;
};

// The case's file as it is before the append: its bytes, or missing.
std::string fileAsBefore(const Sandbox& sandbox, const AppendCase& c) {
    std::string path = sandbox.at("f.txt");
    std::remove(path.c_str());
    if (c.before) sandbox.write("f.txt", *c.before);
    return path;
}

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

TEST(TextFileAppend, ARecordGoesOutWholeAtClose) {
    // Nothing reaches the file before close, so a full disk shows there,
    // however long the record.
    TextFile file = TextFile::openForAppending("/dev/full");
    file.writeLine(std::string(5000, 'x'));
    file.writeLine("y");
    EXPECT_THROW(file.close(), FileFailure);
}

// A file size limit makes a write stop part-way, as a disk that fills up.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ignoredBefore_ = ::signal(SIGXFSZ, SIG_IGN);
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, ignoredBefore_);
    }

private:
    rlimit saved_ {};
    void (*ignoredBefore_)(int) = nullptr;
};

TEST(TextFileAppend, ARecordCutShortIsTakenOutAndTheFilePutBack) {
    const AppendCase cases[] = {
        {"behind the last line", "A\r\n", {std::string(300, 'x')}, "A\r\n"},
        {"over a Ctrl-Z and what follows it", "A\r\n\x1a" "BBBB", {std::string(300, 'x')}, "A\r\n\x1a" "BBBB"},
        {"a file the append created stays, empty", std::nullopt, {std::string(300, 'x')}, ""},
        {"a record of many lines", "A\r\n", {"1", "2", std::string(300, 'x'), "4"}, "A\r\n"},
    };
    Sandbox sandbox;
    for (const AppendCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = fileAsBefore(sandbox, c);
        {
            FileSizeLimit limit(100);
            TextFile file = TextFile::openForAppending(path);
            for (const std::string& line : c.lines) file.writeLine(line);
            EXPECT_THROW(file.close(), FileFailure);
        }
        EXPECT_EQ(sandbox.read("f.txt"), c.after);
    }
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
