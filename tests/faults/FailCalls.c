// A fault injector preloaded (LD_PRELOAD) into kestran by the fault tests.
// It makes one kind of system call fail for one file, so that a test can
// break exactly one phase of a run. It is steered by the test's environment
// (kestran itself reads none):
//   KESTRAN_FAIL_CALL  "open", "read" (read and pread alike), "read-through"
//                      (read alone: the reads that go through a file from
//                      its start, as the list's scan does, and not the
//                      read of its tail at an offset), "read-writable"
//                      (those reads through a descriptor also open for
//                      writing, as a look-up that may append holds, and not
//                      those of a check that only reads), "write" (pwrite and
//                      write alike);
//                      "write-part": the first matching write lands only
//                      its first half and the ones after it fail where
//                      they would make the file longer (a disk that fills
//                      up part-way); "write-term": the first
//                      matching write lands its first half and raises
//                      SIGTERM before it returns, the rest go through;
//                      "write-short": the first matching write lands its
//                      first half and returns that count, as a write cut
//                      short without an error does; the rest go through;
//                      "write-busy": a device with no room at the moment,
//                      as a printer that is busy: a matching write on a
//                      descriptor that does not wait fails with EAGAIN,
//                      one that waits goes through (once there is room);
//                      "truncate", "opendir" (matched on the name given),
//                      "append-only" (the inode flags of the file read
//                      back with the append-only flag set, as chattr +a
//                      leaves them, for a machine that may not set it),
//                      "access-rofs" (a test for write access to the name
//                      given answered with EROFS, as on a file system
//                      mounted read-only),
//                      "lock" (a lock request answered with ENOLCK, as
//                      a file system without locks answers),
//                      or "close" (the descriptor is closed, and the close
//                      answers EIO, as a network file system or a quota
//                      answers when written data did not reach the disk);
//                      a network client's stale cache: "stale-size",
//                      "short-read", "write-short-host", "lost-create"
//                      (see StaleCache.c)
//   KESTRAN_FAIL_PATH  the end of the path of the file to fail, e.g.
//                      "/CALLERS.LOG"; an open is matched on the name it is
//                      given, a read or write on the descriptor's real path
//   KESTRAN_FAIL_SKIP  how many matching calls succeed before the first
//                      failure (default 0)
//   KESTRAN_FAIL_TIMES how many matching calls fail after those (default:
//                      all), so that a retry of failed output would succeed;
//                      an openat is matched on its directory's path and
//                      the name given
// Apart from any failure it can hold one call back, so that a test can act
// while the run is in the middle of its file work:
//   KESTRAN_WAIT_CALL  "read" or "write", the kind of call to hold
//   KESTRAN_WAIT_PATH  the end of the path of its file, as above
//   KESTRAN_WAIT_FIFO  a FIFO: the first matching call waits until the test
//                      has opened it for writing and closed it again, then
//                      goes on (to fail, where a failure is asked for too)
//   KESTRAN_WAIT_SKIP  how many matching calls go by before the one held
//                      (default 0)
// And it can act at the first instant of main, after everything the
// program does before main (its constructors) and before main itself:
//   KESTRAN_AT_MAIN    "term", "hangup", "interrupt": raise SIGTERM, SIGHUP
//                      or SIGINT there; "signal:N": raise signal N;
//                      "timers": start the three interval timers firing
//                      every millisecond, as a host may leave them running
//                      across exec; "tell": write one byte
//                      to the descriptor KESTRAN_AT_MAIN_FD and close it,
//                      so that the test knows the program is loaded
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/types.h>
#include <unistd.h>

#include "tests/faults/FailCalls.h"

static int matchingCalls = 0;

static int endsWith(const char* text, const char* tail) {
    size_t textLength = strlen(text);
    size_t tailLength = strlen(tail);
    return tailLength > 0 && textLength >= tailLength && strcmp(text + textLength - tailLength, tail) == 0;
}

// True when this call should fail: the kind matches, the path matches, and
// the calls to let through have been used up.
int shouldFail(const char* call, const char* path) {
    const char* wantedCall = getenv("KESTRAN_FAIL_CALL");
    const char* wantedPath = getenv("KESTRAN_FAIL_PATH");
    if (wantedCall == NULL || wantedPath == NULL || path == NULL) return 0;
    if (strcmp(call, wantedCall) != 0 || !endsWith(path, wantedPath)) return 0;
    const char* skipText = getenv("KESTRAN_FAIL_SKIP");
    const char* timesText = getenv("KESTRAN_FAIL_TIMES");
    int skip = skipText != NULL ? atoi(skipText) : 0;
    int index = matchingCalls++;
    return index >= skip && (timesText == NULL || index < skip + atoi(timesText));
}

