#pragma once
// The boards the screen tests run on, whose phone list holds one caller,
// and the lines a run for a duplicate shows on them.

#include <map>
#include <string>
#include <vector>

#include "tests/support/Sandbox.h"
#include "tests/support/ScreenTexts.h"

namespace kestran::testing::screen {

inline const std::vector<ShownLine> kDuplicateRun =
    joined({shown::kHeader, shown::kDuplicate, shown::kBoxStart, shown::kAddingReport, shown::kCreatingNotice,
            shown::kBoxBottom, shown::kSuccessTail, shown::kCredits});

inline const char* const kKnownNumber = "555-0100";

std::string configuration(const std::string& nameList = "JOKER.DAT", const std::string& callersLog = "CALLERS.LOG",
                          const std::string& sysopScreen = "SYSOP.ANS");

// The files of a board whose phone list holds one caller.
std::map<std::string, std::string> boardFiles(const std::string& config, const std::string& phone);

// The board with the caller's own record behind the other account's.
std::map<std::string, std::string> withOwnRecord(std::map<std::string, std::string> files);

// A board whose caller's number another account holds on the phone list.
void setUpDuplicate(const Sandbox& sandbox);

}  // namespace kestran::testing::screen
