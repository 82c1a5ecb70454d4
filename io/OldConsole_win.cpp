/*
 * Carries out on one Windows console the actions read from escape sequences. The handle and its
 * colours last for the whole process, so startOldConsole has to run before writeToOldConsole. Each
 * write is worked through action by action, and the colours it ends with carry over to the next
 * one.
 */
#include "io/OldConsole_win.h"

#include "io/Handle_win.h"
#include "io/OldConsoleEscapes.h"

namespace kestran::sys {

namespace {

// The console being translated for and its colours.
HANDLE plainConsole = nullptr;
ConsoleColours colours;

// Fills only the visible window, not the rest of the screen buffer, and leaves the cursor where it
// is. The attributes are filled too, so that the blanks take the background colour.
void clearWindow(WORD attributes) noexcept {
    CONSOLE_SCREEN_BUFFER_INFO info {};
    if (!::GetConsoleScreenBufferInfo(plainConsole, &info)) return;
    DWORD width = static_cast<DWORD>(info.srWindow.Right - info.srWindow.Left + 1);
    for (SHORT row = info.srWindow.Top; row <= info.srWindow.Bottom; ++row) {
        COORD start{info.srWindow.Left, row};
        DWORD done = 0;
        ::FillConsoleOutputCharacterA(plainConsole, ' ', width, start, &done);
        ::FillConsoleOutputAttribute(plainConsole, attributes, width, start, &done);
    }
}

// Positions count from the start of the buffer, so the window's corner is not 0,0 once it has
// scrolled down.
void homeCursor() noexcept {
    CONSOLE_SCREEN_BUFFER_INFO info {};
    if (!::GetConsoleScreenBufferInfo(plainConsole, &info)) return;
    ::SetConsoleCursorPosition(plainConsole, COORD{info.srWindow.Left, info.srWindow.Top});
}

void showCursor(bool visible) noexcept {
    // Read first, so that the cursor keeps its size and only its visibility changes.
    CONSOLE_CURSOR_INFO cursor {};
    if (!::GetConsoleCursorInfo(plainConsole, &cursor)) return;
    cursor.bVisible = visible ? TRUE : FALSE;
    ::SetConsoleCursorInfo(plainConsole, &cursor);
}

void carryOut(const ConsoleAction& action) noexcept {
    switch (action.kind) {
    case ConsoleActionKind::Text:
        writeRaw(plainConsole, action.text.data(), action.text.size());
        break;
    case ConsoleActionKind::SetAttributes:
        ::SetConsoleTextAttribute(plainConsole, action.attributes);
        break;
    case ConsoleActionKind::ClearWindow:
        clearWindow(action.attributes);
        break;
    case ConsoleActionKind::HomeCursor:
        homeCursor();
        break;
    case ConsoleActionKind::ShowCursor:
        showCursor(true);
        break;
    case ConsoleActionKind::HideCursor:
        showCursor(false);
        break;
    }
}

}  // namespace

void startOldConsole(HANDLE console) noexcept {
    CONSOLE_SCREEN_BUFFER_INFO info {};
    if (::GetConsoleScreenBufferInfo(console, &info)) colours.original = colours.current = info.wAttributes;
    plainConsole = console;
}

// The null test keeps a null handle from matching before startOldConsole has run.
bool isOldConsole(HANDLE console) noexcept { return plainConsole != nullptr && console == plainConsole; }

void writeToOldConsole(std::string_view bytes) noexcept {
    std::size_t at = 0;
    ConsoleAction action;
    while (nextConsoleAction(bytes, at, colours, action)) carryOut(action);
}

}  // namespace kestran::sys
