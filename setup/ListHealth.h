#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestran {

/// A run of at least this many NUL bytes is a region that a crash or a full
/// disk left zero-filled, where a record stood; fewer stand where an editor
/// or a host put them, and the runs drop them unharmed.
inline constexpr std::int64_t kZeroRegionMinimum = 512;

/// What the set-up check finds in a phone list: what the runs read of it
/// and the faults in its bytes that make them miss callers.
struct ListHealth {
    std::int64_t size = 0;
    std::int64_t records = 0;       ///< lines that are not empty, up to where the runs stop reading
    std::int64_t overLongLine = 0;  ///< number of a line too long to read (every run fails), 0 for none
    std::int64_t hiddenCtrlZ = -1;  ///< offset of a Ctrl-Z that appending never reaches, -1 for none
    std::int64_t hiddenBytes = 0;   ///< the bytes behind it, which no run reads
    bool unterminatedLastLine = false;
    std::int64_t zeroRun = -1;  ///< offset of the first zero-filled region (kZeroRegionMinimum), -1 for none
    std::int64_t zeroRunLength = 0;
    std::int64_t strayZeros = 0;       ///< NUL bytes in shorter runs, anywhere in the file
    std::int64_t firstStrayZero = -1;  ///< offset of the first of them, -1 for none
    /// False only where a phone was looked for and no line the runs read
    /// holds it, as a run for that phone would find it new.
    bool phoneListed = true;
};

/// Reads the list with the runs' own line reader and then byte by byte,
/// changing nothing, in one pass where it can; looks for the phone in the
/// lines read, unless it is empty. Throws FileFailure when the list cannot
/// be opened or read.
ListHealth examineList(std::string_view name, std::string_view phone = {});

/// The faults that keep runs from reading records (a line over the limit,
/// a Ctrl-Z that hides bytes), each as the set-up check names it for the
/// list of that name; none when the list has neither.
std::vector<std::string> hidingFaults(const std::string& name, const ListHealth& health);

}  // namespace kestran
