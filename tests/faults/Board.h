#pragma once

#include <map>
#include <string>

#include "tests/support/Board.h"
#include "tests/support/Sandbox.h"

// What the fault tests expect of a board: its files before the run, the
// screen lines of each ending, and the records an offence leaves, with the
// clock's digits masked so that whole files can be compared.

namespace kestran::faults {

using testing::dosLines;
using testing::Sandbox;

inline const std::string kName = "JOHNATHAN QUINCY ADAMS SMITH";  // long enough for a report of two buffers
inline const std::string kPhone = "555-0100";

// The screen lines every end-to-end test expects.
using testing::kConfigFailure;
using testing::kCredits;
using testing::kDropFileFailure;
using testing::kDuplicate;
using testing::kNewNumber;
using testing::kSuccessTail;
using testing::kNameListFailure;
using testing::kCallersLogFailure;
using testing::kSysopScreenFailure;

/// How a run ends: in the failure lines of one of the five phases, or well
/// for a new or a known number.
enum class Ending { Configuration, CallerAndList, NameList, CallersLog, SysopScreen, NewNumber, Duplicate };

/// Everything a run with that ending shows on redirected standard output.
std::string screenOf(Ending ending);

/// A drop file of ten lines with the caller on lines 2, 8 and 9.
std::string dropFile(const std::string& name, const std::string& phone, const std::string& location = "ANYTOWN");

/// The phone-list record of a caller from ANYTOWN, with its CR LF.
std::string recordOf(const std::string& name, const std::string& phone);

/// The eight-line callers-log report, dates as MM-DD-YYYY and times as HH:MM:SS.
std::string maskedReport(const std::string& name, const std::string& phone);

/// The sixteen-line sysop notice, masked like the report.
std::string maskedNotice(const std::string& name, const std::string& phone);

/// The bytes with every date and time of day replaced by its mask.
std::string masked(const std::string& bytes);

/// The bytes of a file, or nothing when it cannot be read.
std::string fileBytes(const std::string& path);

/// Every regular file below the sandbox, each masked.
std::map<std::string, std::string> maskedFiles(const Sandbox& board);

/// The files of a board: KESTRAN.CFG naming TRIBBS.SYS and these three
/// files, the drop file of kName and kPhone as TRIBBS.SYS, and, when known,
/// a phone list that already holds kPhone.
std::map<std::string, std::string> boardFiles(const std::string& nameList = "JOKER.DAT",
                                              const std::string& callersLog = "CALLERS.LOG",
                                              const std::string& sysopScreen = "SYSOP.ANS", bool known = true);

/// Writes every file of the map into the sandbox.
void setUp(const Sandbox& board, const std::map<std::string, std::string>& files);

}  // namespace kestran::faults
