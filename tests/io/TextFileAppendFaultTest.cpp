#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>

#include <optional>
#include <string>
#include <vector>

#include "io/FileFailure.h"
#include "io/TextFile.h"
#include "tests/io/AppendCase.h"
#include "tests/support/Sandbox.h"

// Appends that a full disk stops, made with a file size limit.

namespace kestran {
namespace {

using testing::AppendCase;
using testing::fileAsBefore;
using testing::Sandbox;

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

// Nothing reaches the file before close, so a write that fails shows
// there, however long the record, and takes out what it wrote.
TEST(TextFileAppend, ARecordGoesOutWholeAtClose) {
    Sandbox sandbox;
    sandbox.write("LIST.DAT", "");
    TextFile file = TextFile::openForAppending(sandbox.at("LIST.DAT"));
    file.writeLine(std::string(5000, 'x'));
    file.writeLine("y");
    EXPECT_EQ(sandbox.read("LIST.DAT"), "");
    const FileSizeLimit limit(100);
    try {
        file.close();
        ADD_FAILURE() << "a full disk must fail the record";
    } catch (const FileFailure& failure) {
        EXPECT_EQ(failure.reason, FileFailure::Reason::Io);
        EXPECT_EQ(failure.error, EFBIG);
    }
    EXPECT_EQ(sandbox.read("LIST.DAT"), "");
}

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

// The host's line came after the open and before the failing write: the
// record's own bytes are taken out, the host's line stays.
TEST(TextFileAppend, ARecordCutShortKeepsALineAnotherWriterAppendedMeanwhile) {
    Sandbox sandbox;
    sandbox.write("f.txt", "A\r\n");
    TextFile file = TextFile::openForAppending(sandbox.at("f.txt"));
    file.writeLine(std::string(300, 'x'));
    sandbox.write("f.txt", "A\r\nHOST\r\n");
    {
        FileSizeLimit limit(20);
        EXPECT_THROW(file.close(), FileFailure);
    }
    EXPECT_EQ(sandbox.read("f.txt"), "A\r\nHOST\r\n");
}

}  // namespace
}  // namespace kestran
