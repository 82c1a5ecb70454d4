/*
 * Checks how a DOS file name becomes a path on the host, and how the file name part is cut from
 * it. The hostPath cases that expect a result write real files where matching matters, since the
 * answer depends on the case of the names in the directories; they apply to Linux only. The cases
 * for the name part work on the text alone and run on Windows as well.
 */
#include <gtest/gtest.h>

#include <string>

#include "io/FileFailure.h"
#include "io/HostPath.h"
#include "tests/support/Sandbox.h"

namespace kestran {
namespace {

using testing::kOnWindows;
using testing::Sandbox;

// A name can need several steps at once: "C:" + root + "\\bbs\\nodes\\kestran.dat" loses its
// drive, gets slashes, and then has bbs, nodes and kestran.dat each matched to BBS, Nodes and
// KESTRAN.DAT. Matching stops at the first missing directory: /bbs/gone/tribbs.sys becomes
// /BBS/gone/tribbs.sys.
TEST(HostPath, MapsDosNamesOntoTheHost) {
    KESTRAN_LINUX_ONLY("Windows takes DOS names itself");
    Sandbox sandbox;
    sandbox.write("BBS/Nodes/tribbs.sys", "x");
    sandbox.write("BBS/Nodes/KESTRAN.DAT", "x");
    const std::string root = sandbox.path();
    struct Case {
        const char* name;
        std::string dos;
        std::string host;
    } cases[] = {
        {"exact names are used as they are", root + "/BBS/Nodes/tribbs.sys", root + "/BBS/Nodes/tribbs.sys"},
        {"every part is matched ignoring case", root + "/bbs/NODES/TRIBBS.SYS", root + "/BBS/Nodes/tribbs.sys"},
        {"backslashes become slashes", root + "\\BBS\\NODES\\Tribbs.Sys", root + "/BBS/Nodes/tribbs.sys"},
        {"a drive letter is dropped", "C:" + root + "\\bbs\\nodes\\kestran.dat", root + "/BBS/Nodes/KESTRAN.DAT"},
        {"a missing file keeps its name as written", root + "/bbs/nodes/New File.TXT", root + "/BBS/Nodes/New File.TXT"},
        {"below a missing directory nothing is matched", root + "/bbs/gone/tribbs.sys", root + "/BBS/gone/tribbs.sys"},
        {"a trailing space stays", root + "/BBS/Nodes/tribbs.sys ", root + "/BBS/Nodes/tribbs.sys "},
        {"no 8.3 truncation", root + "/BBS/Nodes/averylongname.textfile", root + "/BBS/Nodes/averylongname.textfile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hostPath(c.dos), c.host);
    }
}

// Dropping the drive must not put a slash in front: "C:TRIBBS.SYS" stays a relative name.
TEST(HostPath, RelativeNamesAndDriveRelativeNamesStayInTheCurrentDirectory) {
    KESTRAN_LINUX_ONLY("Windows takes DOS names itself");
    EXPECT_EQ(hostPath("C:TRIBBS.SYS"), "TRIBBS.SYS");
    EXPECT_EQ(hostPath("sub\\FILE"), "sub/FILE");
}

// Capitals come before small letters in byte order (J is 0x4a, j is 0x6a), so Joker.dat wins for
// JOKER.DAT, which matches no file exactly. A fixed order keeps the choice independent of how the
// directory happens to be listed.
TEST(HostPath, AmongNamesThatDifferOnlyByCaseTheFirstInByteOrderWins) {
    KESTRAN_LINUX_ONLY("Windows takes DOS names itself");
    Sandbox sandbox;
    sandbox.write("d/Joker.dat", "1");
    sandbox.write("d/jOKER.DAT", "2");
    sandbox.write("d/joker.dat", "3");
    EXPECT_EQ(hostPath(sandbox.path() + "/D/JOKER.DAT"), sandbox.path() + "/d/Joker.dat");
    EXPECT_EQ(hostPath(sandbox.path() + "/D/joker.dat"), sandbox.path() + "/d/joker.dat") << "exact match wins";
}

// "C:" has nothing left once its drive is dropped, so it fails just as the empty name does.
TEST(HostPath, AnEmptyNameFails) {
    EXPECT_THROW(hostPath(""), FileFailure);
    EXPECT_THROW(hostPath("C:"), FileFailure);
}

// Only a single letter before the first colon counts as a drive: "1:" and "CC:" stay in the name,
// and "A:B:C" loses just "A:". A name that ends in a separator or is only a drive gives an empty
// part, and spaces are kept.
TEST(HostPath, TheFileNamePartFollowsTheLastSeparatorOrTheDrive) {
    struct Case {
        const char* dos;
        const char* namePart;
    } cases[] = {
        {"DOOR32.SYS", "DOOR32.SYS"},
        {"C:\\BBS\\NODE1\\door32.sys", "door32.sys"},
        {"/bbs/node1/DOOR.SYS", "DOOR.SYS"},
        {"c:DORINFO1.DEF", "DORINFO1.DEF"},
        {"D:/node\\mixed/CHAIN.TXT", "CHAIN.TXT"},
        {"NODE1\\", ""},
        {"C:", ""},
        {" DOOR32.SYS ", " DOOR32.SYS "},
        {"1:DOOR32.SYS", "1:DOOR32.SYS"},
        {"CC:DOOR32.SYS", "CC:DOOR32.SYS"},
        {"A:B:C", "B:C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dos);
        EXPECT_EQ(fileNamePart(c.dos), c.namePart);
    }
    EXPECT_EQ(withoutDrive("z:\\X"), "\\X");
}

// Windows opens "DOOR.SYS. " as DOOR.SYS; elsewhere it is a name of its own.
TEST(HostPath, TheResolvedFileNamePartLosesTrailingSpacesAndDotsOnlyOnWindows) {
    struct Case {
        const char* dos;
        const char* onWindows;
    } cases[] = {
        {"DOOR.SYS", "DOOR.SYS"},
        {"DOOR.SYS. ", "DOOR.SYS"},
        {"C:\\BBS\\door32.sys . .", "door32.sys"},
        {"c:DORINFO1.DEF  ", "DORINFO1.DEF"},
        {"A B.C D", "A B.C D"},
        {"NODE1\\. .", ""},
        {"\\\\?\\C:\\BBS\\DOOR.SYS.", "DOOR.SYS."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.dos + "\"");
        // Elsewhere the expected value is fileNamePart's own answer, with trailing spaces and dots
        // kept.
        EXPECT_EQ(resolvedFileNamePart(c.dos), kOnWindows ? c.onWindows : fileNamePart(c.dos));
    }
    // "@" is the character just before "A", so it tests the lower edge of the letter range.
    EXPECT_EQ(withoutDrive("@:X"), "@:X") << "only a letter is a drive";
}

}  // namespace
}  // namespace kestran
