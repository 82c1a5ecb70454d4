#include "check/ListHealth.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <string>

#include "io/ByteChunk.h"
#include "io/ByteSearch.h"
#include "io/DosBytes.h"
#include "io/FileFailure.h"
#include "io/HostPath.h"
#include "io/System.h"
#include "io/TextFile.h"

namespace kestran {

namespace {

using Chunk = PlainChunks::Chunk;
constexpr std::size_t kChunkSize = PlainChunks::kSize;

// Lines and the lines that are not empty in a run of whole lines free of
// NUL and Ctrl-Z, as the reader splits them, up to the first NUL or Ctrl-Z
// (where counting stops, at stop). A line that is not empty is one run of
// bytes other than CR and LF, so those runs are counted where they begin;
// a line end is a CR, or a LF that does not follow one.
struct RunCount {
    std::int64_t lines = 0;
    std::int64_t filled = 0;
    std::size_t stop = 0;
};

RunCount countLines(std::string_view run) {
    RunCount count;
    Chunk carriageReturn, lineFeed, nul, ctrlZ, chunk;
    fillChunk(carriageReturn, kCarriageReturn);
    fillChunk(lineFeed, kLineFeed);
    fillChunk(nul, kNul);
    fillChunk(ctrlZ, kCtrlZ);
    // The byte before the first of the chunk: the run starts a line.
    std::uint32_t lineEndBefore = 1, carriageReturnBefore = 0;
    std::size_t at = 0;
    for (; run.size() - at >= kChunkSize; at += kChunkSize) {
        loadChunk(chunk, run.data() + at);
        if (PlainChunks::bits((chunk == nul) | (chunk == ctrlZ))) break;
        const std::uint32_t cr = PlainChunks::bits(chunk == carriageReturn);
        const std::uint32_t lf = PlainChunks::bits(chunk == lineFeed);
        const std::uint32_t ends = cr | lf;
        count.filled += std::popcount(~ends & ((ends << 1) | lineEndBefore) & 0xFFFFu);
        count.lines += std::popcount(cr) + std::popcount(lf & ~((cr << 1) | carriageReturnBefore));
        lineEndBefore = ends >> (kChunkSize - 1);
        carriageReturnBefore = cr >> (kChunkSize - 1);
    }
    for (; at < run.size() && !isNulOrCtrlZ(run[at]); ++at) {
        const char c = run[at];
        if (!isLineEnd(c) && lineEndBefore) ++count.filled;
        if (c == kCarriageReturn || (c == kLineFeed && !carriageReturnBefore)) ++count.lines;
        lineEndBefore = isLineEnd(c);
        carriageReturnBefore = c == kCarriageReturn;
    }
    count.stop = at;
    // The line that the NUL or Ctrl-Z lies in is left to the reader.
    if (at < run.size() && !lineEndBefore) --count.filled;
    return count;
}

// The records as a run counts them, read with the runs' own reader: whole
// runs of lines at a time, a line alone where it holds a NUL or Ctrl-Z or
// does not lie whole in the buffer; the reader stops at the first Ctrl-Z,
// and a line too long for it is where every run fails.
void readAsRunsDo(std::string_view name, ListHealth& health) {
    TextFile list = TextFile::openForReading(name);
    std::int64_t lines = 0;
    bool readNextAlone = false;
    while (!list.atEnd()) {
        const std::string_view run = readNextAlone ? std::string_view{} : list.peekLines();
        readNextAlone = false;
        if (!run.empty()) {
            const RunCount count = countLines(run);
            lines += count.lines;
            health.records += count.filled;
            if (count.stop == run.size()) {
                list.skipPeeked(run.size());
            } else {
                list.skipLinesBefore(count.stop);
                readNextAlone = true;
            }
            continue;
        }
        try {
            if (!list.readLineView().empty()) ++health.records;
            ++lines;
        } catch (const FileFailure& failure) {
            // Inside the data the reader refuses a line only for its length;
            // a failing read carries the system's error instead.
            if (failure.error != 0) throw;
            health.overLongLine = lines + 1;
            return;
        }
    }
    list.close();
}

// The first NUL or Ctrl-Z in [p, stop), or stop; eight chunks are tested
// with one branch, since most lists hold neither.
const char* findNulOrCtrlZ(const char* p, const char* stop) {
    constexpr std::size_t kStepSize = 8 * kChunkSize;
    for (; static_cast<std::size_t>(stop - p) >= kStepSize; p += kStepSize) {
        Chunk joined, flags, chunk;
        loadChunk(chunk, p);
        PlainChunks::markNulOrCtrlZ(joined, chunk);
        for (std::size_t k = 1; k != kStepSize / kChunkSize; ++k) {
            loadChunk(chunk, p + k * kChunkSize);
            PlainChunks::markNulOrCtrlZ(flags, chunk);
            joined |= flags;
        }
        if (PlainChunks::bits(joined) != 0) break;
    }
    return std::find_if(p, stop, isNulOrCtrlZ);
}

}  // namespace

ListHealth examineList(std::string_view name) {
    ListHealth health;
    readAsRunsDo(name, health);

    // The bytes themselves, from a file opened again: the reader drops NULs
    // and stops at a Ctrl-Z. Only as far as the size it has now, so that
    // neither a name swapped for a device meanwhile nor a file that keeps
    // growing can hold the check.
    const std::string path = hostPath(name);
    const sys::ReadOnlyFile file(path);
    const sys::FileStatus status = sys::fileStatus(file.handle, path);
    if (status.kind != sys::FileKind::Regular) throw FileFailure{"not a regular file", path, 0};
    health.size = status.size;
    // Appending writes over the first Ctrl-Z in the tail, or after the last
    // byte; a Ctrl-Z before the tail ends every read short of both.
    const std::int64_t tailStart = std::max<std::int64_t>(0, health.size - TextFile::kAppendTailSize);
    std::int64_t firstCtrlZ = -1;
    bool appendPositionFound = false;
    char lastByteBeforeAppend = kLineFeed;  // an empty list joins nothing
    bool inZeroRun = false;

    auto buffer = std::make_unique_for_overwrite<char[]>(TextFile::kReadBufferSize);
    std::int64_t offset = 0;
    while (offset < health.size) {
        const auto wanted = static_cast<std::size_t>(
            std::min<std::int64_t>(health.size - offset, static_cast<std::int64_t>(TextFile::kReadBufferSize)));
        const std::size_t got = sys::readSome(file.handle, buffer.get(), wanted, path);
        if (got == 0) break;
        const char* const end = buffer.get() + got;
        for (const char* p = buffer.get(); p != end;) {
            const char* special = findNulOrCtrlZ(p, end);
            if (special != p) {
                inZeroRun = false;
                if (!appendPositionFound) lastByteBeforeAppend = special[-1];
                p = special;
                if (p == end) break;
            }
            const std::int64_t at = offset + (p - buffer.get());
            if (*p == kNul) {
                const char* nulsEnd = findEndOfNuls(p, end);
                if (health.zeroRun < 0) {
                    health.zeroRun = at;
                    inZeroRun = true;
                }
                if (inZeroRun) health.zeroRunLength += nulsEnd - p;
                p = nulsEnd;
                continue;
            }
            inZeroRun = false;
            if (firstCtrlZ < 0) firstCtrlZ = at;
            if (at >= tailStart) appendPositionFound = true;
            if (!appendPositionFound) lastByteBeforeAppend = kCtrlZ;
            ++p;
        }
        offset += static_cast<std::int64_t>(got);
    }
    if (firstCtrlZ >= 0 && firstCtrlZ < tailStart) {
        health.hiddenCtrlZ = firstCtrlZ;
        health.hiddenBytes = health.size - firstCtrlZ - 1;
    }
    health.unterminatedLastLine =
        lastByteBeforeAppend != kLineFeed && lastByteBeforeAppend != kCarriageReturn && lastByteBeforeAppend != kCtrlZ;
    return health;
}

}  // namespace kestran
