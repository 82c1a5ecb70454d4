#include "io/Console.h"

#include "io/Signals.h"
#include "io/System.h"

namespace kestran {

namespace {

// Gives the terminal back: the saved cursor survives the reset of the
// scroll region (which homes the cursor), then default attributes and a
// visible cursor.
constexpr std::string_view kRestore = "\0337\033[r\0338\033[0m\033[?25h";

// The bright PC colours 8 to 15 are ANSI's bright ones, 60 on from the
// plain.
int ansiOffset(int colour) { return pc::ansiOf(colour) + ((colour & pc::kBright) != 0 ? 60 : 0); }
int ansiForeground(int colour) { return 30 + ansiOffset(colour); }
int ansiBackground(int colour) { return 40 + ansiOffset(colour); }

}  // namespace

Console::Console() {
    if (sys::isTerminal(sys::standardOutput())) {
        screenFd_ = sys::standardOutput();
        linesOnScreen_ = true;
    } else {
        screenFd_ = sys::openTerminal();
        ownsScreenFd_ = screenFd_ != sys::kNoFile;
    }
    if (screenFd_ == sys::kNoFile) return;
    sys::prepareTerminal(screenFd_);
    int rows = 0;
    int columns = 0;
    if (sys::terminalSize(screenFd_, rows, columns)) rows_ = rows;
}

Console::~Console() {
    if (started_) toScreen(kRestore);
    flush();
    sys::releaseTerminal(screenFd_);
    if (ownsScreenFd_) sys::closeQuietly(screenFd_);
}

void Console::toScreen(std::string_view bytes) {
    if (screenFd_ != sys::kNoFile) pendingScreen_ += bytes;
}

void Console::flush() noexcept {
    // Escape sequences and lines on the same terminal keep their order in
    // the one buffer; lines sent elsewhere go after the sequences before
    // them, as they did when each was written at once.
    if (!pendingScreen_.empty()) sys::writeQuietly(screenFd_, pendingScreen_);
    if (!pendingLines_.empty()) sys::writeQuietly(sys::standardOutput(), pendingLines_);
    pendingScreen_.clear();
    pendingLines_.clear();
}

std::string Console::colourSequence() const {
    return "\033[0;" + std::to_string(ansiForeground(foreground_)) + ";" +
           std::to_string(ansiBackground(background_)) + "m";
}

void Console::clear() {
    if (screenFd_ == sys::kNoFile) return;
    if (!started_) {
        started_ = true;
        restoreTerminalOnTermination(screenFd_, kRestore);
    }
    // Wrap is switched on too: a terminal left without it would cut long
    // lines at the right edge.
    std::string bytes = "\033[?25l\033[?7h" + colourSequence() + "\033[r\033[2J";
    // Keep the last line out of the text area so that it stays blank.
    if (rows_ >= 2) bytes += "\033[1;" + std::to_string(rows_ - 1) + "r";
    bytes += "\033[H";
    toScreen(bytes);
}

void Console::setColour(int foreground, int background) {
    foreground_ = foreground;
    background_ = background;
    toScreen(colourSequence());
}

void Console::writeLine(std::string_view text) {
    // The terminal wraps a long text itself, and a text that ends in the
    // last column leaves the cursor pending there, so CR LF adds no empty
    // line; at the bottom of the scroll region the LF scrolls only the text
    // area. Redirected output gets the same bytes: the DOS line end.
    std::string& pending = linesOnScreen_ ? pendingScreen_ : pendingLines_;
    pending += text;
    pending += "\r\n";
}

}  // namespace kestran
