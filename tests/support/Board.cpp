/*
 * Builds the texts and files that a run should leave, so that tests can compare whole screens and
 * whole boards. The smaller builders feed the larger: recordOf, maskedReport and maskedNotice give
 * the contents that recordedBoard joins to the starting files of boardFiles. A test can write
 * those starting files with setUp, run, and compare maskedFiles with recordedBoard. Both sides
 * carry the same letters in place of dates and times, so the clock does not matter.
 */
#include "tests/support/Board.h"

#include <regex>


namespace kestran::testing {

// The blocks follow the run's phases, and a failing phase keeps what came before it: a failed
// callers log still shows the adding report, and a failed sysop screen the creating notice too.
// kBoxBottom is added only for a duplicate whose records were all written.
std::string screenOf(Ending ending) {
    switch (ending) {
    case Ending::Configuration:
        return kConfigFailure + kCredits;
    case Ending::CallerAndList:
        return kHeader + kDropFileFailure + kCredits;
    case Ending::NameList:
        return kHeader + kDuplicate + kBoxStart + kNameListFailure + kCredits;
    case Ending::CallersLog:
        return kHeader + kDuplicate + kBoxStart + kAddingReport + kCallersLogFailure + kCredits;
    case Ending::SysopScreen:
        return kHeader + kDuplicate + kBoxStart + kAddingReport + kCreatingNotice + kSysopScreenFailure + kCredits;
    case Ending::NewNumber:
        return kHeader + kNewNumber + kSuccessTail + kCredits;
    case Ending::ReturningMember:
        return kHeader + kKnownCaller + kSuccessTail + kCredits;
    case Ending::Duplicate:
        return kHeader + kDuplicate + kBoxStart + kAddingReport + kCreatingNotice + kBoxBottom + kSuccessTail +
               kCredits;
    }
    return "";
}

// For "OTHER NAME" and "555-0100" this gives kListedBefore and a CR LF, the line that a
// duplicate's report must quote.
std::string recordOf(const std::string& name, const std::string& phone) {
    return dosLines({phone + " " + name + " Calling From ANYTOWN"});
}

// The lines come without line ends, and date and time go in as given, so a clock reading or masks
// will do. JOKER.DAT is fixed text, whatever name list the board configures.
std::vector<std::string> reportLines(const std::string& name, const std::string& phone,
                                     const std::string& listedBefore, const std::string& date,
                                     const std::string& time) {
    return {
        "***********************************************",
        "* - - - - -Kestran V1.1 Kestran Team- - - - - *",
        "***********************************************",
        std::string(79, '-'),
        "Found " + name + " Trying To Gain A Second Account On " + date,
        "Using The Phone Number " + phone + " And Added This Account To JOKER.DAT!!",
        "Listed Before As: " + listedBefore,
        "Time Was " + time + " When " + name + " Was Caught!",
        std::string(79, '-'),
    };
}

std::vector<std::string> noticeLines(NoticeForm form, const std::string& name, const std::string& phone,
                                     const std::string& listedBefore, const std::string& date,
                                     const std::string& time) {
    // The codes of the notice as each form writes them: the hosts' own, the
    // ANSI sequences of the same colours, and nothing.
    struct Codes {
        // Both lists below fill these fields by position, so a field moved here must move in each
        // of them; x0B, for one, pairs "@X0B" with the sequence for bright cyan. Codes{} leaves
        // all of them empty, which gives the plain form.
        std::string clear, x84, x0B, x0D, x08, x01, x0F, ok, end;
    };
    const Codes codes = form == NoticeForm::HostCodes
                            ? Codes{"@CLS@", "@X84", "@X0B", "@X0D", "@X08", "@X01", "@X0F", "@OK@", ""}
                        : form == NoticeForm::Ansi
                            ? Codes{"\033[2J\033[H", "\033[0;5;31;40m", "\033[0;1;36;40m", "\033[0;1;35;40m",
                                    "\033[0;1;30;40m", "\033[0;34;40m", "\033[0;1;37;40m", "", "\033[0m"}
                            : Codes{};
    const std::string banner = "     " + codes.x0B + "----------" + codes.x0D + "==========" + codes.x08 + "*" +
                               codes.x01 + " Kestran V1.1 Kestran Team " + codes.x08 + "*" + codes.x0D +
                               "==========" + codes.x0B + "----------";
    // The clear and end codes take a line of their own even when empty, so the notice has
    // seventeen lines in each form.
    return {
        codes.clear,
        "",
        "                               " + codes.x84 + "ATTENTION SYSOP!",
        "",
        "",
        banner,
        "",
        codes.x0F + "Found " + name + " Trying To Gain A Second Account On " + date,
        "Using The Phone Number " + phone + " And Added This Account To JOKER.DAT!!",
        "Listed Before As: " + listedBefore,
        "Time Was " + time + " When " + name + " Was Caught!",
        "",
        banner,
        "",
        "",
        codes.x08 + "                            Press Enter To Continue" + codes.ok,
        codes.end,
    };
}

std::string maskedReport(const std::string& name, const std::string& phone, const std::string& listedBefore) {
    return dosLines(reportLines(name, phone, listedBefore, "MM-DD-YYYY", "HH:MM:SS"));
}

std::string maskedNotice(const std::string& name, const std::string& phone, const std::string& listedBefore,
                         NoticeForm form) {
    return dosLines(noticeLines(form, name, phone, listedBefore, "MM-DD-YYYY", "HH:MM:SS"));
}

// The masks hold no digits, so the second pass can't touch what the first put in. A date needs
// two, two and four digits, so a phone such as 555-0100 stays as it is.
std::string masked(const std::string& bytes) {
    static const std::regex date("[0-9]{2}-[0-9]{2}-[0-9]{4}");
    static const std::regex time("[0-9]{2}:[0-9]{2}:[0-9]{2}");
    return std::regex_replace(std::regex_replace(bytes, date, "MM-DD-YYYY"), time, "HH:MM:SS");
}

std::map<std::string, std::string> maskedFiles(const Sandbox& board) {
    std::map<std::string, std::string> files = board.files();
    for (auto& [name, bytes] : files) bytes = masked(bytes);
    return files;
}

std::map<std::string, std::string> boardFiles(const std::string& nameList, const std::string& callersLog,
                                              const std::string& sysopScreen, bool known) {
    std::map<std::string, std::string> files{
        {"KESTRAN.CFG", dosLines({"TRIBBS.SYS", nameList, callersLog, sysopScreen})},
        {"TRIBBS.SYS", dropFile(kName, kPhone)},
    };
    // The listed number is kPhone under another name, which makes a run for kName a duplicate.
    // When not known, the map has no KESTRAN.DAT at all.
    if (known) files["KESTRAN.DAT"] = recordOf("OTHER NAME", kPhone);
    return files;
}

void setUp(const Sandbox& board, const std::map<std::string, std::string>& files) {
    for (const auto& [name, bytes] : files) board.write(name, bytes);
}

std::map<std::string, std::string> recordedBoard(bool known) {
    std::map<std::string, std::string> files = boardFiles("JOKER.DAT", "CALLERS.LOG", "SYSOP.ANS", known);
    if (!known) {
        files["KESTRAN.DAT"] = recordOf(kName, kPhone);
        return files;
    }
    // A duplicate adds nothing to the phone list: KESTRAN.DAT keeps the OTHER NAME record from
    // boardFiles.
    files["JOKER.DAT"] = dosLines({kName});
    files["CALLERS.LOG"] = maskedReport(kName, kPhone);
    files["SYSOP.ANS"] = maskedNotice(kName, kPhone);
    return files;
}

}  // namespace kestran::testing
