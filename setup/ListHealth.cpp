#include "setup/ListHealth.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <optional>
#include <string>

#include "check/PhoneMatch.h"
#include "io/DosBytes.h"
#include "io/FileFailure.h"
#include "io/HostPath.h"
#include "io/OwnedFile.h"
#include "io/System.h"
#include "io/TextFile.h"
#include "search/Search.h"

namespace kestran {

namespace {

// The first NUL or Ctrl-Z in [p, stop), or stop.
const char* findNulOrCtrlZ(const char* p, const char* stop) { return std::find_if(p, stop, isNulOrCtrlZ); }

// What the bytes themselves say, taken in file order, piece by piece.
class ByteFacts {
public:
    ByteFacts(ListHealth& health, std::int64_t size)
        : health_(health), tailStart_(std::max<std::int64_t>(0, size - TextFile::kAppendTailSize)) {}

    // A piece that holds no NUL or Ctrl-Z.
    void plain(std::string_view bytes) {
        if (bytes.empty()) return;
        endZeros();
        if (!appendPositionFound_) lastByteBeforeAppend_ = bytes.back();
    }

    void any(std::string_view bytes, std::int64_t offset) {
        const char* const end = bytes.data() + bytes.size();
        for (const char* p = bytes.data(); p != end;) {
            const char* special = findNulOrCtrlZ(p, end);
            plain({p, static_cast<std::size_t>(special - p)});
            p = special;
            if (p == end) break;
            const std::int64_t at = offset + (p - bytes.data());
            if (*p == kNul) {
                const char* nulsEnd = findEndOfNuls(p, end);
                if (zerosLength_ == 0) zerosStart_ = at;
                zerosLength_ += nulsEnd - p;
                p = nulsEnd;
                continue;
            }
            endZeros();
            if (firstCtrlZ_ < 0) firstCtrlZ_ = at;
            // Appending writes over the first Ctrl-Z in the tail, or after
            // the last byte; a Ctrl-Z before the tail ends every read short
            // of both.
            if (at >= tailStart_) appendPositionFound_ = true;
            if (!appendPositionFound_) lastByteBeforeAppend_ = kCtrlZ;
            ++p;
        }
    }

    // A run of NULs that is not read: a hole of a sparse file.
    void zeros(std::int64_t offset, std::int64_t length) {
        if (length <= 0) return;
        if (zerosLength_ == 0) zerosStart_ = offset;
        zerosLength_ += length;
    }

    void finish() {
        endZeros();
        if (firstCtrlZ_ >= 0 && firstCtrlZ_ < tailStart_) {
            health_.hiddenCtrlZ = firstCtrlZ_;
            health_.hiddenBytes = health_.size - firstCtrlZ_ - 1;
        }
        health_.unterminatedLastLine = lastByteBeforeAppend_ != kLineFeed && lastByteBeforeAppend_ != kCarriageReturn &&
            lastByteBeforeAppend_ != kCtrlZ;
    }

private:
    // The run of NULs so far has ended: a region, or stray bytes.
    void endZeros() {
        if (zerosLength_ >= kZeroRegionMinimum) {
            if (health_.zeroRun < 0) {
                health_.zeroRun = zerosStart_;
                health_.zeroRunLength = zerosLength_;
            }
        } else if (zerosLength_ > 0) {
            if (health_.firstStrayZero < 0) health_.firstStrayZero = zerosStart_;
            health_.strayZeros += zerosLength_;
        }
        zerosLength_ = 0;
    }

