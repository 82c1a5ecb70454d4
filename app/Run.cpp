#include "app/Run.h"

#include <initializer_list>
#include <string>

#include "app/FailurePhase.h"
#include "check/Config.h"
#include "check/DropFile.h"
#include "check/OffenderRecords.h"
#include "check/PhoneList.h"
#include "check/PhoneMatch.h"
#include "check/Title.h"
#include "io/Console.h"
#include "io/FileFailure.h"
#include "io/Signals.h"
#include "io/System.h"

namespace kestran {

namespace {

constexpr const char* kContact = " - kestran@example.org";
constexpr const char* kCheckingLine = "CHECKING FOR DUPE ACCOUNT.......";
constexpr const char* kPerfectExecution = "PERFECT EXECUTION!";

constexpr const char* kConfigurationMissing = "KESTRAN.CFG NOT FOUND IN CURRENT DIRECTORY!!!";
// Both name the drop file by its format: TRIBBS.SYS, DOOR.SYS, or the
// configured name of a format without a phone.
constexpr const char* kDropFileMissing = " NOT FOUND IN PATH SPECIFIED IN KESTRAN.CFG!!!";
constexpr const char* kNoNumberBefore = "NO PHONE NUMBER IN ";
constexpr const char* kNoNumberAfter = ".... NOTHING CHECKED";
// The progress box frames the three records of a known number: each inner
// line names the step that follows it, and a step that fails closes the box
// with its error line and the top edge, the last one with the bottom edge.
constexpr const char* kBoxTop = " ----------------------------------";
constexpr const char* kBoxBottom = " ---------------------------------- ";
constexpr const char* kAddingName = "| ADDING NAME TO JOKER.DAT !!!     |";
constexpr const char* kAddingReport = "| ADDING TO CALLERS.LOG !!!        |";
constexpr const char* kCreatingNotice = "| CREATING SYSOP LOGON SCREEN !!!  |";
constexpr const char* kNameListError = "| ERROR LOCATING JOKER.DAT !!!     |";
constexpr const char* kCallersLogError = "| ERROR LOCATING CALLERS.LOG !!!   |";
constexpr const char* kSysopScreenError = "| ERROR CREATING SYSOP SCREEN !!!  |";

constexpr const char* kCredits[] = {
    "Kestran V1.1 by the Kestran Team",
    "Write to kestran@example.org",
    "Thanks For Using Kestran...",
    "",
    "Copyright (C) 2026 The Kestran Team. Free to use and to share.",
    "",
};

void showHeader(Console& console) {
    console.setColour(pc::kDarkGrey, pc::kBlack);
    console.writeLine(std::string(kTitle) + kContact);
    console.setColour(pc::kBlue, pc::kBlack);
    console.writeLine(std::string(77, '='));
    console.setColour(pc::kWhite, pc::kBlack);
    console.writeLine(kCheckingLine);
}

void showSuccessTail(Console& console) {
    console.writeLine("");
    console.setColour(pc::kLightGreen, pc::kBlack);
    console.writeLine(kPerfectExecution);
    console.writeLine("");
}

void showBoxLines(Console& console, std::initializer_list<const char*> lines) {
    console.setColour(pc::kWhite, pc::kBlack);
    for (const char* line : lines) console.writeLine(line);
}

// Each record step may wait for another run's lock, so the box line that
// names it is on the screen before the step begins.
void beginStep(Console& console, std::initializer_list<const char*> lines) {
    showBoxLines(console, lines);
    console.flush();
}

void showBoxFailure(Console& console, const char* errorLine, const char* boxEdge) {
    console.setColour(pc::kLightRed, pc::kBlack);
    console.writeLine(errorLine);
    showBoxLines(console, {boxEdge});
}

// A caller without a number (none typed, a host's fixed placeholder, or a
// drop file with no phone line) is not checked at all: every record would
// look like his, or every later caller like him.
void showNoNumber(Console& console, const std::string& dropFileWord) {
    console.writeLine("");
    console.setColour(pc::kYellow, pc::kBlack);
    console.writeLine(std::string(kNoNumberBefore) + dropFileWord + kNoNumberAfter);
}

void showFailure(Console& console, FailurePhase phase, const std::string& dropFileWord) {
    switch (phase) {
    case FailurePhase::Configuration:
        console.setColour(pc::kRed, pc::kBlack);
        console.writeLine(kConfigurationMissing);
        return;
    case FailurePhase::CallerAndList:
        console.writeLine("");
        console.setColour(pc::kRed, pc::kBlack);
        console.writeLine(dropFileWord + kDropFileMissing);
        return;
    case FailurePhase::NameList:
        return showBoxFailure(console, kNameListError, kBoxTop);
    case FailurePhase::CallersLog:
        return showBoxFailure(console, kCallersLogError, kBoxTop);
    case FailurePhase::SysopScreen:
        return showBoxFailure(console, kSysopScreenError, kBoxBottom);
    }
}

void showCredits(Console& console) {
    console.setColour(pc::kDarkGrey, pc::kBlack);
    for (const char* line : kCredits) console.writeLine(line);
}

}  // namespace

void runKestran() noexcept {
    // Before any file is opened; root that could not become the node's
    // owner reads nothing there.
    const bool mayGoOn = sys::actAsNodeOwner() != sys::NodeUser::Failed;
    ignoreInterruptions();
    Console console;

    FailurePhase phase = FailurePhase::Configuration;
    std::string dropFileWord;  // the drop file as the screen names it, once known
    bool failed = false;
    try {
        console.clear();
        if (!mayGoOn) throw FileFailure{FileFailure::Reason::Io, "actAsNodeOwner", "."};
        Config config = loadConfig();
        showHeader(console);
        // On the screen before the list is read, which can take a while.
        console.flush();

        phase = FailurePhase::CallerAndList;
        dropFileWord = dropFileName(config.dropFilePath);
        CallerInfo caller = readCallerInfo(config);
        if (!carriesNumber(caller.phone)) {
            showNoNumber(console, dropFileWord);
        } else {
            Outcome outcome = checkAndRecord(caller, console);
            if (outcome.kind == Outcome::Duplicate) {
                // Each record is a phase of its own, so that a failure names its file.
                phase = FailurePhase::NameList;
                beginStep(console, {kBoxTop, kAddingName});
                addToNameList(config, caller);

                phase = FailurePhase::CallersLog;
                beginStep(console, {kAddingReport});
                addToCallersLog(config, caller, outcome.listedBefore);

                phase = FailurePhase::SysopScreen;
                beginStep(console, {kCreatingNotice});
                addSysopNotice(config, caller, outcome.listedBefore);
                showBoxLines(console, {kBoxBottom});
            }
            showSuccessTail(console);
        }
    } catch (...) {
        // A failing file, memory running out or anything unforeseen: each
        // is a failure of the step, and the phase decides the words.
        failed = true;
    }
    try {
        if (failed) showFailure(console, phase, dropFileWord);
        showCredits(console);
    } catch (...) {
        // Not even these lines could be shown; the status stays 0 all the same.
    }
}

}  // namespace kestran
