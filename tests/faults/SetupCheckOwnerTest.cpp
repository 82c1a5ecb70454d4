#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "tests/faults/Launch.h"
#include "tests/support/Board.h"

namespace kestran::faults {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// A user and a group that the system's databases do not know, as on a
// share mounted from another machine or in a container.
constexpr uid_t kUnlistedUser = 54321;
constexpr gid_t kUnlistedGroup = 54322;

// A node whose owner has no entry in the user list: root's check tests for
// him with the directory's group, the only group known for him, so files
// that only that group may write are his to use, with no false problem.
TEST(SetupCheckOwner, AnOwnerWithoutAUserEntryIsCheckedWithTheDirectorysGroup) {
    if (skipUnlessRoot()) GTEST_SKIP() << "needs root, to give a node to another user";
    ASSERT_EQ(::getpwuid(kUnlistedUser), nullptr) << "the user must have no entry";
    Sandbox board;
    setUpBoard(board, "555-0100");
    board.write("KESTRAN.DAT", "555-0199 A Calling From B\r\n");
    board.write("JOKER.DAT", "");
    // The files are root's, the group's to read and write, nobody else's.
    for (const auto& entry : fs::directory_iterator(board.path())) {
        ASSERT_EQ(::chown(entry.path().c_str(), 0, kUnlistedGroup), 0);
        ASSERT_EQ(::chmod(entry.path().c_str(), 0660), 0);
    }
    ASSERT_EQ(::chown(board.path().c_str(), kUnlistedUser, kUnlistedGroup), 0);
    const auto before = board.files();

    const RunResult check = runIn(board, {.arguments = {"--check"}});
    const std::string owner = "user " + std::to_string(kUnlistedUser);
    EXPECT_NE(check.output.find("access is tested for " + owner), std::string::npos) << check.output;
    EXPECT_NE(check.output.find("ok      KESTRAN.DAT: writable by " + owner), std::string::npos) << check.output;
    EXPECT_NE(check.output.find("ok      name list JOKER.DAT: a regular file, writable"), std::string::npos)
        << check.output;
    EXPECT_EQ(check.output.find("PROBLEM"), std::string::npos) << check.output;
    EXPECT_EQ(check.exitStatus, 0);
    EXPECT_EQ(board.files(), before);
}

}  // namespace
}  // namespace kestran::faults
