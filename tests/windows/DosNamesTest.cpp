#include <gtest/gtest.h>

#include "io/HostPath.h"

namespace kestran {
namespace {

// Windows takes drive letters, backslashes, network shares and any letter
// case itself, so the names go to it as the configuration has them.
TEST(WindowsHostPath, NamesAreUsedAsTheyStand) {
    for (const char* name : {"C:\\BBS\\NODE1\\TRIBBS.SYS", "c:tribbs.sys", "sub\\FILE", "\\\\host\\share\\KESTRAN.DAT"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(hostPath(name), name);
    }
}

}  // namespace
}  // namespace kestran
