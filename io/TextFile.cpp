#include "io/TextFile.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "io/ByteChunk.h"
#include "io/FileFailure.h"
#include "io/HostPath.h"
#include "io/System.h"

namespace kestran {

namespace {

constexpr char kNul = 0;
constexpr char kLineFeed = 10;
constexpr char kCarriageReturn = 13;
constexpr char kCtrlZ = 26;

// Large reads keep a scan of a big phone list close to the speed of the
// disk cache, while the memory used stays fixed whatever the file's size.
// A quarter of a megabyte still fits the processor's second-level cache,
// where the scan then finds it after the copy from the kernel.
constexpr std::size_t kReadBufferSize = 256 * 1024;

// DOS wrote text through a 512-byte buffer, and so do we: a full disk then
// leaves the same whole-buffer steps in the file that it always did.
constexpr std::size_t kOutputBufferSize = 512;

// Where appending looks for a Ctrl-Z left by an older DOS editor.
constexpr std::int64_t kTailScanSize = 128;

bool isSpecial(char c) { return c == kNul || c == kLineFeed || c == kCarriageReturn || c == kCtrlZ; }

// Where the bytes from `from` up to `end` first break the rule of plain
// lines: a NUL, a Ctrl-Z, or a LF with no CR right before it (the chunk one
// byte back tells, so data[from - 1] must be readable). Every LF before that
// point is then the one swallowed after a CR, so every CR there ends a line.
// Stops at the last whole chunk when none breaks it.
KESTRAN_CHUNK_LOOP
std::size_t plainStretchEnd(const char* data, std::size_t from, std::size_t end) {
    ByteChunk nul, ctrlZ, lineFeed, carriageReturn;
    fillChunk(nul, kNul);
    fillChunk(ctrlZ, kCtrlZ);
    fillChunk(lineFeed, kLineFeed);
    fillChunk(carriageReturn, kCarriageReturn);
    std::size_t at = from;
    for (; at + kStepSize <= end; at += kStepSize) {
        ByteChunk broken{};
        for (std::size_t chunk = at; chunk != at + kStepSize; chunk += kChunkSize) {
            ByteChunk bytes, before;
            loadChunk(bytes, data + chunk);
            loadChunk(before, data + chunk - 1);
            broken |= (bytes == nul) | (bytes == ctrlZ) | ((bytes == lineFeed) & ~(before == carriageReturn));
        }
        if (anyByteSet(broken)) break;
    }
    // The step that holds the first such byte, and the rest of the buffer,
    // a byte at a time.
    for (; at < end; ++at) {
        char c = data[at];
        if (c == kNul || c == kCtrlZ || (c == kLineFeed && data[at - 1] != kCarriageReturn)) return at;
    }
    return at;
}

}  // namespace

TextFile::TextFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

TextFile::TextFile(TextFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      buffer_(std::move(other.buffer_)),
      begin_(other.begin_),
      end_(other.end_),
      physicalEnd_(other.physicalEnd_),
      dataEnded_(other.dataEnded_),
      line_(std::move(other.line_)),
      output_(std::move(other.output_)),
      writePosition_(other.writePosition_) {}

TextFile& TextFile::operator=(TextFile&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        buffer_ = std::move(other.buffer_);
        begin_ = other.begin_;
        end_ = other.end_;
        physicalEnd_ = other.physicalEnd_;
        dataEnded_ = other.dataEnded_;
        line_ = std::move(other.line_);
        output_ = std::move(other.output_);
        writePosition_ = other.writePosition_;
    }
    return *this;
}

TextFile::~TextFile() { release(); }

void TextFile::release() noexcept {
    if (fd_ < 0) return;
    try {
        if (!output_.empty()) writeOut(output_);
    } catch (const FileFailure&) {
        // A second failure at exit is not reported: the run has ended.
    }
    output_.clear();
    sys::closeQuietly(std::exchange(fd_, -1));
}

TextFile TextFile::openForReading(std::string_view name) {
    std::string path = hostPath(name);
    int fd = sys::openFile(path, O_RDONLY);
    TextFile file(fd, std::move(path));
    file.buffer_ = std::make_unique_for_overwrite<char[]>(kReadBufferSize);
    return file;
}

TextFile TextFile::openForAppending(std::string_view name, Locking locking) {
    std::string path = hostPath(name);
    // O_RDWR because the tail is read to find where the text ends; a file
    // that cannot be written fails here, before anything is changed.
    int fd = sys::openFile(path, O_RDWR | O_CREAT);
    TextFile file(fd, std::move(path));
    // Lock before the append position is taken, so that two nodes appending
    // at once cannot both pick the same position.
    if (locking == Locking::Exclusive) sys::lockExclusive(file.fd_, file.path_);

    std::int64_t size = sys::fileSize(file.fd_, file.path_);
    std::int64_t tailStart = std::max<std::int64_t>(0, size - kTailScanSize);
    char tail[kTailScanSize];
    std::size_t got = sys::readAt(file.fd_, tail, static_cast<std::size_t>(size - tailStart), tailStart, file.path_);
    const char* ctrlZ = std::find(tail, tail + got, kCtrlZ);
    file.writePosition_ = ctrlZ == tail + got ? size : tailStart + (ctrlZ - tail);
    return file;
}

bool TextFile::fillBuffer() {
    if (physicalEnd_) return false;
    begin_ = 0;
    end_ = sys::readSome(fd_, buffer_.get(), kReadBufferSize, path_);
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

    // Most lines lie whole in the buffer with no NUL and no LF: they are
    // returned in place. The byte after the CR must be in the buffer too,
    // since refilling to look for the LF would overwrite the line.
    const char* data = buffer_.get();
    const char* start = data + begin_;
    const char* stop = std::find_if(start, data + end_, isSpecial);
    auto length = static_cast<std::size_t>(stop - start);
    if (stop != data + end_ && length <= kMaxLineLength) {
        if (*stop == kCtrlZ) {
            begin_ += length;
            dataEnded_ = true;
            return {start, length};
        }
        if (*stop == kCarriageReturn && stop + 1 != data + end_) {
            begin_ += length + (stop[1] == kLineFeed ? 2 : 1);
            return {start, length};
        }
    }

    line_.clear();
    // Set while the last byte taken was a LF of the line's own; a CR right
    // after it belongs to the line too.
    bool afterOrdinaryLineFeed = false;
    for (;;) {
        if (begin_ == end_ && !fillBuffer()) return line_;

        // Take the run of ordinary bytes in one step.
        start = buffer_.get() + begin_;
        stop = std::find_if(start, static_cast<const char*>(buffer_.get() + end_), isSpecial);
        if (stop != start) {
            if (line_.size() + static_cast<std::size_t>(stop - start) > kMaxLineLength)
                throw FileFailure{"readLine too long", path_, 0};
            line_.append(start, stop);
            begin_ += static_cast<std::size_t>(stop - start);
            afterOrdinaryLineFeed = false;
            continue;
        }

        char c = buffer_[begin_];
        if (c == kNul) {
            ++begin_;
            afterOrdinaryLineFeed = false;
        } else if (c == kCtrlZ) {
            dataEnded_ = true;
            return line_;
        } else if (c == kCarriageReturn && !afterOrdinaryLineFeed) {
            ++begin_;
            if (begin_ == end_) fillBuffer();
            if (begin_ < end_ && buffer_[begin_] == kLineFeed) ++begin_;
            return line_;
        } else {
            if (line_.size() == kMaxLineLength) throw FileFailure{"readLine too long", path_, 0};
            line_.push_back(c);
            ++begin_;
            afterOrdinaryLineFeed = c == kLineFeed;
        }
    }
}

std::string_view TextFile::peekPlainLines() {
    if (dataEnded_) return {};
    if (begin_ == end_ && !fillBuffer()) return {};
    const char* data = buffer_.get();

    // A LF at the start of a line is one of its own.
    char head = data[begin_];
    if (head == kNul || head == kCtrlZ || head == kLineFeed) return {};

    // Lines shorter than the limit are certain when the whole run is.
    std::size_t at = plainStretchEnd(data, begin_ + 1, std::min(end_, begin_ + kMaxLineLength));

    // End the run after the last CR before that byte, and after its LF. A CR
    // that is the buffer's last byte is left out: whether a LF follows is
    // not known yet.
    std::string_view stretch(data + begin_, std::min(at, end_ - 1) - begin_);
    std::size_t lastCarriageReturn = stretch.rfind(kCarriageReturn);
    if (lastCarriageReturn == std::string_view::npos) return {};
    std::size_t runEnd = begin_ + lastCarriageReturn + 1;
    if (data[runEnd] == kLineFeed) ++runEnd;
    return {data + begin_, runEnd - begin_};
}

void TextFile::skipPlainLines(std::size_t length) { begin_ += length; }

void TextFile::writeOut(std::string_view bytes) {
    try {
        sys::writeAllAt(fd_, bytes, writePosition_, path_);
    } catch (const FileFailure&) {
        // Output that fails is dropped, never written again later.
        output_.clear();
        throw;
    }
    writePosition_ += static_cast<std::int64_t>(bytes.size());
}

void TextFile::writeLine(std::string_view bytes) {
    output_.append(bytes);
    output_.append("\r\n");
    std::size_t written = 0;
    while (output_.size() - written >= kOutputBufferSize) {
        writeOut(std::string_view(output_).substr(written, kOutputBufferSize));
        written += kOutputBufferSize;
    }
    output_.erase(0, written);
}

void TextFile::close() {
    if (fd_ < 0) return;
    int fd = fd_;
    try {
        if (!output_.empty()) writeOut(output_);
    } catch (const FileFailure&) {
        // The file is released all the same; its failed output is gone.
        fd_ = -1;
        sys::closeQuietly(fd);
        throw;
    }
    output_.clear();
    fd_ = -1;
    sys::closeFile(fd, path_);
}

}  // namespace kestran
