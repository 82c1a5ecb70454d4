// The fault injector's calls on a name: the opens, the listing of a
// directory and the test for write access.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "tests/faults/FailCalls.h"

// Stands in front of the calls that take a file name and refuses those that shouldFail picks, with
// the errno a real refusal would give. Each open variant passes its own symbol name to a shared
// helper, so an open that is let through reaches the next definition of that same variant. Opens
// by plain path can also be turned away by loseCreate, while directory-relative ones first have a
// full path built for matching.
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
    // An absolute name ignores the directory, and AT_FDCWD has no descriptor to look up, so both
    // are matched on the name alone. The limit of 4096 leaves at least half of the buffer for the
    // slash and the name.
    ssize_t length = name[0] == '/' || directory == AT_FDCWD ? 0 : readlink(link, path, 4096);
    if (length < 0) length = 0;
    // readlink adds no terminator; this write starts right behind its bytes and supplies one.
    // "/tmp/board" and "JOKER.DAT" give "/tmp/board/JOKER.DAT".
    snprintf(path + length, sizeof path - (size_t)length, "%s%s", length > 0 ? "/" : "", name);
    if (shouldFail("open", path)) {
        errno = EACCES;
        return -1;
    }
    void* found = dlsym(RTLD_NEXT, symbol);
    int (*next)(int, const char*, int, ...);
    memcpy(&next, &found, sizeof next);
    // The joined path served the match only; the real call gets the caller's directory and name.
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

int access(const char* path, int mode) {
    // Only a question about writing is refused; tests for existence or reading get the true
    // answer.
    if ((mode & W_OK) && shouldFail("access-rofs", path)) {
        errno = EROFS;
        return -1;
    }
    FIND_NEXT(next, access);
    return next(path, mode);
}

DIR* opendir(const char* path) {
    if (shouldFail("opendir", path)) {
        errno = EACCES;
        return NULL;
    }
    FIND_NEXT(next, opendir);
    return next(path);
}
