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
// This part decides whether a call fails or waits; the calls that stand in
// for the system's, a file for each kind, ask it.
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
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
