#pragma once

#include <string>

namespace kestran {

/// The one kind of failure of the program's file work. It is raised where a
/// file operation fails and carried up unchanged to the run sequence, which
/// chooses the words by phase, never from these fields; --add turns it into
/// its refusal and the set-up check into its findings. Below them it is
/// caught only to clean up on its way up, or where the failure is itself an
/// answer: a read-only open retried under the name as the directory spells
/// it, a duplicate that stands when the rest of the list cannot be read, a
/// user's groups or a path's steps that cannot be read. The fields are
/// kept for tests and debugging (and for the set-up check, which tells a
/// line too long to read from a file that cannot be read).
struct FileFailure {
    /// What went wrong: a system call, or a rule of the program's own.
    enum class Reason {
        Io,              ///< a system call failed; error holds its code
        TooLong,         ///< a line longer than the reader takes
        PastTheEnd,      ///< a line read after the data ended
        NotRegularFile,  ///< a directory, FIFO or device where a text file must be
        ReadOnly,        ///< a file whose mode has no write bit, opened to write
        WithoutLock,     ///< a record on a file that does not hold the lock for appending
        BrokenAppend,    ///< other writers kept coming between the parts of a record
        LockWaitRanOut,  ///< another run held the lock for longer than a run waits
        NotAFileName,    ///< a name that cannot be a file's (empty, a drive alone)
        Changeable,      ///< a path another user may change, which root's open refuses
        ShortRead,       ///< a read ended before the size the file's server gave (a client's stale cache)
        NotAsWritten,    ///< after a write the file, as its server holds it, did not end with the record
    };

    Reason reason = Reason::Io;
    std::string operation;  ///< the call or the step that failed, e.g. "open"
    std::string path;       ///< the host path involved, when there is one
    int error = 0;          ///< for Io, the failed call's error code, in the
                            ///< platform's one kind: errno on POSIX,
                            ///< GetLastError on Windows; 0 otherwise
};

}  // namespace kestran
