/*
 * Writes to the terminal and asks about it straight through system calls, keeping no state between
 * them; failures come back as kNoFile or false, or are dropped, and nothing throws.
 */
#include "io/System.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "io/Handle_posix.h"

// The screen's calls of System.h on POSIX: the terminal and the writes to it.

namespace kestran::sys {

void writeQuietly(FileHandle file, std::string_view bytes) noexcept {
    if (file == kNoFile) return;
    while (!bytes.empty()) {
        ssize_t put = ::write(descriptor(file), bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) continue;
        // Zero ends the loop like an error, since retrying without progress could spin for ever;
        // the unwritten rest is dropped.
        if (put <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
}

FileHandle standardOutput() noexcept { return STDOUT_FILENO; }

FileHandle standardError() noexcept { return STDERR_FILENO; }

FileHandle openTerminal() noexcept {
    int fd;
    do {
        // /dev/tty is the process's controlling terminal, wherever standard output was redirected;
        // the open fails when there is none.
        fd = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? kNoFile : fd;
}

bool isTerminal(FileHandle file) noexcept { return ::isatty(descriptor(file)) == 1; }

bool terminalSize(FileHandle file, int& rows, int& columns) noexcept {
    struct winsize size {};
    // A terminal whose size was never set reports 0 by 0, which counts as unknown; rows and
    // columns then stay untouched.
    if (::ioctl(descriptor(file), TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return false;
    rows = size.ws_row;
    columns = size.ws_col;
    return true;
}

// A terminal speaks ANSI already.
void prepareTerminal(FileHandle) noexcept {}

void releaseTerminal(FileHandle) noexcept {}

}  // namespace kestran::sys
