#include "io/TextFile.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "io/ByteChunk.h"
#include "io/DosBytes.h"
#include "io/FileFailure.h"
#include "io/FileLock.h"
#include "io/HostPath.h"
#include "io/Signals.h"
#include "io/System.h"

namespace kestran {

namespace {

// Where appending looks for a Ctrl-Z left by an older DOS editor.
constexpr std::int64_t kTailScanSize = TextFile::kAppendTailSize;

constexpr std::uintptr_t kPageSize = 4096;

bool isSpecial(char c) { return c == kNul || c == kLineFeed || c == kCarriageReturn || c == kCtrlZ; }

bool isLineEnd(char c) { return c == kLineFeed || c == kCarriageReturn; }

// The first byte in [p, stop) that the chunk test marks (its result holds
// -1 in each byte looked for, 0 elsewhere) or, in the bytes after the last
// whole chunk, that byteTest holds for; stop when there is none.
template <class ChunkTest, class ByteTest>
const char* findFirstMarked(const char* p, const char* stop, ChunkTest chunkTest, ByteTest byteTest) {
    using Chunk = PlainChunks::Chunk;
    constexpr std::size_t kChunkSize = PlainChunks::kSize;
    Chunk chunk;
    for (; static_cast<std::size_t>(stop - p) >= kChunkSize; p += kChunkSize) {
        loadChunk(chunk, p);
        if (std::uint32_t bits = PlainChunks::bits(chunkTest(chunk))) return p + __builtin_ctz(bits);
    }
    return std::find_if(p, stop, byteTest);
}

// The first byte in [p, stop) that ends a line or the data or is dropped,
// or stop; a chunk at a time, since a line can be thousands of bytes long.
const char* findSpecial(const char* p, const char* stop) {
    using Chunk = PlainChunks::Chunk;
    Chunk nul, lineFeed, carriageReturn, ctrlZ;
    fillChunk(nul, kNul);
    fillChunk(lineFeed, kLineFeed);
    fillChunk(carriageReturn, kCarriageReturn);
    fillChunk(ctrlZ, kCtrlZ);
    return findFirstMarked(
        p, stop,
        [&](const Chunk& chunk) -> Chunk {
            return (chunk == nul) | (chunk == lineFeed) | (chunk == carriageReturn) | (chunk == ctrlZ);
        },
        isSpecial);
}

// The first byte in [p, stop) that is not a NUL, or stop. A file system
// leaves megabytes of zeros where a crash cut an append short, and a sparse
// file reads as zeros: the whole run is passed at the speed of the line-end
// search rather than a byte at a time.
const char* findEndOfNuls(const char* p, const char* stop) {
    using Chunk = PlainChunks::Chunk;
    Chunk nul;
    fillChunk(nul, kNul);
    return findFirstMarked(
        p, stop, [&](const Chunk& chunk) -> Chunk { return ~(chunk == nul); }, [](char c) { return c != kNul; });
}

// The last CR or LF in [start, stop), or nullptr when there is none; a
// chunk at a time from the end.
const char* findLastLineEnd(const char* start, const char* stop) {
    using Chunk = PlainChunks::Chunk;
    constexpr std::size_t kChunkSize = PlainChunks::kSize;
    Chunk lineFeed, carriageReturn, chunk;
    fillChunk(lineFeed, kLineFeed);
    fillChunk(carriageReturn, kCarriageReturn);
    for (const char* p = stop; static_cast<std::size_t>(p - start) >= kChunkSize;) {
        p -= kChunkSize;
        loadChunk(chunk, p);
        if (std::uint32_t bits = PlainChunks::bits((chunk == lineFeed) | (chunk == carriageReturn)))
            return p + (31 - __builtin_clz(bits));
        stop = p;
    }
    for (const char* p = stop; p != start;)
        if (isLineEnd(*--p)) return p;
    return nullptr;
}

sys::FileHandle openHostFile(std::string_view name, sys::Access access, std::string& path) {
    // A file to read is first opened by the name as written, which is the
    // file hostPath finds whenever that name exists as it stands; only when
    // that fails is each part of the name looked up. A file that may be
    // created is looked up first, so that a name differing only in case
    // from an existing file does not create a second one.
    if (access == sys::Access::ReadOnly) {
        path = hostSpelling(name);
        try {
            return sys::openFile(path, access);
        } catch (const FileFailure&) {
            // Looked up below, which fails the same way if the file is not
            // there in any case.
        }
    }
    path = hostPath(name);
    return sys::openFile(path, access);
}

}  // namespace

TextFile::TextFile(sys::FileHandle fd, std::string path) : fd_(fd), path_(std::move(path)) {}

TextFile::TextFile(TextFile&& other) noexcept
    : fd_(std::exchange(other.fd_, sys::kNoFile)),
      path_(std::move(other.path_)),
      storage_(std::move(other.storage_)),
      buffer_(std::exchange(other.buffer_, nullptr)),
      bufferSize_(other.bufferSize_),
      begin_(other.begin_),
      end_(other.end_),
      physicalEnd_(other.physicalEnd_),
      dataEnded_(other.dataEnded_),
      line_(std::move(other.line_)),
      output_(std::move(other.output_)),
      writePosition_(other.writePosition_),
      startsLine_(other.startsLine_),
      restorable_(other.restorable_),
      originalSize_(other.originalSize_),
      overwritten_(std::move(other.overwritten_)),
      landed_(other.landed_) {}

TextFile::~TextFile() { release(); }

void TextFile::release() noexcept {
    if (fd_ == sys::kNoFile) return;
    // A record that was not closed was cut off by a failure between two of
    // its lines: none of it is written, so no file holds half a record.
    output_.clear();
    sys::closeQuietly(std::exchange(fd_, sys::kNoFile));
}

TextFile TextFile::openForReading(std::string_view name) { return open(name, Use::Read); }

TextFile TextFile::openForAppending(std::string_view name) { return open(name, Use::Append); }

TextFile TextFile::openForReadingAndAppending(std::string_view name) { return open(name, Use::ReadAndAppend); }

TextFile TextFile::open(std::string_view name, Use use) {
    std::string path;
    // Read and write for appending because the tail is read to find where the text
    // ends; a file that cannot be written fails here, before anything is
    // changed. Opening never waits, so that a FIFO fails at once below
    // instead of blocking the run.
    const auto access = use == Use::Read ? sys::Access::ReadOnly : sys::Access::ReadWriteCreate;
    const sys::FileHandle fd = openHostFile(name, access, path);
    TextFile file(fd, std::move(path));
    sys::FileStatus status = sys::fileStatus(file.fd_, file.path_);

    const bool device = use == Use::Append && status.kind == sys::FileKind::CharacterDevice;
    if (status.kind != sys::FileKind::Regular && !device) throw FileFailure{"not a regular file", file.path_, 0};
    if (device) sys::clearNonBlocking(file.fd_, file.path_);

    if (use != Use::Read) {
        if (!status.anyWriteBit) throw FileFailure{"no write permission bit", file.path_, 0};
        if (!device) {
            // Lock before the append position is taken, so that two nodes
            // appending at once cannot both pick the same position; the
            // file may have grown while this run waited.
            lockFile(file.fd_, file.path_);
            status = sys::fileStatus(file.fd_, file.path_);
            file.restorable_ = true;
        }
        file.findAppendPosition(status.size);
    }
    if (use != Use::Append) {
        // A small file gets a buffer of its own size (a file that grows
        // meanwhile is read in more pieces), a big one kReadBufferSize.
        file.bufferSize_ = static_cast<std::size_t>(
            std::clamp<std::int64_t>(status.size, 1, static_cast<std::int64_t>(kReadBufferSize)));
        // The buffer starts on a page: the kernel's copy into it runs at
        // a fraction of its speed on some processors when the buffer and
        // the cached file are placed differently within their pages.
        file.storage_ = std::make_unique_for_overwrite<char[]>(file.bufferSize_ + kPageSize - 1);
        const auto address = reinterpret_cast<std::uintptr_t>(file.storage_.get());
        file.buffer_ = file.storage_.get() + (kPageSize - address % kPageSize) % kPageSize;
    }
    return file;
}

void TextFile::findAppendPosition(std::int64_t size) {
    // One byte more than the Ctrl-Z is looked for in: the byte before the
    // position, which tells whether the record starts a line of its own.
    const std::int64_t tailStart = std::max<std::int64_t>(0, size - kTailScanSize - 1);
    char tail[kTailScanSize + 1];
    const std::size_t got = sys::readAt(fd_, tail, static_cast<std::size_t>(size - tailStart), tailStart, path_);
    const char* searchStart = tail + std::min<std::size_t>(got, size > kTailScanSize ? 1 : 0);
    const char* ctrlZ = std::find(searchStart, static_cast<const char*>(tail + got), kCtrlZ);
    writePosition_ = tailStart + (ctrlZ - tail);
    startsLine_ = ctrlZ == tail || isLineEnd(ctrlZ[-1]);
    originalSize_ = size;
    overwritten_.assign(ctrlZ, static_cast<std::size_t>(tail + got - ctrlZ));
}

bool TextFile::fillBuffer() {
    if (physicalEnd_) return false;
    begin_ = 0;
    end_ = sys::readSome(fd_, buffer_, bufferSize_, path_);
    if (end_ == 0) physicalEnd_ = true;
    return end_ != 0;
}

bool TextFile::atEnd() {
    if (dataEnded_) return true;
    if (begin_ == end_ && !fillBuffer()) return true;
    if (buffer_[begin_] == kCtrlZ) dataEnded_ = true;
    return dataEnded_;
}

std::string TextFile::readLine() { return std::string(readLineView()); }

std::string_view TextFile::readLineView() {
    if (atEnd()) throw FileFailure{"readLine past the end", path_, 0};

    // Most lines lie whole in the buffer with no NUL: they are returned in
    // place. The byte after the CR must be in the buffer too,
    // since refilling to look for the LF would overwrite the line.
    const char* data = buffer_;
    const char* start = data + begin_;
    const char* stop = findSpecial(start, data + end_);
    auto length = static_cast<std::size_t>(stop - start);
    if (stop != data + end_ && length <= kMaxLineLength) {
        if (*stop == kCtrlZ) {
            begin_ += length;
            dataEnded_ = true;
            return {start, length};
        }
        if (*stop == kLineFeed) {
            begin_ += length + 1;
            return {start, length};
        }
        if (*stop == kCarriageReturn && stop + 1 != data + end_) {
            begin_ += length + (stop[1] == kLineFeed ? 2 : 1);
            return {start, length};
        }
    }

    line_.clear();
    for (;;) {
        if (begin_ == end_ && !fillBuffer()) return line_;

        // Take the run of ordinary bytes in one step.
        start = buffer_ + begin_;
        stop = findSpecial(start, buffer_ + end_);
        if (stop != start) {
            if (line_.size() + static_cast<std::size_t>(stop - start) > kMaxLineLength)
                throw FileFailure{"readLine too long", path_, 0};
            line_.append(start, stop);
            begin_ += static_cast<std::size_t>(stop - start);
            continue;
        }

        const char c = buffer_[begin_];
        if (c == kCtrlZ) {
            dataEnded_ = true;
            return line_;
        }
        if (c == kNul) {
            // Dropped, the whole run at once; it still stands between a CR
            // and a LF, since a CR looks only at the byte right after it.
            begin_ = static_cast<std::size_t>(findEndOfNuls(start, buffer_ + end_) - buffer_);
            continue;
        }
        ++begin_;
        if (c == kLineFeed) return line_;
        if (c == kCarriageReturn) {
            // The LF of a CR LF pair may be the first byte of the next read.
            if (begin_ == end_) fillBuffer();
            if (begin_ < end_ && buffer_[begin_] == kLineFeed) ++begin_;
            return line_;
        }
    }
}

std::size_t TextFile::lastLineEndBefore(std::size_t limit) const {
    // A CR takes the LF right after it into the same line end, so the byte
    // after a CR must be in the buffer; the callers' limits leave it there.
    const char* data = buffer_;
    const char* end = findLastLineEnd(data + begin_, data + limit);
    if (end == nullptr) return begin_;
    const auto at = static_cast<std::size_t>(end - data);
    if (*end == kLineFeed) return at + 1;
    return at + (data[at + 1] == kLineFeed ? 2 : 1);
}

std::string_view TextFile::peekLines() {
    if (dataEnded_) return {};
    if (begin_ == end_ && !fillBuffer()) return {};
    std::size_t runEnd = lastLineEndBefore(std::min(end_ - 1, begin_ + kMaxLineLength));
    return {buffer_ + begin_, runEnd - begin_};
}

void TextFile::skipPeeked(std::size_t length) { begin_ += length; }

void TextFile::skipLinesBefore(std::size_t offset) { begin_ = lastLineEndBefore(begin_ + offset); }

void TextFile::writeRecord() {
    // A SIGTERM meanwhile waits until the record is whole or put back.
    TerminationHold hold;
    try {
        // A writer without the lock (the host adding to its callers log, a
        // node on a file system without locks) may have appended since the
        // open: the position and the byte before it are taken again from
        // the file as it is now.
        if (restorable_) {
            const std::int64_t size = sys::fileStatus(fd_, path_).size;
            if (size != originalSize_) findAppendPosition(size);
        }
        // A record always starts a line of its own, even after a last line
        // that a hand edit or a torn record left without its line end.
        if (!startsLine_) output_.insert(0, "\r\n");
        // Over a Ctrl-Z the record goes where it was found; otherwise at
        // the end as it is when the bytes land, so that nothing another
        // writer appended in the meantime is overwritten.
        if (restorable_ && writePosition_ == originalSize_) sys::appendAll(fd_, output_, landed_, path_);
        else sys::writeAllAt(fd_, output_, writePosition_, landed_, path_);
    } catch (...) {
        // Output that fails is dropped, never written again later.
        output_.clear();
        putBack();
        throw;
    }
    // Should a later record fail, this one stays.
    writePosition_ = landed_.end;
    originalSize_ = std::max(originalSize_, writePosition_);
    overwritten_.erase(0, std::min(output_.size(), overwritten_.size()));
    startsLine_ = true;
    output_.clear();
}

void TextFile::putBack() noexcept {
    if (!restorable_) return;
    try {
        // Only this run's bytes are cut away, and only while they end the
        // file: a line another writer appended after them stays, and so
        // does what it was appended to.
        const std::int64_t cutTo = std::max(originalSize_, landed_.start);
        if (landed_.end > cutTo && sys::fileStatus(fd_, path_).size == landed_.end)
            sys::truncateFile(fd_, cutTo, path_);
        // The bytes from the Ctrl-Z on were there before the write and lie
        // before anything another writer appended.
        sys::Landed restored;
        if (!overwritten_.empty()) sys::writeAllAt(fd_, overwritten_, writePosition_, restored, path_);
    } catch (...) {
        // Nothing more is tried: the run fails in its phase all the same.
    }
}

void TextFile::writeLine(std::string_view bytes) {
    output_.append(bytes);
    output_.append("\r\n");
}

void TextFile::close() {
    if (fd_ == sys::kNoFile) return;
    sys::FileHandle fd = fd_;
    try {
        if (!output_.empty()) writeRecord();
    } catch (...) {
        // The file is released all the same; its failed output is gone.
        fd_ = sys::kNoFile;
        sys::closeQuietly(fd);
        throw;
    }
    fd_ = sys::kNoFile;
    sys::closeFile(fd, path_);
}

}  // namespace kestran
