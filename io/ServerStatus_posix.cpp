#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif

#include <cerrno>

#include "io/Handle_posix.h"
#include "io/System.h"

// The size of a shared file as the machine that serves it holds it.

namespace kestran::sys {

namespace {

// True for a file whose client keeps attributes and data of its own: a
// FUSE file system (GlusterFS, sshfs, ...), NFS, SMB and CIFS.
bool onNetworkClient(int fd) {
#ifdef __linux__
    struct statfs system {};
    if (::fstatfs(fd, &system) != 0) return false;
    switch (static_cast<unsigned long>(system.f_type)) {
    case 0x65735546UL:  // FUSE
    case 0x6969UL:      // NFS
    case 0xFE534D42UL:  // SMB2
    case 0xFF534D42UL:  // CIFS
    case 0x517BUL:      // SMB
        return true;
    default:
        return false;
    }
#else
    (void)fd;
    return false;
#endif
}

}  // namespace

FileStatus serverStatus(FileHandle file, const std::string& path) {
    // A FUSE client such as GlusterFS's answers even a forced stat from a
    // metadata cache of its own, and reads stop at the size the kernel last
    // took in: a flush of the file goes to the server and comes back with
    // the attributes it holds, which both then take. Nothing is written by
    // it under a lock that the run holds.
    if (onNetworkClient(descriptor(file))) {
        int result;
        do {
            result = ::fsync(descriptor(file));
        } while (result != 0 && errno == EINTR);
        if (result != 0 && errno != EINVAL && errno != EROFS) fail("fsync", path, errno);
    }
#ifdef STATX_SIZE
    // A network or FUSE client answers fstat from attributes it cached for
    // up to a second or more, which another machine's record has made
    // stale: forcing the sync asks the server. It also brings the client's
    // own idea of the size, and with it the end a read stops at, up to date.
    struct statx status {};
    if (::statx(descriptor(file), "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_TYPE | STATX_MODE | STATX_SIZE,
                &status) == 0) {
        FileStatus result;
        result.size = static_cast<std::int64_t>(status.stx_size);
        result.kind = S_ISREG(status.stx_mode) ? FileKind::Regular
            : S_ISCHR(status.stx_mode)         ? FileKind::CharacterDevice
                                               : FileKind::Other;
        result.anyWriteBit = (status.stx_mode & 0222) != 0;
        return result;
    }
    // A kernel or a sandbox without statx: fstat is all there is.
    if (errno != ENOSYS && errno != EINVAL && errno != EPERM) fail("statx", path, errno);
#endif
    return fileStatus(file, path);
}

void dropClientCopy(FileHandle file) noexcept {
#ifdef FALLOC_FL_KEEP_SIZE
    // Space for the first byte, kept at the size it has: no byte and no
    // size changes, but the client drops what it cached of the file.
    if (onNetworkClient(descriptor(file))) ::fallocate(descriptor(file), FALLOC_FL_KEEP_SIZE, 0, 1);
#else
    (void)file;
#endif
}

}  // namespace kestran::sys
