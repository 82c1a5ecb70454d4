// What the parts of the fault injector share: the match of a call against
// the test's environment, and the way to the call it stands in for.
#pragma once

#include <dlfcn.h>
#include <stddef.h>
#include <string.h>
#include <sys/types.h>

// Declares next as the definition of a call that comes after this one.
// POSIX lets a dlsym result stand for a function; memcpy keeps ISO C quiet.
#define FIND_NEXT(next, name)                     \
    void* next##Found = dlsym(RTLD_NEXT, #name); \
    __typeof__(&name) next;                      \
    memcpy(&next, &next##Found, sizeof next)

// True when this call should fail: the kind and path match
// KESTRAN_FAIL_CALL and KESTRAN_FAIL_PATH, and the calls to let through
// have been used up.
int shouldFail(const char* call, const char* path);

// Like shouldFail for the file behind a descriptor; sets errno to error
// when the call is to fail.
int failsOn(const char* call, int fd, int error);

// "short-read": the size a read of size bytes at offset may take, as a
// cache that holds all but the last KESTRAN_STALE_BYTES of the file gives.
size_t shortenRead(int fd, size_t size, off_t offset);

// "stale-size": a write at the end (O_APPEND) that lands where a client
// whose size is stale puts it; true when it was written so.
int writeAtStaleEnd(int fd, const void* buffer, size_t size);

// The descriptor is closed: what was learned of its file is forgotten.
void staleCacheClosed(int fd);

// "write-short-host": the host's line, KESTRAN_HOST_LINE, appended to the
// descriptor's file by another open, as a host without the lock does.
void appendHostLine(int fd);

// "lost-create": a create that another machine's create beat, and the
// opens after it that the client's cache still answers as missing; true
// with errno set when this open is one of those.
int loseCreate(const char* path, int flags, mode_t mode, int (*next)(const char*, int, ...));
