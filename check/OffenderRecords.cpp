#include "check/OffenderRecords.h"

#include <string>
#include <vector>

#include "check/NoticeForm.h"
#include "check/OffenderTexts.h"
#include "io/Clock.h"
#include "io/TextFile.h"

namespace kestran {

namespace {

// Each inner line of the box names the record step that follows it.
constexpr const char* kAddingName = "| ADDING NAME TO JOKER.DAT !!!     |";
constexpr const char* kAddingReport = "| ADDING TO CALLERS.LOG !!!        |";
constexpr const char* kCreatingNotice = "| CREATING SYSOP LOGON SCREEN !!!  |";

void showBoxLine(Console& console, const char* line) {
    console.setColour(pc::kWhite, pc::kBlack);
    console.writeLine(line);
}

// Each step may wait for another run's lock, so the line that names it is
// on the screen before the step begins.
void beginStep(Console& console, OffenderStep step, const StepStarted& started) {
    console.flush();
    started(step);
}

// The append holds the file's lock, so nodes writing at once never mix
// lines, and what is not closed is not written.
void appendLines(const std::string& name, const std::vector<std::string>& lines) {
    TextFile file = TextFile::openForAppending(name);
    for (const std::string& line : lines) file.writeLine(line);
    file.close();
}

}  // namespace

void recordOffender(const Config& config, const CallerInfo& caller, std::string_view listedBefore, Console& console,
                    const StepStarted& started) {
    showBoxLine(console, kBoxTop);
    console.writeLine(kAddingName);
    beginStep(console, OffenderStep::NameList, started);
    appendLines(config.nameListPath, {caller.name});

    showBoxLine(console, kAddingReport);
    beginStep(console, OffenderStep::CallersLog, started);
    appendLines(config.callersLogPath, callersLogReport(caller, listedBefore, readLocalClock));

    showBoxLine(console, kCreatingNotice);
    beginStep(console, OffenderStep::SysopScreen, started);
    const NoticeForm form = noticeFormFor(config.sysopScreenPath);
    appendLines(config.sysopScreenPath, sysopNotice(caller, listedBefore, form, readLocalClock));

    showBoxLine(console, kBoxBottom);
}

}  // namespace kestran
