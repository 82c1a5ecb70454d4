#include "check/CallerInfo.h"

#include "check/PhoneMatch.h"
#include "io/TextFile.h"

namespace kestran {

namespace {

// Where the three facts stand in each format, counting from 1, and how many
// lines must be there: a shorter file is not one the host finished writing.
struct DropFileLayout {
    int lineCount;
    int nameLine;
    int phoneLine;
    int locationLine;
};

constexpr DropFileLayout kTribbsSys{10, 2, 8, 9};
constexpr DropFileLayout kDoorSys{12, 10, 12, 11};

std::string_view fileNamePart(std::string_view path) {
    if (path.size() >= 2 && path[1] == ':' && ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z'))
        path.remove_prefix(2);
    std::size_t separator = path.find_last_of("/\\");
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

}  // namespace

DropFileFormat dropFileFormat(std::string_view dropFilePath) {
    return upperCaseAscii(fileNamePart(dropFilePath)) == "DOOR.SYS" ? DropFileFormat::DoorSys
                                                                    : DropFileFormat::TribbsSys;
}

const char* dropFileName(DropFileFormat format) {
    return format == DropFileFormat::DoorSys ? "DOOR.SYS" : "TRIBBS.SYS";
}

CallerInfo readCallerInfo(const Config& config) {
    const DropFileLayout& layout =
        dropFileFormat(config.dropFilePath) == DropFileFormat::DoorSys ? kDoorSys : kTribbsSys;
    TextFile file = TextFile::openForReading(config.dropFilePath);
    CallerInfo caller;
    // The lines after the last one needed are never read.
    for (int lineNumber = 1; lineNumber <= layout.lineCount; ++lineNumber) {
        std::string line = file.readLine();
        if (lineNumber == layout.nameLine) caller.name = std::move(line);
        else if (lineNumber == layout.phoneLine) caller.phone = std::move(line);
        else if (lineNumber == layout.locationLine) caller.location = std::move(line);
    }
    file.close();
    return caller;
}

}  // namespace kestran
