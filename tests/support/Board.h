#pragma once

// The screen lines of every kind of run, as redirected output holds them
// (the lines of ScreenTexts.h without their colours), ready boards to run
// on, and the records an offence leaves, with the clock's digits masked so
// that whole files can be compared.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "check/NoticeForm.h"
#include "tests/support/Sandbox.h"
#include "tests/support/ScreenTexts.h"

namespace kestran::testing {

inline const std::string kConfigFailure = plainLines(shown::kConfigurationFailure);
inline const std::string kHeader = plainLines(shown::kHeader);
inline const std::string kDropFileFailure = plainLines(shown::kDropFileFailure);
inline const std::string kDoorSysFailure = plainLines(shown::kDoorSysFailure);
inline std::string noNumberIn(const std::string& dropFileName) { return plainLines(shown::noNumberIn(dropFileName)); }
inline const std::string kNoNumber = noNumberIn("TRIBBS.SYS");
inline const std::string kNoNumberInDoorSys = noNumberIn("DOOR.SYS");
inline const std::string kNewNumber = plainLines(shown::kNewNumber);
inline const std::string kKnownCaller = plainLines(shown::kKnownCaller);
inline const std::string kDuplicate = plainLines(shown::kDuplicate);
inline const std::string kBoxStart = plainLines(shown::kBoxStart);
inline const std::string kAddingReport = plainLines(shown::kAddingReport);
inline const std::string kCreatingNotice = plainLines(shown::kCreatingNotice);
inline const std::string kBoxBottom = plainLines(shown::kBoxBottom);
inline const std::string kNameListFailure = plainLines(shown::kNameListFailure);
inline const std::string kCallersLogFailure = plainLines(shown::kCallersLogFailure);
inline const std::string kSysopScreenFailure = plainLines(shown::kSysopScreenFailure);
inline const std::string kSuccessTail = plainLines(shown::kSuccessTail);
inline const std::string kCredits = plainLines(shown::kCredits);

inline const std::string kGoodConfig = dosLines({"TRIBBS.SYS", "JOKER.DAT", "CALLERS.LOG", "SYSOP.ANS"});

// A drop file of ten lines (or fewer) with the caller on lines 2, 8 and 9.
inline std::string dropFile(const std::string& name, const std::string& phone, const std::string& location = "ANYTOWN",
                     int lineCount = 10) {
    const std::string lines[10] = {"1", name, "3", "4", "5", "6", "7", phone, location, "10"};
    std::string bytes;
    for (int i = 0; i < lineCount; ++i) bytes += lines[i] + "\r\n";
    return bytes;
}

// Where a host's drop file holds the caller, counting lines from 1.
struct DropLayout {
    int name;
    int phone;
    int place;
};
inline constexpr DropLayout kTribbsLayout{2, 8, 9};
inline constexpr DropLayout kDoorLayout{10, 12, 11};

// A drop file of lineCount lines as a host writes it, every line ended by
// lineEnd: the caller where the layout puts him, the other lines filled
// with the kind of values hosts write there (numbers, Y/N flags, dates).
inline std::string hostDropFile(DropLayout layout, int lineCount, const std::string& lineEnd, const std::string& name,
                                const std::string& phone, const std::string& place = "ANYTOWN") {
    const char* filler[] = {"COM1:", "38400", "8", "1", "N", "Y", "Y", "Y", "12-21-2026", "120", "GR", "24", "0"};
    std::string bytes;
    for (int line = 1; line <= lineCount; ++line) {
        if (line == layout.name) bytes += name;
        else if (line == layout.phone) bytes += phone;
        else if (line == layout.place) bytes += place;
        else bytes += filler[line % 13];
        bytes += lineEnd;
    }
    return bytes;
}

// A board that is ready to run: configuration and drop file in place.
inline void setUpBoard(const Sandbox& board, const std::string& phone, const std::string& name = "JOHN SMITH") {
    board.write("KESTRAN.CFG", kGoodConfig);
    board.write("TRIBBS.SYS", dropFile(name, phone));
}

inline void expectCleanRun(const RunResult& run) {
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.errors, "") << "nothing is written to standard error";
}

inline const std::string kName = "JOHNATHAN QUINCY ADAMS SMITH";  // long enough for a report of two buffers
inline const std::string kPhone = "555-0100";

/// How a run ends: in the failure lines of one of the five phases, or well
/// for a new number, a returning member or a duplicate.
enum class Ending { Configuration, CallerAndList, NameList, CallersLog, SysopScreen, NewNumber, ReturningMember, Duplicate };

/// Everything a run with that ending shows on redirected standard output.
std::string screenOf(Ending ending);

/// The phone-list record of a caller from ANYTOWN, with its CR LF.
std::string recordOf(const std::string& name, const std::string& phone);

/// The phone-list line that a board of boardFiles holds for kPhone.
inline const std::string kListedBefore = kPhone + " OTHER NAME Calling From ANYTOWN";

/// The nine lines of the callers-log report for a caller, the list line
/// that matched and a clock reading, each as the records show it.
std::vector<std::string> reportLines(const std::string& name, const std::string& phone,
                                     const std::string& listedBefore, const std::string& date,
                                     const std::string& time);

/// The seventeen lines of the sysop notice in one of its forms, like the
/// report.
std::vector<std::string> noticeLines(NoticeForm form, const std::string& name, const std::string& phone,
                                     const std::string& listedBefore, const std::string& date,
                                     const std::string& time);

/// The callers-log report as the file holds it, dates as MM-DD-YYYY and
/// times as HH:MM:SS.
std::string maskedReport(const std::string& name, const std::string& phone,
                         const std::string& listedBefore = kListedBefore);

/// The sysop notice as the file holds it, masked like the report; in ANSI
/// form by default, as for the SYSOP.ANS of the boards here.
std::string maskedNotice(const std::string& name, const std::string& phone,
                         const std::string& listedBefore = kListedBefore, NoticeForm form = NoticeForm::Ansi);

/// The bytes with every date and time of day replaced by its mask.
std::string masked(const std::string& bytes);

/// Every regular file below the sandbox, each masked.
std::map<std::string, std::string> maskedFiles(const Sandbox& board);

/// The files of a board: KESTRAN.CFG naming TRIBBS.SYS and these three
/// files, the drop file of kName and kPhone as TRIBBS.SYS, and, when known,
/// a phone list that already holds kPhone.
std::map<std::string, std::string> boardFiles(const std::string& nameList = "JOKER.DAT",
                                              const std::string& callersLog = "CALLERS.LOG",
                                              const std::string& sysopScreen = "SYSOP.ANS", bool known = true);

/// What a whole run for kName leaves on a board of boardFiles: its record
/// on the list when new, the three offender records, masked, when known.
std::map<std::string, std::string> recordedBoard(bool known);

/// Writes every file of the map into the sandbox.
void setUp(const Sandbox& board, const std::map<std::string, std::string>& files);

}  // namespace kestran::testing
