#include "io/TextFile.h"

#include <algorithm>

#include "search/TextBytes.h"
#include "io/FileFailure.h"
#include "io/Signals.h"
#include "io/System.h"

// The record a TextFile appends: where it goes, how it is written at close
// and how a record that fails is put back.

namespace kestran {

void TextFile::findAppendPosition(std::int64_t size) {
    // One byte more than the Ctrl-Z is looked for in: the byte before the
    // position, which tells whether the record starts a line of its own.
    const std::int64_t searchFrom = appendTailStart(size);
    const std::int64_t tailStart = std::max<std::int64_t>(0, searchFrom - 1);
    char tail[kAppendTailSize + 1];
    const std::size_t got = readTail(tail, static_cast<std::size_t>(size - tailStart), tailStart);
    const char* searchStart = tail + std::min<std::size_t>(got, static_cast<std::size_t>(searchFrom - tailStart));
    const char* ctrlZ = std::find(searchStart, static_cast<const char*>(tail + got), kCtrlZ);
    writePosition_ = tailStart + (ctrlZ - tail);
    startsLine_ = ctrlZ == tail || isLineEnd(ctrlZ[-1]);
    originalSize_ = size;
    tailStart_ = tailStart;
    tail_.assign(tail, got);
}

// The size bytes at offset, which the file's server said are there (every
// size the append position is taken from comes from it under a lock, or is
// a null device's 0). A client that serves reads from a stale copy may give
// fewer; asked to drop the copy and read again, it goes to the server. A
// position taken from a short tail would put the record over the last one.
std::size_t TextFile::readTail(char* tail, std::size_t size, std::int64_t offset) {
    std::size_t got = sys::readAt(handle_.get(), tail, size, offset, path_);
    if (got < size) {
        sys::dropClientCopy(handle_.get());
        got = sys::readAt(handle_.get(), tail, size, offset, path_);
    }
    if (got < size) throw FileFailure{FileFailure::Reason::ShortRead, "pread", path_};
    return got;
}

// After the write: the file, as its server holds it, reaches at least to
// the record's end and holds the record's bytes there. A client whose
// cached end was stale, or another machine's write over them, shows here,
// and the record is then put back and the step fails.
void TextFile::checkWritten(std::string_view written, const sys::Landed& landed) {
    const std::int64_t size = sys::serverStatus(handle_.get(), path_).size;
    const auto length = static_cast<std::size_t>(landed.end - landed.start);
    std::string back(length, '\0');
    if (size < landed.end || length > written.size() ||
        sys::readAt(handle_.get(), back.data(), length, landed.start, path_) != length ||
        back != written.substr(written.size() - length))
        throw FileFailure{FileFailure::Reason::NotAsWritten, "check", path_};
}

void TextFile::writeRecord() {
    // A SIGTERM meanwhile waits until the record is whole or put back.
    TerminationHold hold;
    // Where the record's bytes landed, as far as they got: what putting a
    // failed record back may cut away.
    sys::Landed landed;
    try {
        // A writer without the lock (the host adding to its callers log, a
        // node on a file system without locks) may have appended since the
        // open: the position and the byte before it are taken again from
        // the file as it is now.
        if (restorable_) {
            const std::int64_t size = sys::serverStatus(handle_.get(), path_).size;
            if (size != originalSize_) findAppendPosition(size);
        }
        // A record always starts a line of its own, even after a last line
        // that a hand edit or a torn record left without its line end.
        const std::string_view record = output_;
        std::string_view written = record;
        std::string afterLineEnd;
        if (!startsLine_) written = afterLineEnd = "\r\n" + output_;
        // Over a Ctrl-Z the record goes where it was found; otherwise at
        // the end found under the lock, a moment ago.
        if (restorable_ && writePosition_ == originalSize_) appendInOnePiece(record, written, landed);
        else sys::writeAllAt(handle_.get(), written, writePosition_, landed, path_);
        if (restorable_) checkWritten(written, landed);
    } catch (...) {
        // Output that fails is dropped, never written again later.
        output_.clear();
        putBack(landed);
        throw;
    }
    output_.clear();
}

// A write that comes back short (a file-size limit crossed, a filling disk,
// a network file system) is followed by the rest at once, while the file
// still ends at the part that landed. When another writer (the host, which
// takes no lock) appended after that part, the rest there would be a
// fragment: the record is written again, whole, on a line of its own after
// the other writer's bytes. The first part stays, since taking it back
// would touch those bytes; readers see a broken line and the whole record.
void TextFile::appendInOnePiece(std::string_view record, std::string_view written, sys::Landed& landed) {
    // Each try needs another writer's line after a short write's first
    // part; one that keeps coming is given up on.
    constexpr int kTries = 4;
    std::string again;
    std::int64_t end = writePosition_;
    for (int tries = 1; !sys::appendAll(handle_.get(), written, landed, path_); ++tries) {
        if (tries == kTries) throw FileFailure{FileFailure::Reason::BrokenAppend, "append", path_};
        const std::int64_t size = sys::serverStatus(handle_.get(), path_).size;
        end = size;
        char last = kLineFeed;
        if (size > 0) sys::readAt(handle_.get(), &last, 1, size - 1, path_);
        again.assign(isLineEnd(last) ? "" : "\r\n");
        again.append(record);
        written = again;
    }
    // The end the write went to is the system's: a network client whose
    // idea of it is older than the end its server gave under the lock put
    // the record over another machine's.
    if (landed.start < end) throw FileFailure{FileFailure::Reason::NotAsWritten, "append", path_};
}

void TextFile::putBack(const sys::Landed& landed) noexcept {
    if (!restorable_) return;
    try {
        // Only this run's bytes are cut away, and only while they end the
        // file: a line another writer appended after them stays, and so
        // does what it was appended to.
        const std::int64_t cutTo = std::max(originalSize_, landed.start);
        if (landed.end > cutTo && sys::serverStatus(handle_.get(), path_).size == landed.end)
            sys::truncateFile(handle_.get(), cutTo, path_);
        // The bytes the record went over were there before the write and
        // lie before anything another writer appended: from the Ctrl-Z on,
        // or from where a client's stale end put the record, as far as the
        // tail read under the lock holds them.
        std::int64_t from = writePosition_;
        if (landed.start >= 0 && landed.start < from) from = std::max(landed.start, tailStart_);
        const auto end = static_cast<std::int64_t>(tailStart_ + tail_.size());
        sys::Landed restored;
        if (from < end)
            sys::writeAllAt(handle_.get(), std::string_view(tail_).substr(static_cast<std::size_t>(from - tailStart_)),
                            from, restored, path_);
    } catch (...) {
        // Nothing more is tried: the run fails in its phase all the same.
    }
}

void TextFile::writeLine(std::string_view bytes) {
    output_.append(bytes);
    output_.append("\r\n");
}

}  // namespace kestran
