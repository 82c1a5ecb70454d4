#pragma once

#include <string>

#include "io/System.h"

namespace kestran {

/// One line of what the set-up check says.
struct Finding {
    enum class Kind { Ok, Note, Problem };
    Kind kind;
    std::string text;
    /// For a problem of the phone list: whether a record appended now would
    /// be lost or unread. A torn last line or a zero-filled region harms the
    /// records that stand there, not one added after them.
    bool blocksRecord = true;
};

/// The set-up check's findings on standard output, one line each, its kind
/// first ("ok", "note", "PROBLEM") and in colour only on a terminal.
class CheckReport {
public:
    CheckReport();
    ~CheckReport();
    CheckReport(const CheckReport&) = delete;
    CheckReport& operator=(const CheckReport&) = delete;

    /// A part of the set-up that works as it is.
    void ok(const std::string& text);
    /// A fact worth knowing that needs no change.
    void note(const std::string& text);
    /// A fault, with what to do about it in the same line.
    void problem(const std::string& text);

    /// A finding of any kind.
    void add(const Finding& finding);

    /// Writes the closing count; the exit status: 0 when no problem was
    /// found, 1 when one was.
    int finish();

private:
    void write(const char* kind, const char* colour, const std::string& text);

    sys::FileHandle output_;
    bool colour_;
    int problems_ = 0;
};

}  // namespace kestran
