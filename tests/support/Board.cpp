#include "tests/support/Board.h"

#include <regex>

#include "check/Title.h"

namespace kestran::testing {

namespace {

std::string banner() {
    return std::string(5, ' ') + "@X0B" + std::string(10, '-') + "@X0D" + std::string(10, '=') + "@X08*@X01 " +
           kTitle + " @X08*@X0D" + std::string(10, '=') + "@X0B" + std::string(10, '-');
}

}  // namespace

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
    case Ending::Duplicate:
        return kHeader + kDuplicate + kBoxStart + kAddingReport + kCreatingNotice + kBoxBottom + kSuccessTail +
               kCredits;
    }
    return "";
}

std::string recordOf(const std::string& name, const std::string& phone) {
    return dosLines({phone + " " + name + " Calling From ANYTOWN"});
}

std::string maskedReport(const std::string& name, const std::string& phone) {
    return dosLines({
        std::string(47, '*'),
        std::string("* - - - - -") + kTitle + "- - - - - *",
        std::string(47, '*'),
        std::string(79, '-'),
        "Found " + name + " Trying To Gain A Second Account On MM-DD-YYYY",
        "Using The Phone Number " + phone + " And Added This Account To JOKER.DAT!!",
        "Time Was HH:MM:SS When " + name + " Was Caught!",
        std::string(79, '-'),
    });
}

std::string maskedNotice(const std::string& name, const std::string& phone) {
    return dosLines({
        "@CLS@",
        "",
        std::string(31, ' ') + "@X84ATTENTION SYSOP!",
        "",
        "",
        banner(),
        "",
        "@X0FFound " + name + " Trying To Gain A Second Account On MM-DD-YYYY",
        "Using The Phone Number " + phone + " And Added This Account To JOKER.DAT!!",
        "Time Was HH:MM:SS When " + name + " Was Caught!",
        "",
        banner(),
        "",
        "",
        "@X08" + std::string(28, ' ') + "Press Enter To Continue@OK@",
        "",
    });
}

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
    if (known) files["KESTRAN.DAT"] = recordOf("OTHER NAME", kPhone);
    return files;
}

void setUp(const Sandbox& board, const std::map<std::string, std::string>& files) {
    for (const auto& [name, bytes] : files) board.write(name, bytes);
}

}  // namespace kestran::testing
