#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "search/TextBytes.h"

// The fast searches, many bytes at a time: of a phone in the phone list
// (for check/PhoneMatch), of the bytes that end a line for the line reader
// (io/TextFileRead), and of a list's lines for the set-up check. Each runs
// the widest loop this processor has (ByteChunk.h), and the tests run each
// loop by name.

namespace kestran {

/// True for an upper-cased byte that a number is made of, as opposed to its
/// separators.
inline bool isLetterOrDigit(char upper) { return isUpperLetter(upper) || isAsciiDigit(upper); }

/// Which of the phone's bytes are tested at every place before the phone is
/// compared there whole.
enum class TestedBytes {
    Ends,           // the first and the last
    EndsAndMiddle,  // and one between them, for lists of neighbours
};

/// Whether the search also stops at a NUL or Ctrl-Z, as the search of a run
/// of lines must (see TextFile::nextRun); one line of text need not.
enum class AtNulOrCtrlZ { GoOn, Stop };

/// Which build of the search loop runs: the plain one, the AVX2 one, or the
/// widest this processor runs; a loop the processor does not run gives way
/// to the next narrower one. Asking costs: in a virtual machine each question
/// to the processor traps to the host, which on a small list can take
/// longer than the wider loop saves there. The tests run each loop by name.
enum class Loop { Plain, Avx2, Widest };

/// How one search goes.
struct Search {
    TestedBytes tested;
    AtNulOrCtrlZ atDropped;
    Loop loop;
};

/// A phone as the search tests it. The first and last byte always; on a list
// where many places pass those two, also one between them: the first of the
// run of letters and digits the phone ends with (the last group of a number
// such as 503-555-0142), else the middle byte. Callers close to each other
// share their first groups, so on a list of neighbours the first and last
// byte fit a tenth of the lines, and the last group's first byte turns down
// most of those.
struct PhoneTest {
    std::string_view upper;
    std::size_t middle = 0;
    bool letterAtEnds = false;    // the first or last byte is a letter
    bool letterInMiddle = false;  // so is the one between them

    /// Takes the upper-cased phone; an empty one is never searched for.
    explicit PhoneTest(std::string_view upperPhone);
};

/// The first place in the text where the phone occurs (or, when the search
/// stops there, where a NUL or Ctrl-Z lies), or npos; the phone neither
/// empty nor longer than the text. Tests many places at once and compares
/// the whole phone only where its tested bytes fit; adds the number of those
/// places to fits.
std::size_t findPhone(std::string_view text, const PhoneTest& phone, const Search& search, std::size_t& fits);

/// How the scan of a phone list searches its next run of lines: which of
/// the phone's bytes are tested, by what the runs before it let through,
/// and which loop, by how much of the list has been searched.
class SearchChoice {
public:
    /// The search for the next run of lines.
    Search next() const;
    /// Takes in how many places of the run just searched, of runSize bytes,
    /// the tested bytes fitted.
    void after(std::size_t runSize, std::size_t fits);

private:
    std::size_t manyFits() const;

    int runsWithMiddle_ = 0;
    std::size_t searched_ = 0;
};

// The searches the line reader makes in its buffer, a chunk at a time,
// since a line can be thousands of bytes long.

/// The first byte in [p, stop) that ends a line or the data or is dropped,
/// or stop.
const char* findSpecial(const char* p, const char* stop);

/// The first byte in [p, stop) that is not a NUL, or stop.
const char* findEndOfNuls(const char* p, const char* stop);

/// The last CR or LF in [start, stop), or nullptr when there is none; a
/// chunk at a time from the end.
const char* findLastLineEnd(const char* start, const char* stop);

/// What a run of lines holds up to its first NUL or Ctrl-Z, as the line
/// reader would read it.
struct RunCount {
    std::int64_t lines = 0;   ///< the lines that end before stop
    std::int64_t filled = 0;  ///< those of them that are not empty
    std::size_t stop = 0;     ///< the offset of the first NUL or Ctrl-Z, or the run's size
};

/// Counts the lines of a run (TextFile::nextRun) with that loop.
RunCount countLines(std::string_view run, Loop loop);

}  // namespace kestran
