#include "io/TextFile.h"

#include <algorithm>
#include <utility>

#include "io/FileFailure.h"
#include "io/FileLock.h"
#include "io/HostPath.h"
#include "io/System.h"

// Opening and closing a TextFile.

namespace kestran {

namespace {

[[maybe_unused]] constexpr std::uintptr_t kPageSize = 4096;  // unused where the buffer is exact

}  // namespace

TextFile::TextFile(sys::FileHandle fd, std::string path) : handle_(fd), path_(std::move(path)) {}

TextFile TextFile::openForReading(std::string_view name) { return open(name, Use::Read); }

TextFile TextFile::openForAppending(std::string_view name) { return open(name, Use::Append); }

TextFile TextFile::openOrCreateForScanning(std::string_view name) { return open(name, Use::Scan); }

TextFile TextFile::open(std::string_view name, Use use) {
    std::string path;
    // Read and write for appending because the tail is read to find where the text
    // ends; a file that cannot be written fails here, before anything is
    // changed. Opening never waits, so that a FIFO fails at once below
    // instead of blocking the run.
    const auto access = use == Use::Read ? sys::Access::ReadOnly : sys::Access::ReadWriteCreate;
    const sys::FileHandle fd = openHostFile(name, access, path);
    TextFile file(fd, std::move(path));
    sys::FileStatus status = sys::fileStatus(file.handle_.get(), file.path_);

    // Records go to no device but the one that keeps nothing: any other
    // would take them wherever its driver puts them.
    const bool device = use == Use::Append && status.kind == sys::FileKind::CharacterDevice && status.nullDevice;
    if (status.kind != sys::FileKind::Regular && !device)
        throw FileFailure{FileFailure::Reason::NotRegularFile, "open", file.path_};
    if (device) sys::clearNonBlocking(file.handle_.get(), file.path_);

    if (use != Use::Read && !status.anyWriteBit) throw FileFailure{FileFailure::Reason::ReadOnly, "open", file.path_};
    if (use == Use::Append) {
        if (!device) {
            // Lock before the append position is taken, so that two nodes
            // appending at once cannot both pick the same position; the
            // file may have grown while this run waited.
            lockFile(file.handle_.get(), file.path_);
            status = sys::serverStatus(file.handle_.get(), file.path_);
            file.restorable_ = true;
        }
        file.findAppendPosition(status.size);
        file.appendable_ = true;
    }
    if (use == Use::Scan) {
        // The lock is held only while the file's end is taken, with no
        // record being written: a scan stopped or hung later holds up no
        // one. Records go after that end, or over the first Ctrl-Z in its
        // last bytes, and taking a failed one out puts back only bytes from
        // there on, so the bytes before the position an append would take
        // now stay as they are while the scan reads them; a run that writes
        // reads what came from there on under the exclusive lock.
        lockFileShared(file.handle_.get(), file.path_);
        status = sys::serverStatus(file.handle_.get(), file.path_);
        file.lockedSize_ = status.size;
        file.findAppendPosition(status.size);
        file.scanEnd_ = file.writePosition_;
        unlockFile(file.handle_.get(), file.path_);
    }
    if (use != Use::Append) file.makeBuffer(status.size);
    return file;
}

void TextFile::makeBuffer(std::int64_t size) {
    // A small file gets a buffer of its own size (a file that grows
    // meanwhile is read in more pieces), a big one kReadBufferSize.
    bufferSize_ =
        static_cast<std::size_t>(std::clamp<std::int64_t>(size, 1, static_cast<std::int64_t>(kReadBufferSize)));
#ifdef KESTRAN_EXACT_READ_BUFFER
    // The sanitizer builds give the buffer an allocation of its own size,
    // with no slack behind it, so that a look one byte past it is reported
    // rather than read from the slack.
    storage_ = std::make_unique_for_overwrite<char[]>(bufferSize_);
    buffer_ = storage_.get();
#else
    // The buffer starts on a page: the kernel's copy into it runs at
    // a fraction of its speed on some processors when the buffer and
    // the cached file are placed differently within their pages.
    storage_ = std::make_unique_for_overwrite<char[]>(bufferSize_ + kPageSize - 1);
    const auto address = reinterpret_cast<std::uintptr_t>(storage_.get());
    buffer_ = storage_.get() + (kPageSize - address % kPageSize) % kPageSize;
#endif
}

void TextFile::lockForAppending() {
    // Where the data ended: the physical end as the scan met it, or the
    // Ctrl-Z it stopped at, where a record may have been written since. A
    // record always starts a line of its own, so the lines from there on
    // are read as a scan of the whole file would read them.
    const std::int64_t dataEnd = position();
    lockFileForWriting(handle_.get(), path_);
    const std::int64_t size = sys::serverStatus(handle_.get(), path_).size;
    lockedSize_ = size;
    scanEnd_ = -1;
    restorable_ = true;
    findAppendPosition(size);
    appendable_ = true;

    sys::seekTo(handle_.get(), dataEnd, path_);
    if (size - dataEnd > static_cast<std::int64_t>(bufferSize_)) makeBuffer(size - dataEnd);
    bufferStart_ = dataEnd;
    begin_ = end_ = 0;
    physicalEnd_ = dataEnded_ = false;
}

void TextFile::close() {
    if (handle_.get() == sys::kNoFile) return;
    // A close that fails may have lost what was written (a network file
    // system, a quota); of a file only read, nothing can be lost, so a
    // failing mount does not fail a run that wrote nothing there.
    if (output_.empty()) {
        sys::closeQuietly(handle_.release());
        return;
    }
    try {
        if (!appendable_) throw FileFailure{FileFailure::Reason::WithoutLock, "close", path_};
        writeRecord();
    } catch (...) {
        // The file is released all the same; its failed output is gone.
        sys::closeQuietly(handle_.release());
        throw;
    }
    sys::closeFile(handle_.release(), path_);
}

}  // namespace kestran
