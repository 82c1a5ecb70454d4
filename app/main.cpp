#include <string_view>

#include "app/AddRecord.h"
#include "app/Run.h"
#include "app/Usage.h"
#include "io/System.h"
#include "setup/SetupCheck.h"

namespace {

// The options a sysop may give at a shell, first and exactly as written;
// each returns the exit status.
struct Option {
    std::string_view name;
    int (*action)();
};

constexpr Option kOptions[] = {
    {"--check", [] { return kestran::runSetupCheck(); }},
    {"--help",
     [] {
         kestran::showUsage();
         return 0;
     }},
    {"--version",
     [] {
         kestran::showVersion();
         return 0;
     }},
};

}  // namespace

// A host's run takes no arguments: whatever a host passes (a node number,
// say) is ignored, and the status is 0 on every path, since hosts take
// anything else as a broken door and stop the logon. A first argument that
// starts with a dash is for a sysop at a shell: a known option, or a typing
// error that must not become a real run (which would record the sysop's
// test as a caller); no host passes one. So is one that starts with a byte
// outside ASCII: a word processor's or a web page's dashes and spaces (en
// and em dashes, minus signs, hyphens that do not break, a no-break space,
// a soft hyphen) copied before an option all start so in UTF-8, and in the
// old code pages too.
int main(int argc, char** argv) {
    const std::string_view first = argc > 1 ? argv[1] : "";
    if (first.starts_with('-') || (!first.empty() && static_cast<unsigned char>(first.front()) >= 0x80)) {
        // A sysop's command at a shell ends by a signal as the shell expects.
        kestran::sys::restoreInheritedTermination();
        if (first == "--add") return kestran::runAddRecord({argv + 2, argv + argc});
        for (const Option& option : kOptions)
            if (first == option.name) return option.action();
        kestran::showUnknownOption(first);
        return 0;
    }
    kestran::runKestran();
    return 0;
}
