/*
 * Looks files up in a mount table held as text, so none of these mounts need exist on the machine
 * running the tests. Each case goes through mountOf, which picks the mount from a device number
 * and a path, and then through judgeFileSystem, which turns that mount into a verdict. Input that
 * matches no usable line must give no mount at all.
 */
#include <gtest/gtest.h>

#include <string>

#include "setup/FileSystemCheck.h"

namespace kestran {
namespace {

using Kind = FileSystemVerdict::Kind;

// The mountinfo lines of one machine: a local root, NFS, CIFS and FUSE
// mounts, one mount point with a space in it, and bind mounts that share
// their device with the root.
const std::string kTable =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw,errors=remount-ro\n"
    "40 22 0:50 / /srv/nfs rw,relatime shared:20 - nfs4 server:/export rw,vers=4.2,local_lock=none\n"
    "41 22 0:51 / /srv/nolock rw,relatime - nfs server:/old rw,vers=3,nolock,local_lock=all\n"
    "42 22 0:52 / /srv/posix rw - nfs server:/p rw,vers=3,local_lock=posix\n"
    "43 22 0:53 / /srv/smb rw shared:22 - cifs //server/share rw,vers=3.1.1,cache=strict\n"
    "44 22 0:54 / /srv/nobrl rw - cifs //server/old rw,vers=3.0,nobrl\n"
    "45 22 0:55 / /srv/gluster rw,relatime - fuse.glusterfs 127.0.0.1:kestran "
    "rw,user_id=0,group_id=0,default_permissions,allow_other,max_read=131072\n"
    "46 22 0:56 / /srv/ssh\\040board rw,nosuid - fuse.sshfs bbs@host:/board rw,user_id=0,group_id=0\n"
    "47 22 0:57 / /srv/other rw - fuse.mystery thing rw\n"
    "48 22 8:1 /home/bbs /srv/bind rw,relatime - ext4 /dev/sda1 rw\n"
    "49 22 8:1 /srv /srv rw,relatime - ext4 /dev/sda1 rw\n";

// Device 8:1 stands on three lines, so there the path decides: /srv/bind/KESTRAN.DAT lies under /,
// /srv and /srv/bind, and the longest must win, although the line for /srv comes last in the
// table.
TEST(FileSystemCheck, FindsTheMountOfAFileAndJudgesIt) {
    struct Case {
        const char* device;
        const char* path;
        // As a plain path: the table's \040 must come back as a space.
        const char* mountPoint;
        Kind kind;
        // Empty for the local cases, which any text satisfies.
        const char* said;  // a part of the finding's text
    } cases[] = {
        {"8:1", "/home/bbs/KESTRAN.DAT", "/", Kind::Local, ""},
        {"8:1", "/srv/bind/KESTRAN.DAT", "/srv/bind", Kind::Local, ""},
        {"0:50", "/srv/nfs/board/KESTRAN.DAT", "/srv/nfs", Kind::Ok, "nfs4 (server:/export)"},
        {"0:51", "/srv/nolock/KESTRAN.DAT", "/srv/nolock", Kind::Problem, "mount it without nolock"},
        {"0:52", "/srv/posix/KESTRAN.DAT", "/srv/posix", Kind::Problem, "with local_lock=posix"},
        {"0:53", "/srv/smb/KESTRAN.DAT", "/srv/smb", Kind::Ok, "cifs (//server/share)"},
        {"0:54", "/srv/nobrl/JOKER.DAT", "/srv/nobrl", Kind::Problem, "mount it without nobrl"},
        {"0:55", "/srv/gluster/board/KESTRAN.DAT", "/srv/gluster", Kind::Ok, "past the client's caches"},
        {"0:56", "/srv/ssh board/KESTRAN.DAT", "/srv/ssh board", Kind::Problem, "locks stay on each machine"},
        {"0:57", "/srv/other/KESTRAN.DAT", "/srv/other", Kind::Note, "cannot be told from here"},
        // A relative name: the device alone decides.
        {"0:55", "KESTRAN.DAT", "/srv/gluster", Kind::Ok, "GlusterFS 127.0.0.1:kestran"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.path);
        const std::optional<Mount> mount = mountOf(kTable, test.device, test.path);
        // Ends the whole test when no mount is found, since the lines below dereference it.
        ASSERT_TRUE(mount.has_value());
        EXPECT_EQ(mount->mountPoint, test.mountPoint);
        const FileSystemVerdict verdict = judgeFileSystem(*mount);
        EXPECT_EQ(verdict.kind, test.kind);
        EXPECT_NE(verdict.text.find(test.said), std::string::npos) << verdict.text;
    }
}

TEST(FileSystemCheck, ADeviceNoLineHasOrABrokenLineFindsNothing) {
    // The path lies under /srv/nfs, but a path alone is not enough without its device.
    EXPECT_FALSE(mountOf(kTable, "9:9", "/srv/nfs/KESTRAN.DAT").has_value());
    // Device and path both fit here; the line stops after the type, with no source or options, and
    // must be passed over.
    EXPECT_FALSE(mountOf("40 22 0:50 / /srv/nfs rw - nfs4\n", "0:50", "/srv/nfs/KESTRAN.DAT").has_value());
    EXPECT_FALSE(mountOf("", "0:50", "/srv/nfs/KESTRAN.DAT").has_value());
}

}  // namespace
}  // namespace kestran
