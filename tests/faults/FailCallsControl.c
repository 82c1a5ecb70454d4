// The fault injector's control calls on a descriptor: its locks (fcntl)
// and its inode flags (ioctl).
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <string.h>
#include <linux/fs.h>
#include <sys/ioctl.h>

#include "tests/faults/FailCalls.h"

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