    ListHealth& health_;
    std::int64_t tailStart_;
    std::int64_t firstCtrlZ_ = -1;
    bool appendPositionFound_ = false;
    char lastByteBeforeAppend_ = kLineFeed;  // an empty list joins nothing
    std::int64_t zerosStart_ = 0;            // of the run of NULs that the last bytes were
    std::int64_t zerosLength_ = 0;           // its length so far, 0 after any other byte
};

// The bytes of [from, to) of the raw file, read again: those the reader
// took apart (a line it read alone drops its NULs) or never read. The holes
// of a sparse file are zeros that need no reading.
void rereadInto(ByteFacts& facts, const OwnedFile& raw, const std::string& path, std::int64_t from, std::int64_t to) {
    std::unique_ptr<char[]> buffer;
    while (from < to) {
        const sys::DataRange data = sys::dataFrom(raw.get(), from, to);
        facts.zeros(from, data.start - from);
        from = data.start;
        if (from >= to) return;
        if (!buffer) buffer = std::make_unique_for_overwrite<char[]>(TextFile::kReadBufferSize);
        const auto wanted = static_cast<std::size_t>(
            std::min<std::int64_t>(data.end - from, static_cast<std::int64_t>(TextFile::kReadBufferSize)));
        const std::size_t got = sys::readAt(raw.get(), buffer.get(), wanted, from, path);
        if (got == 0) return;
        facts.any({buffer.get(), got}, from);
        from += static_cast<std::int64_t>(got);
    }
}

}  // namespace

ListHealth examineList(std::string_view name, std::string_view phone) {
    ListHealth health;
    // The reader's file and a second open of the same name for the bytes
    // it takes apart, each tested for its kind, and every read bounded by
    // the size the file has now, so that neither a name swapped for a
    // device meanwhile nor a file that keeps growing can hold the check.
    TextFile list = TextFile::openForReading(name);
    const std::string path = hostPath(name);
    const OwnedFile raw = openToLookAt(path);
    const sys::FileStatus status = sys::fileStatus(raw.get(), path);
    if (status.kind != sys::FileKind::Regular) throw FileFailure{FileFailure::Reason::NotRegularFile, "open", path};
    health.size = status.size;
    ByteFacts facts(health, health.size);

    // The records as a run counts them, read with the runs' own reader:
    // whole runs of lines at a time, a line alone where it holds a NUL or
    // Ctrl-Z or does not lie whole in the buffer; the reader stops at the
    // first Ctrl-Z, and a line too long for it is where every run fails.
    std::int64_t lines = 0;
    bool readNextAlone = false;
    // The phone is looked for as the scan looks for it, in the same runs
    // and lines, so that a caller whose number no line holds needs no
    // second reading of the list; the scan itself answers for any other.
    std::optional<PhoneFinder> finder;
    if (!phone.empty()) finder.emplace(phone);
    bool phoneFound = false;
    while (!list.atEnd() && list.position() < health.size) {
        const std::int64_t start = list.position();
        const std::string_view run = readNextAlone ? std::string_view{} : list.nextRun();
        readNextAlone = false;
        if (!run.empty()) {
            const RunCount count = countLines(run, Loop::Widest);
            lines += count.lines;
            health.records += count.filled;
            // The lines before a NUL or Ctrl-Z; the one it lies in is read
            // alone next.
            if (finder && !phoneFound && finder->searchesRuns())
                phoneFound = finder->inRun(run.substr(0, count.stop)) != std::string_view::npos;
            if (count.stop == run.size()) {
                facts.plain(run);
                list.consumeRun(run.size());
            } else {
                facts.plain(run.substr(0, count.stop));
                list.consumeRun(count.stop);
                readNextAlone = true;
            }
            continue;
        }
        try {
            const std::string_view line = list.readLineView();
            if (!line.empty()) ++health.records;
            if (finder && !phoneFound) phoneFound = finder->inLine(line);
            ++lines;
        } catch (const FileFailure& failure) {
            // A line too long to read ends the count; a read that fails is
            // the file's failure.
            if (failure.reason != FileFailure::Reason::TooLong) throw;
            health.overLongLine = lines + 1;
            break;
        }
        rereadInto(facts, raw, path, start, std::min(list.position(), health.size));
    }
    if (health.overLongLine != 0) {
        // Where the reader gave up is somewhere inside that line: the bytes
        // are taken again from the start, on their own.
        ListHealth bytesOnly;
        bytesOnly.size = health.size;
        ByteFacts fresh(bytesOnly, health.size);
        rereadInto(fresh, raw, path, 0, health.size);
        fresh.finish();
        bytesOnly.records = health.records;
        bytesOnly.overLongLine = health.overLongLine;
        return bytesOnly;
    }
    // What the reader left: the bytes from a Ctrl-Z that ended the data.
    rereadInto(facts, raw, path, std::min(list.position(), health.size), health.size);
    facts.finish();
    // A phone that makes the scan read every line alone was not looked for
    // in the runs above by the scan's rules.
    health.phoneListed = !finder || !finder->searchesRuns() || phoneFound;
    return health;
}

std::vector<std::string> hidingFaults(const std::string& name, const ListHealth& health) {
    std::vector<std::string> faults;
    if (health.overLongLine != 0)
        faults.push_back(name + ": line " + std::to_string(health.overLongLine) + " is longer than " +
                         std::to_string(TextFile::kMaxLineLength) +
                         " bytes; every run fails until that line is split or shortened");
    if (health.hiddenCtrlZ >= 0)
        faults.push_back(name + ": a Ctrl-Z at byte " + std::to_string(health.hiddenCtrlZ) + " hides the " +
                         std::to_string(health.hiddenBytes) +
                         " bytes behind it; no run reads them, nor the records added there: remove that byte");
    return faults;
}

}  // namespace kestran
