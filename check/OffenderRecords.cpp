#include "check/OffenderRecords.h"

#include <string>
#include <vector>

#include "check/OffenderTexts.h"
#include "io/Clock.h"
#include "io/TextFile.h"

namespace kestran {

namespace {

// Each file is opened, written and closed before the next begins; the
// append holds the file's lock, so nodes writing at once never mix lines.
void appendLines(const std::string& name, const std::vector<std::string>& lines) {
    TextFile file = TextFile::openForAppending(name);
    for (const std::string& line : lines) file.writeLine(line);
    file.close();
}

}  // namespace

void appendNameList(const Config& config, const CallerInfo& caller) {
    appendLines(config.nameListPath, {caller.name});
}

void appendCallersLog(const Config& config, const CallerInfo& caller) {
    appendLines(config.callersLogPath, callersLogReport(caller, readLocalClock));
}

void appendSysopNotice(const Config& config, const CallerInfo& caller) {
    appendLines(config.sysopScreenPath, sysopNotice(caller, readLocalClock));
}

}  // namespace kestran
