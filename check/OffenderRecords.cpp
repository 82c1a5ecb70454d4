#include "check/OffenderRecords.h"

#include <string>
#include <vector>

#include "check/NoticeForm.h"
#include "check/OffenderTexts.h"
#include "io/System.h"
#include "io/TextFile.h"

namespace kestran {

namespace {

// The append holds the file's lock, so nodes writing at once never mix
// lines, and what is not closed is not written.
void appendLines(const std::string& name, const std::vector<std::string>& lines) {
    TextFile file = TextFile::openForAppending(name);
    for (const std::string& line : lines) file.writeLine(line);
    file.close();
}

}  // namespace

void addToNameList(const Config& config, const CallerInfo& caller) { appendLines(config.nameListPath, {caller.name}); }

void addToCallersLog(const Config& config, const CallerInfo& caller, std::string_view listedBefore) {
    appendLines(config.callersLogPath, callersLogReport(caller, listedBefore, sys::localClock));
}

void addSysopNotice(const Config& config, const CallerInfo& caller, std::string_view listedBefore) {
    const NoticeForm form = noticeFormFor(config.sysopScreenPath);
    appendLines(config.sysopScreenPath, sysopNotice(caller, listedBefore, form, sys::localClock));
}

}  // namespace kestran
