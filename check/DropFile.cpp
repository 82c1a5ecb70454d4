#include "check/DropFile.h"

#include "io/HostPath.h"
#include "io/TextFile.h"
#include "search/TextBytes.h"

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

// DORINFO1.DEF, DORINFOA.DEF, and from node 10 on DORINFO10.DEF up to
// DORINFO255.DEF: one to three letters or digits between the stem and the
// extension.
bool isDorinfoName(std::string_view upperName) {
    constexpr std::string_view kStem = "DORINFO";
    constexpr std::string_view kExtension = ".DEF";
    if (!upperName.starts_with(kStem) || !upperName.ends_with(kExtension)) return false;
    if (upperName.size() < kStem.size() + kExtension.size()) return false;
    const std::string_view node = upperName.substr(kStem.size(), upperName.size() - kStem.size() - kExtension.size());
    if (node.empty() || node.size() > 3) return false;
    for (char c : node)
        if (!isAsciiLetterOrDigit(c)) return false;
    return true;
}

bool isWithoutPhone(std::string_view upperName) {
    return upperName == "DOOR32.SYS" || upperName == "CHAIN.TXT" || upperName == "PCBOARD.SYS" ||
           upperName == "DOORFILE.SR" || isDorinfoName(upperName);
}

}  // namespace

DropFileFormat dropFileFormat(std::string_view dropFilePath) {
    const std::string upperName = upperCaseAscii(resolvedFileNamePart(dropFilePath));
    if (upperName == "DOOR.SYS") return DropFileFormat::DoorSys;
    if (isWithoutPhone(upperName)) return DropFileFormat::WithoutPhone;
    return DropFileFormat::TribbsSys;
}

std::string dropFileName(std::string_view dropFilePath) {
    switch (dropFileFormat(dropFilePath)) {
    case DropFileFormat::DoorSys: return "DOOR.SYS";
    case DropFileFormat::WithoutPhone:
        return upperCaseAscii(resolvedFileNamePart(dropFilePath));
    case DropFileFormat::TribbsSys: break;
    }
    return "TRIBBS.SYS";
}

int dropFileLinesNeeded(DropFileFormat format) {
    switch (format) {
    case DropFileFormat::DoorSys: return kDoorSys.lineCount;
    case DropFileFormat::WithoutPhone: return 0;
    case DropFileFormat::TribbsSys: break;
    }
    return kTribbsSys.lineCount;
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
