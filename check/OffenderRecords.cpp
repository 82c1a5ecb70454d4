#include "check/OffenderRecords.h"

#include <string>
#include <vector>

#include "check/OffenderTexts.h"
#include "io/Clock.h"
#include "io/TextFile.h"

namespace kestran {

namespace {

constexpr const char* kBoxTop = " ----------------------------------";
constexpr const char* kAddingName = "| ADDING NAME TO JOKER.DAT !!!     |";
constexpr const char* kAddingReport = "| ADDING TO CALLERS.LOG !!!        |";
constexpr const char* kCreatingNotice = "| CREATING SYSOP LOGON SCREEN !!!  |";
constexpr const char* kBoxBottom = " ---------------------------------- ";

// Each file is opened, written and closed before the next begins; the
// append holds the file's lock, so nodes writing at once never mix lines.
void appendLines(const std::string& name, const std::vector<std::string>& lines) {
    TextFile file = TextFile::openForAppending(name);
    for (const std::string& line : lines) file.writeLine(line);
    file.close();
}

}  // namespace

void recordOffender(const Config& config, const CallerInfo& caller, Console& console, FailurePhase& phase) {
    console.setColour(pc::kWhite, pc::kBlack);
    console.writeLine(kBoxTop);
    console.writeLine(kAddingName);

    phase = FailurePhase::NameList;
    appendLines(config.nameListPath, {caller.name});
    console.setColour(pc::kWhite, pc::kBlack);
    console.writeLine(kAddingReport);

    phase = FailurePhase::CallersLog;
    appendLines(config.callersLogPath, callersLogReport(caller, readLocalClock));
    console.setColour(pc::kWhite, pc::kBlack);
    console.writeLine(kCreatingNotice);

    phase = FailurePhase::SysopScreen;
    appendLines(config.sysopScreenPath, sysopNotice(caller, readLocalClock));
    console.setColour(pc::kWhite, pc::kBlack);
    console.writeLine(kBoxBottom);
}

}  // namespace kestran
