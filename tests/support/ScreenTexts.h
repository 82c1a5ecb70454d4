#pragma once

// The lines every kind of run shows, each in the PC colour it is written
// in: held once here for the terminal tests, which read the colours back,
// and for every other suite, which sees them as redirected output.

#include <initializer_list>
#include <string>
#include <vector>

namespace kestran::testing {

/// A line the program writes, in the PC colour it writes it in.
struct ShownLine {
    int colour;
    std::string text;
};

/// Joins groups of lines in order.
std::vector<ShownLine> joined(std::initializer_list<std::vector<ShownLine>> groups);

/// The lines as redirected standard output holds them: plain, each with CR LF.
std::string plainLines(const std::vector<ShownLine>& lines);

namespace shown {

constexpr int kBlue = 1;
constexpr int kRed = 4;
constexpr int kDarkGrey = 8;
constexpr int kLightGreen = 10;
constexpr int kLightCyan = 11;
constexpr int kLightRed = 12;
constexpr int kYellow = 14;
constexpr int kWhite = 15;

inline const std::vector<ShownLine> kHeader = {
    {kDarkGrey, "Kestran V1.1 Kestran Team - kestran@example.org"},
    {kBlue, std::string(77, '=')},
    {kWhite, "CHECKING FOR DUPE ACCOUNT......."},
};
inline const std::vector<ShownLine> kConfigurationFailure = {{kRed, "KESTRAN.CFG NOT FOUND IN CURRENT DIRECTORY!!!"}};
inline const std::vector<ShownLine> kDropFileFailure = {
    {kWhite, ""},
    {kRed, "TRIBBS.SYS NOT FOUND IN PATH SPECIFIED IN KESTRAN.CFG!!!"},
};
inline const std::vector<ShownLine> kDoorSysFailure = {
    {kWhite, ""},
    {kRed, "DOOR.SYS NOT FOUND IN PATH SPECIFIED IN KESTRAN.CFG!!!"},
};
inline std::vector<ShownLine> noNumberIn(const std::string& dropFileName) {
    return {{kWhite, ""}, {kYellow, "NO PHONE NUMBER IN " + dropFileName + ".... NOTHING CHECKED"}};
}
inline const std::vector<ShownLine> kNoNumber = noNumberIn("TRIBBS.SYS");
inline const std::vector<ShownLine> kNewNumber = {
    {kWhite, ""},
    {kLightCyan, "NO DUPLICATE NUMBER FOUND.... ADDING NUMBER TO KESTRAN.DAT"},
};
inline const std::vector<ShownLine> kKnownCaller = {
    {kWhite, ""},
    {kLightCyan, "KNOWN CALLER.... NUMBER ALREADY IN KESTRAN.DAT"},
};
inline const std::vector<ShownLine> kDuplicate = {
    {kRed, ""},
    {kRed, "DUPLICATE PHONE NUMBER!! SECOND ACCOUNT WILL BE TERMINATED!!"},
    {kRed, ""},
};
inline const std::vector<ShownLine> kBoxStart = {
    {kWhite, " ----------------------------------"},
    {kWhite, "| ADDING NAME TO JOKER.DAT !!!     |"},
};
inline const std::vector<ShownLine> kAddingReport = {{kWhite, "| ADDING TO CALLERS.LOG !!!        |"}};
inline const std::vector<ShownLine> kCreatingNotice = {{kWhite, "| CREATING SYSOP LOGON SCREEN !!!  |"}};
inline const std::vector<ShownLine> kBoxBottom = {{kWhite, " ---------------------------------- "}};
inline const std::vector<ShownLine> kNameListFailure = {
    {kLightRed, "| ERROR LOCATING JOKER.DAT !!!     |"},
    {kWhite, " ----------------------------------"},
};
inline const std::vector<ShownLine> kCallersLogFailure = {
    {kLightRed, "| ERROR LOCATING CALLERS.LOG !!!   |"},
    {kWhite, " ----------------------------------"},
};
inline const std::vector<ShownLine> kSysopScreenFailure = {
    {kLightRed, "| ERROR CREATING SYSOP SCREEN !!!  |"},
    {kWhite, " ---------------------------------- "},
};
inline const std::vector<ShownLine> kSuccessTail = {
    {kWhite, ""},
    {kLightGreen, "PERFECT EXECUTION!"},
    {kLightGreen, ""},
};
inline const std::vector<ShownLine> kCredits = {
    {kDarkGrey, "Kestran V1.1 by the Kestran Team"},
    {kDarkGrey, "Write to kestran@example.org"},
    {kDarkGrey, "Thanks For Using Kestran..."},
    {kDarkGrey, ""},
    {kDarkGrey, "Copyright (C) 2026 The Kestran Team. Free to use and to share."},
    {kDarkGrey, ""},
};

}  // namespace shown

}  // namespace kestran::testing
