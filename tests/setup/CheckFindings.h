#pragma once
// The set-up check run on a node that is set up well and then changed, and
// its findings looked up by kind and text.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Board.h"
#include "tests/support/Sandbox.h"

namespace kestran::testing {

inline constexpr const char* kOtherRecord = "555-0199 A Calling From B\r\n";

// A node that is set up well: its configuration, a drop file for a caller
// with a number, and a list of one record.
inline void setUpGoodNode(const Sandbox& board) {
    setUpBoard(board, "555-0100");
    board.write("KESTRAN.DAT", kOtherRecord);
}

// The lines of the check's output, each without its line end.
inline std::vector<std::string> linesOf(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// True when a line of that kind ("ok", "note", "PROBLEM") holds the text.
inline bool hasFinding(const std::string& output, const std::string& kind, const std::string& text) {
    for (const std::string& line : linesOf(output))
        if (line.rfind(kind + " ", 0) == 0 && line.find(text) != std::string::npos) return true;
    return false;
}

inline int problemCount(const std::string& output) {
    int count = 0;
    for (const std::string& line : linesOf(output)) count += line.rfind("PROBLEM ", 0) == 0;
    return count;
}

inline void makeReadOnly(const Sandbox& board, const std::string& name) {
    std::filesystem::permissions(board.at(name),
                                 std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
}

struct SetUpCase {
    const char* name;
    void (*change)(const Sandbox&);  // applied to a good node
    const char* finding;             // held by the line of the finding
    bool linuxOnly = false;          // symbolic links
    const char* kind = nullptr;      // of the finding's line, where not the table's own
};

// The check of a good node changed as given, which must leave every file
// as it was (nothing written, created or cut) and write no error.
inline RunResult checkChangedNode(const std::function<void(const Sandbox&)>& change) {
    Sandbox board;
    setUpGoodNode(board);
    change(board);
    const auto before = board.files();
    RunResult check = runKestranWith(board.path(), {"--check"});
    EXPECT_EQ(board.files(), before);
    EXPECT_EQ(check.errors, "");
    // Windows cannot remove a read-only file with the sandbox.
    for (const auto& [name, bytes] : before)
        std::filesystem::permissions(board.at(name), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);
    return check;
}

// Checks a good node changed as the case says: the finding on a line of
// that kind, the exit status, and every file as it was before.
inline void expectCheck(const SetUpCase& setUp, const std::string& kind, int exitStatus) {
    SCOPED_TRACE(setUp.name);
    if (setUp.linuxOnly && kOnWindows) return;
    const RunResult check = checkChangedNode(setUp.change);
    EXPECT_EQ(check.exitStatus, exitStatus) << check.output;
    EXPECT_TRUE(hasFinding(check.output, setUp.kind ? setUp.kind : kind, setUp.finding)) << check.output;
    // The finding is the only problem: a broken set-up has one, one that
    // works none.
    EXPECT_EQ(problemCount(check.output), exitStatus == 0 ? 0 : 1) << check.output;
}

// A DOOR.SYS as hosts write it: the port, the speed and flags, then the
// caller on lines 10 to 12, and the rest up to lineCount lines.
inline std::string doorSys(int lineCount, const std::string& port = "COM1:") {
    std::vector<std::string> lines = {port, "38400", "8", "1",          "38400",   "Y",
                                      "Y",  "Y",     "Y", "JOHN SMITH", "ANYTOWN", "555-0100"};
    while (static_cast<int>(lines.size()) < lineCount) lines.push_back(lines.size() % 2 ? "0" : "Y");
    lines.resize(static_cast<std::size_t>(lineCount));
    return dosLines(lines);
}

}  // namespace kestran::testing
