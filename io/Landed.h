#pragma once

#include <cstdint>

namespace kestran::sys {

/// Where the bytes of one write lie in the file: from start up to end, as
/// far as they got when the write failed. After a write at the end, the
/// run of them that came last when another writer's bytes fell in between.
struct Landed {
    std::int64_t start = -1;
    std::int64_t end = -1;

    /// Takes in the next part of the write, of size bytes, that ended at
    /// partEnd; true when it follows the part before it (or is the first),
    /// false when another writer's bytes came between, so that the bytes
    /// are no longer in one piece and the run that came last starts anew.
    bool addPart(std::int64_t size, std::int64_t partEnd) {
        const std::int64_t partStart = partEnd - size;
        const bool follows = end < 0 || partStart == end;
        if (partStart != end) start = partStart;
        end = partEnd;
        return follows;
    }
};

}  // namespace kestran::sys
