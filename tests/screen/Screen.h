#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/screen/TmuxPane.h"
#include "tests/support/ScreenTexts.h"

namespace kestran::testing {

/// A background or foreground that is the terminal's default, not a PC colour.
constexpr int kDefaultColour = -1;
/// A colour that no PC colour maps to (256-colour, RGB, or an unknown code).
constexpr int kOtherColour = -2;

/// One character cell as the terminal holds it, colours as PC numbers.
struct Cell {
    char character = ' ';
    int foreground = kDefaultColour;
    int background = kDefaultColour;
    bool otherAttributes = false;  ///< bold, underline, reverse and the like
    bool written = false;          ///< false for a blank that capture left out
    bool bold = false;             ///< how ANSI shows a PC foreground of 8 or more
    bool blink = false;            ///< how ANSI shows a PC background of 8 or more
};

/// The terminal as a person sees it, read back from tmux.
struct Screen {
    PaneState pane;
    std::vector<std::vector<Cell>> rows;  ///< pane.height rows of pane.width cells
    std::string capture;                  ///< tmux's own capture, with its SGR codes
};

/// Reads the pane's screen and state.
Screen readScreen(const TmuxPane& pane);

/// Turns a capture-pane -e text into rows of cells.
std::vector<std::vector<Cell>> parseCapture(const std::string& capture, int width, int height);

/// The PC colour (0 to 15) that an ANSI colour of 0 to 15 shows; the PC
/// order has blue and red the other way round.
int pcColourOfAnsi(int ansi);

/// Passes when the screen holds exactly these lines where a terminal of its
/// size puts them (wrapped at its width, scrolled inside every row but the
/// last), each in its colour on black, with nothing else anywhere, and the
/// terminal given back: cursor visible at the start of the row after the
/// last line, scroll region the whole screen. A failure lists what differs
/// and shows the screen.
::testing::AssertionResult showsExactly(const Screen& screen, const std::vector<ShownLine>& lines);

/// The characters of a row, without the blanks at its end.
std::string rowText(const std::vector<Cell>& row);

/// A screenshot of the screen for failure messages: the text framed, a row
/// of PC colour digits under each row of text, the state, and tmux's capture
/// with its colour codes, so a terminal shows the colours themselves.
std::string dump(const Screen& screen);

}  // namespace kestran::testing
