#include <string_view>

#include "app/Run.h"
#include "app/SetupCheck.h"
#include "app/Usage.h"
#include "io/Signals.h"

// A host's run takes no arguments: whatever a host passes (a node number,
// say) is ignored, and the status is 0 on every path, since hosts take
// anything else as a broken door and stop the logon. Only these three,
// given first and exactly, are for a sysop at a shell.
int main(int argc, char** argv) {
    const std::string_view first = argc > 1 ? argv[1] : "";
    if (first == "--help" || first == "--version" || first == "--check") kestran::endByTerminationAsInherited();
    if (first == "--help") {
        kestran::showUsage();
        return 0;
    }
    if (first == "--version") {
        kestran::showVersion();
        return 0;
    }
    if (first == "--check") return kestran::runSetupCheck();
    kestran::runKestran();
    return 0;
}
