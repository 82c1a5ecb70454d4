/*
 * Pins how the configured drop file path decides the format that is read and the name that is
 * shown. Both lookups judge the last part of the path alone, ignore letter case and fall back to
 * TRIBBS.SYS for a name they do not know. One test bounds the DORINFO pattern from both sides, the
 * other trims name ends, where the answer depends on kOnWindows.
 */
#include <gtest/gtest.h>

#include <string>

#include "check/DropFile.h"
#include "tests/support/Sandbox.h"

namespace kestran {
namespace {

using testing::kOnWindows;

TEST(DropFileFormat, EveryDorinfoNodeNameHasNoPhoneAndLookAlikesAreTribbsSys) {
    for (int node = 1; node <= 255; ++node) {
        const std::string name = "DORINFO" + std::to_string(node) + ".DEF";
        SCOPED_TRACE(name);
        EXPECT_EQ(dropFileFormat(name), DropFileFormat::WithoutPhone);
        EXPECT_EQ(dropFileName("c:\\bbs\\" + name), name);
    }
    // One to three ASCII letters or digits may follow DORINFO, so A, z9x and 0 pass as well as the
    // node numbers.
    for (const char* name : {"dorinfo10.def", "DorInfo255.Def", "DORINFOA.DEF", "dorinfoz9x.def", "DORINFO0.DEF",
                             "C:\\BBS\\NODE12\\DORINFO12.DEF", "/bbs/node3/dorinfo3.DEF"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(dropFileFormat(name), DropFileFormat::WithoutPhone);
    }
    // DORINFO1000 has one character too many, and the bytes C3 A9 fit the length but are no ASCII
    // letters. A closing backslash leaves the last part empty.
    for (const char* name : {"DORINFO.DEF", "DORINFO1000.DEF", "DORINFO1-.DEF", "DORINFO_.DEF", "DORINFO 1.DEF",
                             "DORINFO1.DEF.BAK", "DORINFO1.DE", "DORINFO1DEF", "XDORINFO1.DEF", "DORINF1.DEF",
                             "DORINFO10.DEF\\", "DORINFO1.DEF\\TRIBBS.SYS", "DORINFO\xc3\xa9.DEF"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(dropFileFormat(name), DropFileFormat::TribbsSys);
        EXPECT_EQ(dropFileName(name), "TRIBBS.SYS");
    }
}

// Windows opens DOOR.SYS for "DOOR.SYS. ", so that is the file read and
// the format it has; elsewhere such a name is a file of its own.
TEST(DropFileFormat, TrailingSpacesAndDotsCountWhereTheHostDropsThem) {
    struct Case {
        const char* configured;
        DropFileFormat onWindows;
        const char* shownOnWindows;
    } cases[] = {
        {"DOOR.SYS ", DropFileFormat::DoorSys, "DOOR.SYS"},
        {"DOOR.SYS.", DropFileFormat::DoorSys, "DOOR.SYS"},
        {"C:\\BBS\\door.sys. . ..  ", DropFileFormat::DoorSys, "DOOR.SYS"},
        {"DOOR32.SYS ", DropFileFormat::WithoutPhone, "DOOR32.SYS"},
        {"door32.sys.", DropFileFormat::WithoutPhone, "DOOR32.SYS"},
        {"DORINFO10.DEF...", DropFileFormat::WithoutPhone, "DORINFO10.DEF"},
        {"chain.txt  ", DropFileFormat::WithoutPhone, "CHAIN.TXT"},
        {"TRIBBS.SYS.", DropFileFormat::TribbsSys, "TRIBBS.SYS"},
        {"\\\\?\\C:\\BBS\\DOOR.SYS.", DropFileFormat::TribbsSys, "TRIBBS.SYS"},
        {" DOOR.SYS", DropFileFormat::TribbsSys, "TRIBBS.SYS"},
        {"DOOR.SYS .BAK", DropFileFormat::TribbsSys, "TRIBBS.SYS"},
        {"DOOR.SYS\\. ", DropFileFormat::TribbsSys, "TRIBBS.SYS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.configured + "\"");
        EXPECT_EQ(dropFileFormat(c.configured), kOnWindows ? c.onWindows : DropFileFormat::TribbsSys);
        EXPECT_EQ(dropFileName(c.configured), kOnWindows ? c.shownOnWindows : "TRIBBS.SYS");
    }
}

}  // namespace
}  // namespace kestran
