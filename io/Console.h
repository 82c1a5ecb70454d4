#pragma once

#include <string>
#include <string_view>

#include "io/PcColours.h"
#include "io/System.h"

namespace kestran {

/// The local screen, written a whole line at a time in the PC text colours.
///
/// On a terminal it speaks ANSI: every line of the terminal but the last is
/// the text area and scrolls on its own, so the last line stays blank; the
/// cursor is hidden until the console is destroyed, which gives the terminal
/// back with its full scroll region, default attributes and the cursor after
/// the last line written. When standard output is not a terminal, lines go
/// there as plain text with CR LF, while clear and setColour still act on
/// the controlling terminal or console window, if there is one. A console never fails.
///
/// What is written is held back until flush or the end of the console, so
/// that the screen takes one write for each stretch of the run: flush
/// before the run does anything that may take long or wait.
class Console {
public:
    Console();
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    /// Blanks every line of the screen in the current colours and puts the
    /// cursor at the top left.
    void clear();

    /// Sets the PC colours (0 to 15) for the text written after it.
    void setColour(int foreground, int background);

    /// Writes the text and moves to the start of the next line.
    void writeLine(std::string_view text);

    /// Writes what is held back.
    void flush() noexcept;

private:
    void toScreen(std::string_view bytes);
    std::string colourSequence() const;

    sys::FileHandle screenFd_ = sys::kNoFile;  // where escape sequences go
    bool ownsScreenFd_ = false;
    bool linesOnScreen_ = false;  // false: lines go to standard output
    bool started_ = false;
    int rows_ = 25;  // a DOS screen when the terminal will not say
    int foreground_ = 7;
    int background_ = 0;
    std::string pendingScreen_;  // for screenFd_
    std::string pendingLines_;   // for standard output
};

}  // namespace kestran
