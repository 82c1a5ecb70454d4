// The part of the fault injector (see FailCalls.c) that stands for a
// network client whose cache another machine's writes have made stale:
//   "stale-size"       fstat, and a statx that does not force a sync,
//                      report the file KESTRAN_STALE_BYTES (default 5)
//                      smaller than it is, and a write at the end
//                      (O_APPEND) lands at that smaller end, until a statx
//                      with AT_STATX_FORCE_SYNC on the descriptor asks the
//                      server, as a FUSE or NFS client's attributes do
//   "stale-append"     a write at the end (O_APPEND) lands
//                      KESTRAN_STALE_BYTES before the end, whatever was
//                      asked of the server before: a client whose idea of
//                      the end no forced stat brings up to date
//   "short-read"       reads end KESTRAN_STALE_BYTES before the file's end,
//                      as a client's read cache that holds an older copy
//                      (KESTRAN_FAIL_TIMES limits how many reads)
//   "write-short-host" the first matching write lands its first half, and
//                      the host appends its line (KESTRAN_HOST_LINE) before
//                      the write returns
//   "lost-create"      a create (O_CREAT | O_EXCL) finds the file that
//                      another machine created a moment before (it is
//                      created, and EEXIST answered), and the two opens
//                      after it fail ENOENT, as the client's cache still
//                      has the file missing for a while
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/faults/FailCalls.h"

static off_t staleBytes(void) {
    const char* text = getenv("KESTRAN_STALE_BYTES");
    return text != NULL ? atoi(text) : 5;
}

static int isCall(const char* call) {
    const char* wanted = getenv("KESTRAN_FAIL_CALL");
    return wanted != NULL && strcmp(wanted, call) == 0;
}

// The descriptors whose file a forced statx has asked the server about.
static char refreshed[4096];

static int staleOn(int fd) {
    return isCall("stale-size") && fd >= 0 && fd < (int)sizeof refreshed && !refreshed[fd] &&
        failsOn("stale-size", fd, 0);
}

static off_t realSize(int fd) {
    FIND_NEXT(next, fstat);
    struct stat status;
    return next(fd, &status) == 0 ? status.st_size : -1;
}

size_t shortenRead(int fd, size_t size, off_t offset) {
    if (!isCall("short-read") || !failsOn("short-read", fd, 0)) return size;
    const off_t end = realSize(fd) - staleBytes();
    if (end <= offset) return 0;
    return (off_t)size < end - offset ? size : (size_t)(end - offset);
}

int writeAtStaleEnd(int fd, const void* buffer, size_t size) {
    FIND_NEXT(getFlags, fcntl);
    const int flags = getFlags(fd, F_GETFL);
    if (flags < 0 || !(flags & O_APPEND)) return 0;
    if (!staleOn(fd) && !(isCall("stale-append") && failsOn("stale-append", fd, 0))) return 0;
    const off_t end = realSize(fd) - staleBytes();
    FIND_NEXT(next, pwrite);
    // A positioned write on a descriptor with O_APPEND lands at the end on
    // Linux: the flag is off for this one.
    getFlags(fd, F_SETFL, flags & ~O_APPEND);
    const ssize_t put = next(fd, buffer, size, end < 0 ? 0 : end);
    getFlags(fd, F_SETFL, flags);
    if (put != (ssize_t)size) return 0;
    lseek(fd, (end < 0 ? 0 : end) + (off_t)size, SEEK_SET);
    return 1;
}

void staleCacheClosed(int fd) {
    if (fd >= 0 && fd < (int)sizeof refreshed) refreshed[fd] = 0;
}

static void shrink(struct stat* status) {
    status->st_size = status->st_size > staleBytes() ? status->st_size - staleBytes() : 0;
}

int fstat(int fd, struct stat* status) {
    FIND_NEXT(next, fstat);
    const int result = next(fd, status);
    if (result == 0 && S_ISREG(status->st_mode) && staleOn(fd)) shrink(status);
    return result;
}

int fstat64(int fd, struct stat64* status) {
    FIND_NEXT(next, fstat64);
    const int result = next(fd, status);
    if (result == 0 && S_ISREG(status->st_mode) && staleOn(fd)) shrink((struct stat*)status);
    return result;
}

int statx(int directory, const char* path, int flags, unsigned int mask, struct statx* status) {
    FIND_NEXT(next, statx);
    const int result = next(directory, path, flags, mask, status);
    const int onDescriptor = (flags & AT_EMPTY_PATH) && path[0] == '\0';
    if (result != 0 || !onDescriptor || directory < 0 || directory >= (int)sizeof refreshed) return result;
    if (flags & AT_STATX_FORCE_SYNC) {
        if (isCall("stale-size") && failsOn("stale-size", directory, 0)) refreshed[directory] = 1;
    } else if (staleOn(directory)) {
        status->stx_size = status->stx_size > (unsigned long long)staleBytes() ? status->stx_size - staleBytes() : 0;
    }
    return result;
}

void appendHostLine(int fd) {
    char link[64];
    char path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length < 0) return;
    path[length] = '\0';
    const char* line = getenv("KESTRAN_HOST_LINE");
    if (line == NULL) line = "HOST LINE\r\n";
    FIND_NEXT(openNext, open);
    FIND_NEXT(writeNext, write);
    const int host = openNext(path, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (host < 0) return;
    if (writeNext(host, line, strlen(line)) < 0) perror("host line");
    close(host);
}

int loseCreate(const char* path, int flags, mode_t mode, int (*next)(const char*, int, ...)) {
    static int missingOpens = 0;
    if (!isCall("lost-create")) return 0;
    const char* wantedPath = getenv("KESTRAN_FAIL_PATH");
    const size_t length = strlen(path);
    const size_t tail = wantedPath != NULL ? strlen(wantedPath) : 0;
    if (tail == 0 || length < tail || strcmp(path + length - tail, wantedPath) != 0) return 0;
    if ((flags & O_CREAT) && (flags & O_EXCL) && shouldFail("lost-create", path)) {
        // The other machine's file.
        const int other = next(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (other >= 0) close(other);
        missingOpens = 2;
        errno = EEXIST;
        return 1;
    }
    if (missingOpens > 0 && !(flags & O_CREAT)) {
        --missingOpens;
        errno = ENOENT;
        return 1;
    }
    return 0;
}
