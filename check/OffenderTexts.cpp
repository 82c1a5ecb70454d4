#include "check/OffenderTexts.h"

#include "check/Timestamp.h"
#include "check/Title.h"

namespace kestran {

namespace {

// The three sentences shared by the report and the notice.
std::string foundLine(const CallerInfo& caller, ClockSource clock) {
    return "Found " + defused(caller.name) + " Trying To Gain A Second Account On " + formatDate(clock());
}

std::string phoneLine(const CallerInfo& caller) {
    return "Using The Phone Number " + defused(caller.phone) + " And Added This Account To JOKER.DAT!!";
}

std::string timeLine(const CallerInfo& caller, ClockSource clock) {
    return "Time Was " + formatTime(clock()) + " When " + defused(caller.name) + " Was Caught!";
}

std::string banner() {
    return std::string(5, ' ') + "@X0B" + std::string(10, '-') + "@X0D" + std::string(10, '=') + "@X08*@X01 " +
           kTitle + " @X08*@X0D" + std::string(10, '=') + "@X0B" + std::string(10, '-');
}

}  // namespace

// The sysop reads the report and the notice on a terminal, through a host
// that acts on its own display codes (@X.. colours, @CLS@, @OK@): a
// caller's control bytes (escape sequences, backspaces) and at signs would
// run there, so each becomes a question mark. Bytes above 127 are the PC's
// own letters and stay.
std::string defused(std::string_view callerBytes) {
    std::string shown(callerBytes);
    for (char& c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127 || c == '@') c = '?';
    }
    return shown;
}

std::vector<std::string> callersLogReport(const CallerInfo& caller, ClockSource clock) {
    std::vector<std::string> lines;
    lines.push_back(std::string(47, '*'));
    lines.push_back(std::string("* - - - - -") + kTitle + "- - - - - *");
    lines.push_back(std::string(47, '*'));
    lines.push_back(std::string(79, '-'));
    lines.push_back(foundLine(caller, clock));
    lines.push_back(phoneLine(caller));
    lines.push_back(timeLine(caller, clock));
    lines.push_back(std::string(79, '-'));
    return lines;
}

std::vector<std::string> sysopNotice(const CallerInfo& caller, ClockSource clock) {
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
    lines.push_back(timeLine(caller, clock));
    lines.push_back("");
    lines.push_back(banner());
    lines.push_back("");
    lines.push_back("");
    lines.push_back("@X08" + std::string(28, ' ') + "Press Enter To Continue@OK@");
    lines.push_back("");
    return lines;
}

}  // namespace kestran
