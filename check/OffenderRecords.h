#pragma once

#include <functional>
#include <string_view>

#include "check/CallerInfo.h"
#include "check/Config.h"
#include "io/Console.h"

namespace kestran {

/// The edges of the progress box that frames the records on the screen: a
/// step that fails closes it with its error line and the top edge, the
/// last one with the bottom edge.
inline constexpr const char* kBoxTop = " ----------------------------------";
inline constexpr const char* kBoxBottom = " ---------------------------------- ";

/// The three record steps of a known number, in the order they run.
enum class OffenderStep { NameList, CallersLog, SysopScreen };

/// Told as each step begins, once the box line naming it is on the screen.
using StepStarted = std::function<void(OffenderStep)>;

/// Frames the three records in the progress box and appends them, each file
/// opened, written and closed before the next: the caller's name to the
/// name list, the nine-line report to the callers log and the seventeen-line
/// notice, in the form its file's name asks for, to the sysop logon screen
/// file. Both texts name listedBefore, the phone-list line that matched.
/// Throws FileFailure when a file cannot be opened or written, leaving what
/// earlier steps wrote and the box open after the failed step's line.
void recordOffender(const Config& config, const CallerInfo& caller, std::string_view listedBefore, Console& console,
                    const StepStarted& started);

}  // namespace kestran
