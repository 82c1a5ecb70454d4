#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "io/OwnedFile.h"
#include "io/System.h"

namespace kestran {

/// Line-oriented access to a DOS text file, read or appended a whole line at
/// a time. Every failure is thrown as FileFailure.
///
/// Reading keeps the DOS rules: NUL bytes are dropped, Ctrl-Z ends the data,
/// the physical end ends the last line, and a line holds at most
/// kMaxLineLength bytes. A CR LF pair, a lone CR and a lone LF each end a
/// line, so files saved with Unix line ends read as they look; a NUL
/// between a CR and a LF keeps them two line ends.
///
/// Appending starts at the first Ctrl-Z in the last 128 bytes of the file,
/// overwriting from there, else at the file's end as it is when the record
/// is written, so that lines another writer appended meanwhile stay; it
/// never shortens the file. A record always starts a line of its own: after
/// a last line without its line end it is written behind a CR LF. What is
/// written between opening and closing is one record: it reaches the file
/// whole, in one write at close, or not at all.
///
/// Only regular files are read (a FIFO or device as a list or drop file
/// would block or never end); a character device such as /dev/null may
/// take appended records. A file whose mode has no write bit is read-only
/// for every user, root included.
class TextFile {
public:
    static constexpr std::size_t kMaxLineLength = 32766;

    /// How far from the end appending looks for a Ctrl-Z to write over.
    static constexpr std::int64_t kAppendTailSize = 128;

    /// Where the bytes begin that appending to a file of that size looks
    /// for a Ctrl-Z in: a record goes over the first Ctrl-Z from there on,
    /// else after the last byte. A Ctrl-Z before it ends every read short
    /// of the record.
    static constexpr std::int64_t appendTailStart(std::int64_t size) {
        return size > kAppendTailSize ? size - kAppendTailSize : 0;
    }

    /// The most a read takes from the file at once. Large reads keep a scan
    /// of a big phone list close to the speed of the disk cache, while the
    /// memory used stays fixed whatever the file's size; a quarter of a
    /// megabyte still fits the processor's second-level cache, where the
    /// scan then finds it after the copy from the kernel. A smaller file
    /// gets a buffer of its own size.
    static constexpr std::size_t kReadBufferSize = 256 * 1024;

    /// Opens an existing file for reading from its first byte.
    static TextFile openForReading(std::string_view name);

    /// Opens a file for appending, creating it empty when it is missing
    /// (never through a symbolic link to nothing, which fails), and holds
    /// the lock that runs share it under until it is closed.
    static TextFile openForAppending(std::string_view name);

    /// Opens a file for reading from its first byte, creating it empty when
    /// it is missing as openForAppending does: for a file whose reader
    /// decides what to append, which calls lockForAppending before it
    /// writes. Reading sees the file as it stood at the open, taken under
    /// the shared lock for that moment only: it ends at the end the file had
    /// then, or at the Ctrl-Z an append would have written over, where
    /// other runs may append meanwhile without waiting for this one.
    static TextFile openOrCreateForScanning(std::string_view name);

    TextFile(TextFile&&) noexcept = default;
    TextFile& operator=(TextFile&&) noexcept = default;
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    /// Closes a file still open; a record that was not closed is dropped,
    /// never written in part.
    ~TextFile() = default;

    /// The next line without its terminator; fails when the data has ended
    /// or the line is longer than kMaxLineLength.
    std::string readLine();

    /// Like readLine, but the line is a view that stays valid only until
    /// the next read from this file (no copy when it lies in the buffer).
    std::string_view readLineView();

    // Runs of lines, for a search that looks at many lines at once: the
    // reader hands out a run, the search looks through it, and the reader
    // consumes as much of it as the search is done with.

    /// The run of whole lines from the read position that already lie in
    /// the buffer, at most kMaxLineLength bytes in all (so no line in it is
    /// too long), as they stand in the file: with their line ends and any
    /// NUL or Ctrl-Z. Up to the first NUL or Ctrl-Z no byte is dropped and
    /// the data goes on, so each line there is one piece of the run, and a
    /// string free of CR and LF occurs in one of those lines exactly when
    /// it occurs in that part of the run. Empty where no whole line lies
    /// there; readLine then reads the next one. Nothing is consumed; the
    /// view is valid until the next read from this file.
    std::string_view nextRun();

