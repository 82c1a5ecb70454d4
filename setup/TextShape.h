#pragma once

#include <string>
#include <string_view>

namespace kestran {

/// The line ends a text file uses.
enum class LineEnds { None, CrLf, Lf, Cr, Mixed };

/// How many lines a run reads of a small text file, and its line ends.
struct TextShape {
    int lines = 0;  ///< counted up to the limit given
    LineEnds lineEnds = LineEnds::None;
    int overLongLine = 0;   ///< number of a line too long for the runs' reader, where counting stopped; 0 for none
    std::string firstLine;  ///< as the runs read it
};

/// Counts the lines the runs' reader gives, at most lineLimit, up to one
/// too long to read, and names the line ends among the first bytes; throws
/// FileFailure when the file is no regular file or cannot be opened or read.
TextShape textShape(std::string_view name, int lineLimit);

}  // namespace kestran
