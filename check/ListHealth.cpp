#include "check/ListHealth.h"

#include <algorithm>
#include <memory>
#include <string>

#include "io/DosBytes.h"
#include "io/FileFailure.h"
#include "io/HostPath.h"
#include "io/System.h"
#include "io/TextFile.h"

namespace kestran {

namespace {

// The records as a run counts them: the reader stops at the first Ctrl-Z,
// and a line too long for it is where every run fails.
void readAsRunsDo(std::string_view name, ListHealth& health) {
    TextFile list = TextFile::openForReading(name);
    for (std::int64_t lineNumber = 1; !list.atEnd(); ++lineNumber) {
        try {
            if (!list.readLineView().empty()) ++health.records;
        } catch (const FileFailure& failure) {
            // Inside the data the reader refuses a line only for its length;
            // a failing read carries the system's error instead.
            if (failure.error != 0) throw;
            health.overLongLine = lineNumber;
            return;
        }
    }
    list.close();
}

}  // namespace

ListHealth examineList(std::string_view name) {
    ListHealth health;
    readAsRunsDo(name, health);

    const std::string path = hostPath(name);
    const sys::ReadOnlyFile file(path);
    health.size = sys::fileStatus(file.handle, path).size;
    // Appending writes over the first Ctrl-Z in the tail, or after the last
    // byte; a Ctrl-Z before the tail ends every read short of both.
    const std::int64_t tailStart = std::max<std::int64_t>(0, health.size - TextFile::kAppendTailSize);
    std::int64_t firstCtrlZ = -1;
    bool appendPositionFound = false;
    char lastByteBeforeAppend = kLineFeed;  // an empty list joins nothing
    bool inZeroRun = false;

    constexpr std::size_t kChunkSize = 256 * 1024;
    auto buffer = std::make_unique_for_overwrite<char[]>(kChunkSize);
    std::int64_t offset = 0;
    while (std::size_t got = sys::readSome(file.handle, buffer.get(), kChunkSize, path)) {
        for (std::size_t i = 0; i < got; ++i, ++offset) {
            const char byte = buffer[i];
            if (byte == kNul) {
                if (health.zeroRun < 0) {
                    health.zeroRun = offset;
                    inZeroRun = true;
                }
                if (inZeroRun) ++health.zeroRunLength;
                continue;
            }
            inZeroRun = false;
            if (byte == kCtrlZ && firstCtrlZ < 0) firstCtrlZ = offset;
            if (byte == kCtrlZ && offset >= tailStart) appendPositionFound = true;
            if (!appendPositionFound) lastByteBeforeAppend = byte;
        }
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
