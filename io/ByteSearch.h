#pragma once

// The searches the line reader makes in its buffer, a chunk of bytes at a
// time (ByteChunk.h), since a line can be thousands of bytes long.

namespace kestran {

/// The first byte in [p, stop) that ends a line or the data or is dropped,
/// or stop.
const char* findSpecial(const char* p, const char* stop);

/// The first byte in [p, stop) that is not a NUL, or stop.
const char* findEndOfNuls(const char* p, const char* stop);

/// The last CR or LF in [start, stop), or nullptr when there is none; a
/// chunk at a time from the end.
const char* findLastLineEnd(const char* start, const char* stop);

}  // namespace kestran
