#include "setup/TextShape.h"

#include <string>

#include "search/TextBytes.h"
#include "io/FileFailure.h"
#include "io/HostPath.h"
#include "io/OwnedFile.h"
#include "io/System.h"
#include "io/TextFile.h"

namespace kestran {

namespace {

// Enough for the few lines of a configuration or a drop file.
constexpr std::size_t kLookedAt = 64 * 1024;

LineEnds lineEndsOf(std::string_view bytes) {
    bool crLf = false, lf = false, cr = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == kCarriageReturn && i + 1 < bytes.size() && bytes[i + 1] == kLineFeed) {
            crLf = true;
            ++i;
        } else if (bytes[i] == kCarriageReturn) {
            cr = true;
        } else if (bytes[i] == kLineFeed) {
            lf = true;
        }
    }
    const int kinds = int{crLf} + int{lf} + int{cr};
    if (kinds == 0) return LineEnds::None;
    if (kinds > 1) return LineEnds::Mixed;
    return crLf ? LineEnds::CrLf : lf ? LineEnds::Lf : LineEnds::Cr;
}

}  // namespace

TextShape textShape(std::string_view name, int lineLimit) {
    TextShape shape;
    TextFile file = TextFile::openForReading(name);
    while (shape.lines < lineLimit && !file.atEnd()) {
        try {
            const std::string_view line = file.readLineView();
            if (shape.lines == 0) shape.firstLine = line;
        } catch (const FileFailure& failure) {
            // A line too long to read ends the count; a read that fails is
            // the file's failure.
            if (failure.reason != FileFailure::Reason::TooLong) throw;
            shape.overLongLine = shape.lines + 1;
            break;
        }
        ++shape.lines;
    }
    file.close();

    const std::string path = hostPath(name);
    const OwnedFile raw = openToLookAt(path);
    // The name may lead elsewhere by now; only a file has an end to read to.
    if (sys::fileStatus(raw.get(), path).kind != sys::FileKind::Regular)
        throw FileFailure{FileFailure::Reason::NotRegularFile, "open", path};
    std::string bytes(kLookedAt, '\0');
    bytes.resize(sys::readAt(raw.get(), bytes.data(), bytes.size(), 0, path));
    // What follows a Ctrl-Z is never read, so its line ends do not count.
    shape.lineEnds = lineEndsOf(std::string_view(bytes).substr(0, bytes.find(kCtrlZ)));
    return shape;
}

}  // namespace kestran
