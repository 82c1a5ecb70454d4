// The fault injector's calls on a descriptor's bytes: reads, writes,
// truncation and the close.
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "tests/faults/FailCalls.h"

// Stands in front of the C library's byte-level calls and decides for each whether it fails, is
// cut short or goes through to the next definition of the same name. Reads ask failsOn first and
// then let shortenRead reduce the size. The three write entry points meet in writeVia, which picks
// its behaviour from KESTRAN_FAIL_CALL and remembers in a static flag that its one partial write
// has been made.
static int opensForWriting(int fd) {
    FIND_NEXT(next, fcntl);
    int flags = next(fd, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
}

ssize_t read(int fd, void* buffer, size_t size) {
    if (failsOn("read", fd, EIO) || failsOn("read-through", fd, EIO)) return -1;
    if (opensForWriting(fd) && failsOn("read-writable", fd, EIO)) return -1;
    FIND_NEXT(next, read);
    // Asks for the position without moving it; a pipe has none and gives -1, and its size is then
    // left alone.
    off_t at = lseek(fd, 0, SEEK_CUR);
    if (at >= 0) size = shortenRead(fd, size, at);
    return next(fd, buffer, size);
}

ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
    if (failsOn("read", fd, EIO)) return -1;
    FIND_NEXT(next, pread);
    return next(fd, buffer, shortenRead(fd, size, offset), offset);
}

ssize_t pread64(int fd, void* buffer, size_t size, off_t offset) {
    if (failsOn("read", fd, EIO)) return -1;
    FIND_NEXT(next, pread64);
    return next(fd, buffer, shortenRead(fd, size, offset), offset);
}

// True when a write of size bytes at offset (or at the file position)
// would make the file longer.
static int growsFile(int fd, size_t size, off_t offset, int positioned) {
    struct stat status;
    if (fstat(fd, &status) != 0) return 1;
    off_t at = positioned ? offset : lseek(fd, 0, SEEK_CUR);
    // In a file of 100 bytes, 10 bytes at 95 end at 105 and grow it, while 10 at 90 end at 100 and
    // do not.
    return at < 0 || at + (off_t)size > status.st_size;
}

// True when the descriptor was left not to wait (O_NONBLOCK).
static int doesNotWait(int fd) {
    FIND_NEXT(next, fcntl);
    int flags = next(fd, F_GETFL);
    return flags >= 0 && (flags & O_NONBLOCK) != 0;
}

// Writes through next; for write-part and write-term the first matching
// call lands half of its bytes only.
static ssize_t writeVia(int fd, const void* buffer, size_t size, ssize_t (*next)(int, const void*, size_t, off_t),
                        off_t offset, int positioned) {
    // Lasts for the whole process and is shared by all descriptors, so only one write is ever cut.
    static int partDone = 0;
    const char* call = getenv("KESTRAN_FAIL_CALL");
    int part = call != NULL && strcmp(call, "write-part") == 0;
    int term = call != NULL && strcmp(call, "write-term") == 0;
    if (call != NULL && strcmp(call, "write-short-host") == 0) {
        // A single byte is never cut: its half would be a write of nothing.
        if (size > 1 && failsOn(call, fd, 0) && !partDone) {
            partDone = 1;
            ssize_t put = next(fd, buffer, size / 2, offset);
            appendHostLine(fd);
            return put;
        }
        return next(fd, buffer, size, offset);
    }
    // A write taken over here is reported as complete. Positioned writes skip this, as they name
    // their own offset.
    if (!positioned && writeAtStaleEnd(fd, buffer, size)) return (ssize_t)size;
    if (call != NULL && strcmp(call, "write-short") == 0) {
        if (size > 1 && failsOn(call, fd, 0) && !partDone) {
            partDone = 1;
            return next(fd, buffer, size / 2, offset);
        }
        return next(fd, buffer, size, offset);
    }
    if ((part || term) && size > 1 && failsOn(call, fd, ENOSPC)) {
        if (partDone) {
            // Once the cut is made, the full disk refuses only writes that need more room.
            // Overwriting bytes already in the file still works, so a caller can put back what it
            // had overwritten.
            if (part && growsFile(fd, size, offset, positioned)) return -1;
        } else {
            partDone = 1;
            ssize_t put = next(fd, buffer, size / 2, offset);
            // Raised after the first half has landed and before the caller learns the count, so
            // the signal falls inside the record.
            if (term) raise(SIGTERM);
            return put;
        }
    }
    if (!part && !term && failsOn("write", fd, ENOSPC)) return -1;
    if (call != NULL && strcmp(call, "write-busy") == 0 && doesNotWait(fd) && failsOn(call, fd, EAGAIN)) return -1;
    return next(fd, buffer, size, offset);
}

// Lets writeAt-style code in writeVia call write, which takes no offset; write sets it before each
// use.
static ssize_t (*plainWrite)(int, const void*, size_t);
static ssize_t plainWriteAt(int fd, const void* buffer, size_t size, off_t offset) {
    (void)offset;
    return plainWrite(fd, buffer, size);
}

ssize_t write(int fd, const void* buffer, size_t size) {
    FIND_NEXT(next, write);
    plainWrite = next;
    return writeVia(fd, buffer, size, plainWriteAt, 0, 0);
}

ssize_t pwrite(int fd, const void* buffer, size_t size, off_t offset) {
    FIND_NEXT(next, pwrite);
    return writeVia(fd, buffer, size, next, offset, 1);
}

ssize_t pwrite64(int fd, const void* buffer, size_t size, off_t offset) {
    FIND_NEXT(next, pwrite64);
    return writeVia(fd, buffer, size, next, offset, 1);
}

int ftruncate(int fd, off_t length) {
    if (failsOn("truncate", fd, EIO)) return -1;
    FIND_NEXT(next, ftruncate);
    return next(fd, length);
}

int ftruncate64(int fd, off_t length) {
    if (failsOn("truncate", fd, EIO)) return -1;
    FIND_NEXT(next, ftruncate64);
    return next(fd, length);
}

int close(int fd) {
    // Asked while the descriptor is still open, since afterwards its number no longer names the
    // file.
    const int fails = failsOn("close", fd, EIO);
    staleCacheClosed(fd);
    FIND_NEXT(next, close);
    const int closed = next(fd);
    if (!fails) return closed;
    // Set last because the real close, which has released the descriptor even in the failing case,
    // may change errno.
    errno = EIO;
    return -1;
}
