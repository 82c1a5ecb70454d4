#include "io/TextFile.h"

#include <algorithm>

#include "search/TextBytes.h"
#include "io/FileFailure.h"
#include "io/System.h"
#include "search/Search.h"

// The DOS line reader of a TextFile.

namespace kestran {

bool TextFile::fillBuffer() {
    if (physicalEnd_) return false;
    bufferStart_ += static_cast<std::int64_t>(end_);
    begin_ = 0;
    // A scan's data ends at the end it took under the lock, whatever other
    // runs appended since.
    std::size_t want = bufferSize_;
    if (scanEnd_ >= 0) want = static_cast<std::size_t>(std::min<std::int64_t>(scanEnd_ - bufferStart_, want));
    end_ = want == 0 ? 0 : sys::readSome(handle_.get(), buffer_, want, path_);
    // A client that serves reads from a stale copy ends them at the size it
    // remembers: asked to drop the copy and read again, it goes to the
    // server; a scan that stopped there would miss the records behind.
    if (end_ == 0 && want != 0 && bufferStart_ < lockedSize_) {
        sys::dropClientCopy(handle_.get());
        end_ = sys::readSome(handle_.get(), buffer_, want, path_);
    }
    if (end_ == 0 && want != 0 && bufferStart_ < lockedSize_)
        throw FileFailure{FileFailure::Reason::ShortRead, "read", path_};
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
    if (atEnd()) throw FileFailure{FileFailure::Reason::PastTheEnd, "readLine", path_};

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
                throw FileFailure{FileFailure::Reason::TooLong, "readLine", path_};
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

std::string_view TextFile::nextRun() {
    runSize_ = 0;
    if (dataEnded_) return {};
    if (begin_ == end_ && !fillBuffer()) return {};
    runSize_ = lastLineEndBefore(std::min(end_ - 1, begin_ + kMaxLineLength)) - begin_;
    return {buffer_ + begin_, runSize_};
}

void TextFile::consumeRun(std::size_t offset) {
    // The whole run ends in a line end already.
    begin_ = offset == runSize_ ? begin_ + offset : lastLineEndBefore(begin_ + offset);
    runSize_ = 0;
}

}  // namespace kestran
