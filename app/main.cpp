#include <string_view>

#include "app/AddRecord.h"
#include "app/Run.h"
#include "app/SetupCheck.h"
#include "app/Usage.h"

// A host's run takes no arguments: whatever a host passes (a node number,
// say) is ignored, and the status is 0 on every path, since hosts take
// anything else as a broken door and stop the logon. Only these three,
// given first and exactly, are for a sysop at a shell.
int main(int argc, char** argv) {
    const std::string_view first = argc > 1 ? argv[1] : "";
    if (first == "--help") {
        kestran::showUsage();
        return 0;
    }
    if (first == "--version") {
        kestran::showVersion();
        return 0;
    }
    if (first == "--check") return kestran::runSetupCheck();
    if (first == "--add") return kestran::runAddRecord({argv + 2, argv + argc});
    kestran::runKestran();
    return 0;
}
