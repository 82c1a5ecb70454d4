#pragma once

#include <cstddef>
#include <string_view>

#include "io/DosBytes.h"

// The search of a phone in a stretch of text, many places at a time, for
// the scan of the phone list (check/PhoneMatch).

namespace kestran {

/// The byte with a to z turned to A to Z.
inline char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

/// True for A to Z.
inline bool isUpperLetter(char c) { return c >= 'A' && c <= 'Z'; }

/// True for an upper-cased byte that a number is made of, as opposed to its
/// separators.
inline bool isLetterOrDigit(char upper) { return isUpperLetter(upper) || (upper >= '0' && upper <= '9'); }

/// Which of the phone's bytes are tested at every place before the phone is
/// compared there whole.
enum class TestedBytes {
    Ends,           // the first and the last
    EndsAndMiddle,  // and one between them, for lists of neighbours
};

/// Whether the search also stops at a NUL or Ctrl-Z, as the search of a run
/// of lines must (see TextFile::peekLines); one line of text need not.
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

}  // namespace kestran
