#include "io/OldConsole_win.h"

#include <cstring>

namespace kestran::sys {

namespace {

// The console being translated for, its attributes when the run began
// (which ESC [ 0 m gives back) and the current ones.
HANDLE plainConsole = nullptr;
WORD originalAttributes = 0x07;
WORD attributes = 0x07;

// Windows colour bits of the ANSI colours 0 to 7 (ANSI has red first,
// Windows blue).
constexpr WORD kWindowsColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void writeText(const char* bytes, std::size_t size) noexcept {
    while (size > 0) {
        DWORD put = 0;
        const DWORD chunk = static_cast<DWORD>(size < (1u << 20) ? size : (1u << 20));
        if (!::WriteFile(plainConsole, bytes, chunk, &put, nullptr) || put == 0) return;
        bytes += put;
        size -= put;
    }
}

void selectGraphics(const int* parameters, int count) noexcept {
    if (count == 0) attributes = originalAttributes;
    for (int i = 0; i < count; ++i) {
        int value = parameters[i];
        if (value == 0) attributes = originalAttributes;
        else if (value >= 30 && value <= 37) attributes = (attributes & 0xf0) | kWindowsColour[value - 30];
        else if (value >= 90 && value <= 97) attributes = (attributes & 0xf0) | kWindowsColour[value - 90] | 8;
        else if (value >= 40 && value <= 47) attributes = (attributes & 0x0f) | (kWindowsColour[value - 40] << 4);
        else if (value >= 100 && value <= 107)
            attributes = (attributes & 0x0f) | ((kWindowsColour[value - 100] | 8) << 4);
    }
    ::SetConsoleTextAttribute(plainConsole, attributes);
}

void clearWindow() noexcept {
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

void homeCursor() noexcept {
    CONSOLE_SCREEN_BUFFER_INFO info {};
    if (!::GetConsoleScreenBufferInfo(plainConsole, &info)) return;
    ::SetConsoleCursorPosition(plainConsole, COORD{info.srWindow.Left, info.srWindow.Top});
}

void showCursor(bool visible) noexcept {
    CONSOLE_CURSOR_INFO cursor {};
    if (!::GetConsoleCursorInfo(plainConsole, &cursor)) return;
    cursor.bVisible = visible ? TRUE : FALSE;
    ::SetConsoleCursorInfo(plainConsole, &cursor);
}

// Acts on one control sequence, ESC [ parameters final; what an old
// console cannot do (the scroll region, saving the cursor) is left out,
// and the text simply scrolls the whole window.
void controlSequence(bool privateMode, const int* parameters, int count, char final) noexcept {
    if (privateMode) {
        if (count == 1 && parameters[0] == 25 && (final == 'h' || final == 'l')) showCursor(final == 'h');
        return;
    }
    if (final == 'm') selectGraphics(parameters, count);
    else if (final == 'J' && count == 1 && parameters[0] == 2) clearWindow();
    else if (final == 'H') homeCursor();
}

void translate(const char* bytes, std::size_t size) noexcept {
    std::size_t at = 0;
    while (at < size) {
        const void* escape = std::memchr(bytes + at, '\033', size - at);
        std::size_t textEnd = escape ? static_cast<std::size_t>(static_cast<const char*>(escape) - bytes) : size;
        writeText(bytes + at, textEnd - at);
        at = textEnd;
        if (at == size) return;
        ++at;  // the ESC
        if (at < size && bytes[at] != '[') {
            ++at;  // ESC 7, ESC 8
            continue;
        }
        ++at;  // the [
        bool privateMode = at < size && bytes[at] == '?';
        if (privateMode) ++at;
        int parameters[8] = {};
        int count = 0;
        bool inNumber = false;
        while (at < size && ((bytes[at] >= '0' && bytes[at] <= '9') || bytes[at] == ';')) {
            if (bytes[at] == ';') {
                if (count < 8) ++count;
                inNumber = false;
            } else {
                if (!inNumber && count == 0) count = 1;
                inNumber = true;
                if (count <= 8) parameters[count - 1] = parameters[count - 1] * 10 + (bytes[at] - '0');
            }
            ++at;
        }
        if (at < size) controlSequence(privateMode, parameters, count, bytes[at++]);
    }
}

}  // namespace

void startOldConsole(HANDLE console) noexcept {
    CONSOLE_SCREEN_BUFFER_INFO info {};
    if (::GetConsoleScreenBufferInfo(console, &info)) originalAttributes = attributes = info.wAttributes;
    plainConsole = console;
}

bool isOldConsole(HANDLE console) noexcept { return plainConsole != nullptr && console == plainConsole; }

void writeToOldConsole(std::string_view bytes) noexcept { translate(bytes.data(), bytes.size()); }

}  // namespace kestran::sys
