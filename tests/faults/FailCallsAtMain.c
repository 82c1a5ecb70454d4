// The fault injector's act at the first instant of main (KESTRAN_AT_MAIN).
#define _GNU_SOURCE
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <unistd.h>

#include "tests/faults/FailCalls.h"

// Takes the place of the C library's start routine so that a requested act happens after the
// constructors have run but before the program's first line of main. The real main is kept in
// programMain, the real start routine is given mainAsAsked instead, and that carries out
// KESTRAN_AT_MAIN before handing on the unchanged arguments.
int __libc_start_main(int (*main)(int, char**, char**), int argc, char** argv, void (*init)(void), void (*fini)(void),
                      void (*rtldFini)(void), void* stackEnd);

static int (*programMain)(int, char**, char**);

static int mainAsAsked(int argc, char** argv, char** environment) {
    const char* asked = getenv("KESTRAN_AT_MAIN");
    if (asked != NULL && strcmp(asked, "term") == 0) raise(SIGTERM);
    if (asked != NULL && strcmp(asked, "hangup") == 0) raise(SIGHUP);
    if (asked != NULL && strcmp(asked, "interrupt") == 0) raise(SIGINT);
    // The number follows the seven characters of the prefix: "signal:15" raises signal 15.
    if (asked != NULL && strncmp(asked, "signal:", 7) == 0) raise(atoi(asked + 7));
    if (asked != NULL && strcmp(asked, "timers") == 0) {
        // First expiry and interval are both 1000 microseconds, so each timer fires every
        // millisecond.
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
    // Must be set before next is called, since mainAsAsked runs inside that call.
    programMain = main;
    return next(mainAsAsked, argc, argv, init, fini, rtldFini, stackEnd);
}
