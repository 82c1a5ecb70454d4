#pragma once

namespace kestran {

/// The stretches of a run, in the order it passes through them. A failure
/// is reported with the lines of the phase current when it happens.
enum class FailurePhase { Configuration, CallerAndList, NameList, CallersLog, SysopScreen };

}  // namespace kestran
