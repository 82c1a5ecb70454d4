#include "setup/CheckReport.h"

#include <string_view>

namespace kestran {

namespace {

// The bright PC colours green, yellow and red, and back to the terminal's own.
constexpr const char* kGreen = "\033[92m";
constexpr const char* kYellow = "\033[93m";
constexpr const char* kRed = "\033[91m";
constexpr const char* kPlain = "\033[0m";

}  // namespace

CheckReport::CheckReport() : output_(sys::standardOutput()), colour_(sys::isTerminal(output_)) {
    if (colour_) sys::prepareTerminal(output_);
}

CheckReport::~CheckReport() {
    if (colour_) sys::releaseTerminal(output_);
}

void CheckReport::write(const char* kind, const char* colour, const std::string& text) {
    // The kind stands in a column of eight, so the findings line up; only
    // the word itself is coloured.
    const std::string padding(8 - std::string_view(kind).size(), ' ');
    const std::string word = colour_ ? colour + std::string(kind) + kPlain : std::string(kind);
    sys::writeQuietly(output_, word + padding + text + "\n");
}

void CheckReport::ok(const std::string& text) { write("ok", kGreen, text); }

void CheckReport::note(const std::string& text) { write("note", kYellow, text); }

void CheckReport::problem(const std::string& text) {
    ++problems_;
    write("PROBLEM", kRed, text);
}

void CheckReport::add(const Finding& finding) {
    switch (finding.kind) {
    case Finding::Kind::Ok:
        ok(finding.text);
        return;
    case Finding::Kind::Note:
        note(finding.text);
        return;
    case Finding::Kind::Problem:
        problem(finding.text);
        return;
    }
}

int CheckReport::finish() {
    if (problems_ == 0) {
        sys::writeQuietly(output_, "no problem found\n");
        return 0;
    }
    sys::writeQuietly(output_, std::to_string(problems_) + (problems_ == 1 ? " problem found\n" : " problems found\n"));
    return 1;
}

}  // namespace kestran