// Declares next as the definition of a call that comes after this one.
// POSIX lets a dlsym result stand for a function; memcpy keeps ISO C quiet.
#define FIND_NEXT(next, name)                     \
    void* next##Found = dlsym(RTLD_NEXT, #name); \
    __typeof__(&name) next;                      \
    memcpy(&next, &next##Found, sizeof next)

// Holds the first call of the kind and file that the test asked to hold
// until the test has opened and closed the FIFO.
static void waitIfAsked(const char* call, const char* path) {
    static int waited = 0;
    static int passed = 0;
    const char* wantedCall = getenv("KESTRAN_WAIT_CALL");
    const char* wantedPath = getenv("KESTRAN_WAIT_PATH");
    const char* fifo = getenv("KESTRAN_WAIT_FIFO");
    const char* skipText = getenv("KESTRAN_WAIT_SKIP");
    if (waited || wantedCall == NULL || wantedPath == NULL || fifo == NULL) return;
    if (strncmp(call, wantedCall, strlen(wantedCall)) != 0 || !endsWith(path, wantedPath)) return;
    if (passed++ < (skipText != NULL ? atoi(skipText) : 0)) return;
    waited = 1;
    int saved = errno;
    int fd = open(fifo, O_RDONLY | O_CLOEXEC);
    char ignored;
    if (fd >= 0) {
        FIND_NEXT(next, read);
        for (;;) {
            ssize_t got = next(fd, &ignored, 1);
            if (got == 0 || (got < 0 && errno != EINTR)) break;
        }
        close(fd);
    }
    errno = saved;
}

// Like shouldFail for the file behind a descriptor; sets errno to error
// when the call is to fail.
int failsOn(const char* call, int fd, int error) {
    char link[64];
    char path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t length = readlink(link, path, sizeof path - 1);
    if (length < 0) return 0;
    path[length] = '\0';
    waitIfAsked(call, path);
    if (!shouldFail(call, path)) return 0;
    errno = error;
    return 1;
}

static int openVia(const char* symbol, const char* path, int flags, mode_t mode) {
    if (shouldFail("open", path)) {
        errno = EACCES;
        return -1;
    }
    void* found = dlsym(RTLD_NEXT, symbol);
    int (*next)(const char*, int, ...);
    memcpy(&next, &found, sizeof next);
    if (loseCreate(path, flags, mode, next)) return -1;
    return next(path, flags, mode);
}

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(arguments, mode_t) : 0;
    va_end(arguments);
    return openVia("open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(arguments, mode_t) : 0;
    va_end(arguments);
    return openVia("open64", path, flags, mode);
}

// An open relative to a directory, as root's opens are, is matched on the
// directory's real path and the name together.
static int openAtVia(const char* symbol, int directory, const char* name, int flags, mode_t mode) {
    char link[64];
    char path[8192];
    snprintf(link, sizeof link, "/proc/self/fd/%d", directory);
    ssize_t length = name[0] == '/' || directory == AT_FDCWD ? 0 : readlink(link, path, 4096);
    if (length < 0) length = 0;
    snprintf(path + length, sizeof path - (size_t)length, "%s%s", length > 0 ? "/" : "", name);
    if (shouldFail("open", path)) {
        errno = EACCES;
        return -1;
    }
    void* found = dlsym(RTLD_NEXT, symbol);
    int (*next)(int, const char*, int, ...);
    memcpy(&next, &found, sizeof next);
    return next(directory, name, flags, mode);
}

int openat(int directory, const char* name, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(arguments, mode_t) : 0;
    va_end(arguments);
    return openAtVia("openat", directory, name, flags, mode);
}

int openat64(int directory, const char* name, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(arguments, mode_t) : 0;
    va_end(arguments);
    return openAtVia("openat64", directory, name, flags, mode);
}

int ioctl(int fd, unsigned long request, ...) {
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    FIND_NEXT(next, ioctl);
    if (request == FS_IOC_GETFLAGS && failsOn("append-only", fd, 0)) {
        int* flags = argument;
        if (next(fd, request, argument) != 0) *flags = 0;
        *flags |= FS_APPEND_FL;
        return 0;
    }
    return next(fd, request, argument);
}

int access(const char* path, int mode) {
    if ((mode & W_OK) && shouldFail("access-rofs", path)) {
        errno = EROFS;
        return -1;
    }
    FIND_NEXT(next, access);
    return next(path, mode);
}

static int opensForWriting(int fd) {
    FIND_NEXT(next, fcntl);
    int flags = next(fd, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
}

ssize_t read(int fd, void* buffer, size_t size) {
    if (failsOn("read", fd, EIO) || failsOn("read-through", fd, EIO)) return -1;
    if (opensForWriting(fd) && failsOn("read-writable", fd, EIO)) return -1;
    FIND_NEXT(next, read);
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
    static int partDone = 0;
    const char* call = getenv("KESTRAN_FAIL_CALL");
    int part = call != NULL && strcmp(call, "write-part") == 0;
    int term = call != NULL && strcmp(call, "write-term") == 0;
    if (call != NULL && strcmp(call, "write-short-host") == 0) {
        if (size > 1 && failsOn(call, fd, 0) && !partDone) {
            partDone = 1;
            ssize_t put = next(fd, buffer, size / 2, offset);
            appendHostLine(fd);
            return put;
        }
        return next(fd, buffer, size, offset);
    }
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
            if (part && growsFile(fd, size, offset, positioned)) return -1;
        } else {
            partDone = 1;
            ssize_t put = next(fd, buffer, size / 2, offset);
            if (term) raise(SIGTERM);
            return put;
        }
    }
    if (!part && !term && failsOn("write", fd, ENOSPC)) return -1;
    if (call != NULL && strcmp(call, "write-busy") == 0 && doesNotWait(fd) && failsOn(call, fd, EAGAIN)) return -1;
    return next(fd, buffer, size, offset);
}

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
    const int fails = failsOn("close", fd, EIO);
    staleCacheClosed(fd);
    FIND_NEXT(next, close);
    const int closed = next(fd);
    if (!fails) return closed;
    errno = EIO;
    return -1;
}

