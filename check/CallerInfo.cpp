#include "check/CallerInfo.h"

#include "check/PhoneMatch.h"
#include "io/HostPath.h"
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

// DORINFO1.DEF to DORINFO9.DEF and beyond: one node character between the
// stem and the extension, whatever that character is.
bool isDorinfoName(std::string_view upperName) {
    return upperName.size() == 12 && upperName.starts_with("DORINFO") && upperName.ends_with(".DEF");
}

bool isWithoutPhone(std::string_view upperName) {
    return upperName == "DOOR32.SYS" || upperName == "CHAIN.TXT" || upperName == "PCBOARD.SYS" ||
           upperName == "DOORFILE.SR" || isDorinfoName(upperName);
}

}  // namespace

DropFileFormat dropFileFormat(std::string_view dropFilePath) {
    const std::string upperName = upperCaseAscii(fileNamePart(dropFilePath));
    if (upperName == "DOOR.SYS") return DropFileFormat::DoorSys;
    if (isWithoutPhone(upperName)) return DropFileFormat::WithoutPhone;
    return DropFileFormat::TribbsSys;
}

std::string dropFileName(std::string_view dropFilePath) {
    switch (dropFileFormat(dropFilePath)) {
    case DropFileFormat::DoorSys: return "DOOR.SYS";
    case DropFileFormat::WithoutPhone: return upperCaseAscii(fileNamePart(dropFilePath));
    case DropFileFormat::TribbsSys: break;
    }
    return "TRIBBS.SYS";
}

CallerInfo readCallerInfo(const Config& config) {
    const DropFileFormat format = dropFileFormat(config.dropFilePath);
    // Nothing in it is a phone, so it is not even opened.
    if (format == DropFileFormat::WithoutPhone) return {};
    const DropFileLayout& layout = format == DropFileFormat::DoorSys ? kDoorSys : kTribbsSys;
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
