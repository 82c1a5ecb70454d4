#include "check/OffenderTexts.h"

#include "check/SafeText.h"
#include "check/Timestamp.h"
#include "check/Title.h"

namespace kestran {

namespace {

// How much of the matched list line the records show: enough for a
// record's number, name and the start of its place, short enough for one
// line of the sysop's screen with its label.
constexpr std::size_t kListedBeforeLength = 60;

// The sentences shared by the report and the notice.
std::string foundLine(const CallerInfo& caller, ClockSource clock) {
    return "Found " + defused(caller.name) + " Trying To Gain A Second Account On " + formatDate(clock());
}

std::string phoneLine(const CallerInfo& caller) {
    return "Using The Phone Number " + defused(caller.phone) + " And Added This Account To JOKER.DAT!!";
}

// The list line is another caller's bytes, or a hand-edited line: cut
// first, so that a control byte just past the cut cannot count, then shown
// like the caller's.
std::string listedBeforeLine(std::string_view listedBefore) {
    return "Listed Before As: " + defused(listedBefore.substr(0, kListedBeforeLength));
}

std::string timeLine(const CallerInfo& caller, ClockSource clock) {
    return "Time Was " + formatTime(clock()) + " When " + defused(caller.name) + " Was Caught!";
}

std::string banner() {
    return std::string(5, ' ') + "@X0B" + std::string(10, '-') + "@X0D" + std::string(10, '=') + "@X08*@X01 " +
           kTitle + " @X08*@X0D" + std::string(10, '=') + "@X0B" + std::string(10, '-');
}

}  // namespace

std::vector<std::string> callersLogReport(const CallerInfo& caller, std::string_view listedBefore, ClockSource clock) {
    std::vector<std::string> lines;
    lines.push_back(std::string(47, '*'));
    lines.push_back(std::string("* - - - - -") + kTitle + "- - - - - *");
    lines.push_back(std::string(47, '*'));
    lines.push_back(std::string(79, '-'));
    lines.push_back(foundLine(caller, clock));
    lines.push_back(phoneLine(caller));
    lines.push_back(listedBeforeLine(listedBefore));
    lines.push_back(timeLine(caller, clock));
    lines.push_back(std::string(79, '-'));
    return lines;
}

std::vector<std::string> sysopNotice(const CallerInfo& caller, std::string_view listedBefore, NoticeForm form,
                                     ClockSource clock) {
    std::vector<std::string> lines;
    lines.push_back("@CLS@");
    lines.push_back("");
    lines.push_back(std::string(31, ' ') + "@X84ATTENTION SYSOP!");
    lines.push_back("");
    lines.push_back("");
    lines.push_back(banner());
    lines.push_back("");
    lines.push_back("@X0F" + foundLine(caller, clock));
    lines.push_back(phoneLine(caller));
    lines.push_back(listedBeforeLine(listedBefore));
    lines.push_back(timeLine(caller, clock));
    lines.push_back("");
    lines.push_back(banner());
    lines.push_back("");
    lines.push_back("");
    lines.push_back("@X08" + std::string(28, ' ') + "Press Enter To Continue@OK@");
    for (std::string& line : lines) line = inNoticeForm(line, form);
    lines.push_back(noticeEnd(form));
    return lines;
}

}  // namespace kestran