DIR* opendir(const char* path) {
    if (shouldFail("opendir", path)) {
        errno = EACCES;
        return NULL;
    }
    FIND_NEXT(next, opendir);
    return next(path);
}

static int fcntlVia(const char* symbol, int fd, int command, void* argument) {
    int locking = command == F_SETLK || command == F_SETLKW || command == F_OFD_SETLK || command == F_OFD_SETLKW ||
        command == F_GETLK || command == F_OFD_GETLK;
    if (locking && failsOn("lock", fd, ENOLCK)) return -1;
    void* found = dlsym(RTLD_NEXT, symbol);
    int (*next)(int, int, ...);
    memcpy(&next, &found, sizeof next);
    return next(fd, command, argument);
}

// Every fcntl command the program uses takes an int or a pointer, which
// pass alike as one argument word on the targets the tests run on.
int fcntl(int fd, int command, ...) {
    va_list arguments;
    va_start(arguments, command);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    return fcntlVia("fcntl", fd, command, argument);
}

int fcntl64(int fd, int command, ...) {
    va_list arguments;
    va_start(arguments, command);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    return fcntlVia("fcntl64", fd, command, argument);
}

int __libc_start_main(int (*main)(int, char**, char**), int argc, char** argv, void (*init)(void), void (*fini)(void),
                      void (*rtldFini)(void), void* stackEnd);

static int (*programMain)(int, char**, char**);

static int mainAsAsked(int argc, char** argv, char** environment) {
    const char* asked = getenv("KESTRAN_AT_MAIN");
    if (asked != NULL && strcmp(asked, "term") == 0) raise(SIGTERM);
    if (asked != NULL && strcmp(asked, "hangup") == 0) raise(SIGHUP);
    if (asked != NULL && strcmp(asked, "interrupt") == 0) raise(SIGINT);
    if (asked != NULL && strncmp(asked, "signal:", 7) == 0) raise(atoi(asked + 7));
    if (asked != NULL && strcmp(asked, "timers") == 0) {
        const struct itimerval often = {{0, 1000}, {0, 1000}};
        for (int timer = ITIMER_REAL; timer <= ITIMER_PROF; ++timer) setitimer(timer, &often, NULL);
    }
    if (asked != NULL && strcmp(asked, "tell") == 0) {
        const char* fdText = getenv("KESTRAN_AT_MAIN_FD");
        int fd = fdText != NULL ? atoi(fdText) : -1;
        FIND_NEXT(next, write);
        if (fd >= 0 && next(fd, "m", 1) == 1) close(fd);
    }
    return programMain(argc, argv, environment);
}

// The C library's start of a program, which runs its constructors and then
// calls main: main is called through mainAsAsked.
int __libc_start_main(int (*main)(int, char**, char**), int argc, char** argv, void (*init)(void), void (*fini)(void),
                      void (*rtldFini)(void), void* stackEnd) {
    void* found = dlsym(RTLD_NEXT, "__libc_start_main");
    int (*next)(int (*)(int, char**, char**), int, char**, void (*)(void), void (*)(void), void (*)(void), void*);
    memcpy(&next, &found, sizeof next);
    programMain = main;
    return next(mainAsAsked, argc, argv, init, fini, rtldFini, stackEnd);
}