    /// Consumes the lines of the run nextRun handed out that end before the
    /// byte at offset, where no NUL or Ctrl-Z comes before that byte: the
    /// whole run for its size, else up to the start of the line that holds
    /// that byte, which a readLine then reads.
    void consumeRun(std::size_t offset);

    /// True when the data has ended; looks at the next byte without
    /// consuming it, so a remaining run of NULs still counts as data.
    bool atEnd();

    /// How many bytes of the file reading has consumed: the offset of the
    /// next byte to read (of the Ctrl-Z, where one ended the data).
    std::int64_t position() const { return bufferStart_ + static_cast<std::int64_t>(begin_); }

    /// For a file from openOrCreateForScanning whose data has ended: takes the
    /// exclusive lock and goes back to where the data ended, so that
    /// reading goes on, by the same rules and to the file's end, with what
    /// other runs appended since the open (over a Ctrl-Z where the data
    /// ended at one that a record then overwrote); records may then be
    /// written as after openForAppending.
    void lockForAppending();

    /// Adds the bytes and CR LF to the record that close writes.
    void writeLine(std::string_view bytes);

    /// Writes the record and releases the file, which is released even when
    /// the write fails; a record on a file from openOrCreateForScanning without
    /// lockForAppending fails. A record that cannot be written whole is taken out
    /// again as far as it ends the file: a regular file is put back as it
    /// was, but for lines another writer appended meanwhile, which stay.
    /// Closing a file that had no record to write never fails.
    void close();

private:
    enum class Use { Read, Append, Scan };

    TextFile(sys::FileHandle fd, std::string path);

    static TextFile open(std::string_view name, Use use);
    void findAppendPosition(std::int64_t size);
    std::size_t readTail(char* tail, std::size_t size, std::int64_t offset);
    void checkWritten(std::string_view written, const sys::Landed& landed);
    void makeBuffer(std::int64_t size);
    bool fillBuffer();
    std::size_t lastLineEndBefore(std::size_t limit) const;
    void writeRecord();
    void appendInOnePiece(std::string_view record, std::string_view written, sys::Landed& landed);
    void putBack(const sys::Landed& landed) noexcept;

    OwnedFile handle_;
    std::string path_;

    // Reading.
    std::unique_ptr<char[]> storage_;
    char* buffer_ = nullptr;  // in storage_, at the start of a page
    std::size_t bufferSize_ = 0;
    std::size_t begin_ = 0;
    std::size_t runSize_ = 0;  // of the run nextRun handed out last
    std::size_t end_ = 0;
    std::int64_t bufferStart_ = 0;  // the offset in the file of the buffer's first byte
    // The size the file's server gave under the lock: a read that ends
    // before it came from a client's stale cache (0 for a file read
    // without a lock, which may shrink meanwhile).
    std::int64_t lockedSize_ = 0;
    // Where the reading of a file from openOrCreateForScanning ends until
    // lockForAppending: no run changes a byte before it (-1: no such end).
    std::int64_t scanEnd_ = -1;
    bool physicalEnd_ = false;
    bool dataEnded_ = false;
    // Holds a line that does not lie whole in the buffer; kept between
    // reads so that its memory is reused.
    std::string line_;

    // Appending.
    bool appendable_ = false;
    std::string output_;
    std::int64_t writePosition_ = 0;
    // The bytes before writePosition_ end in a line end, or there are none.
    bool startsLine_ = true;
    // What putting a failed record back restores: the size the file had
    // and its last bytes, from tailStart_, which the record may overwrite
    // (a Ctrl-Z and what follows it, or a record a stale end put it over).
    bool restorable_ = false;
    std::int64_t originalSize_ = 0;
    std::int64_t tailStart_ = 0;
    std::string tail_;
};

}  // namespace kestran
