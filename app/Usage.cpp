/*
 * Prints the fixed texts that main shows a sysop at a shell, each handed to sys::writeQuietly with
 * no result looked at, so the exit status is left to main.
 */
#include "app/Usage.h"

#include <string>

#include "check/SafeText.h"
#include "io/System.h"

namespace kestran {

namespace {

// Written by hand, not built from main's kOptions: an option added, renamed or dropped there, or
// --add, which main tests apart from that table, needs the same change here.
constexpr const char* kUsage =
    "Usage: kestran\n"
    "       kestran --check | --help | --version\n"
    "       kestran --add PHONE NAME [PLACE]\n"
    "\n"
    "Kestran tells a BBS whether a caller's telephone number has been seen\n"
    "before. A new number is added to KESTRAN.DAT; a member's own record (her\n"
    "number and name) lets her on, writing nothing; a number that another\n"
    "account's record holds puts the caller's name on the name list, a report\n"
    "in the callers log and a notice on the sysop's logon screen. The host runs\n"
    "it with no arguments (it ignores any it is given) in the node's directory,\n"
    "which holds KESTRAN.CFG, at every caller's logon.\n"
    "\n"
    "  --check    test the set-up of the node's directory, run there by hand;\n"
    "             changes nothing; exit status 1 when it finds a problem\n"
    "  --add      add a member's record to KESTRAN.DAT, as a run for a new\n"
    "             number adds it, in the node's directory: for a member who\n"
    "             shares another's number; exit status 1 when it refuses\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "\n"
    "The manual: man kestran (KESTRAN.TXT on Windows). The README: in\n"
    "/usr/share/doc/kestran/ from the package, share/doc/kestran/ under the\n"
    "install prefix from the source, README.TXT beside kestran.exe on Windows.\n";

// KESTRAN_VERSION must be a macro that expands to a string literal, since the compiler joins the
// three pieces.
constexpr const char* kVersion = "kestran " KESTRAN_VERSION "\n";

}  // namespace

void showUsage() { sys::writeQuietly(sys::standardOutput(), kUsage); }

// "Nothing was run" holds because main returns straight after this call, without reaching
// runKestran.
void showUnknownOption(std::string_view option) {
    sys::writeQuietly(sys::standardError(), kUsage);
    // Comes after the usage so that the error is the last thing on the screen; kUsage ends its own
    // last line, so the leading newline leaves a blank one between.
    sys::writeQuietly(sys::standardError(),
                      "\nkestran: unknown option " + quoted(std::string(option)) + "; nothing was run\n");
}

void showVersion() { sys::writeQuietly(sys::standardOutput(), kVersion); }

}  // namespace kestran
