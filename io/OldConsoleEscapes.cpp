/*
 * Turns bytes with ANSI escape sequences into one console action per call. nextConsoleAction hands
 * out plain text up to the next ESC, then parses the sequence there and passes its numbers to
 * controlSequence, which picks the action; colours go through selectGraphics. The caller keeps at
 * and colours between calls and repeats until false, since each call resumes where the last
 * stopped and colour changes build on earlier ones.
 */
#include "io/OldConsoleEscapes.h"

#include <algorithm>

#include "io/PcColours.h"

namespace kestran {

namespace {

constexpr char kEscape = '\033';

// The Windows colour bits of the ANSI colour 0 to 7: the PC colour's.
std::uint16_t windowsColour(int ansi) noexcept { return static_cast<std::uint16_t>(pc::ansiOf(ansi)); }

// Applies the codes from left to right, so 0;31 resets before it sets the foreground. A foreground
// code replaces the low four bits, bright bit included, a background code the high four; any other
// code changes nothing.
std::uint16_t selectGraphics(std::uint16_t attributes, std::uint16_t original, const int* parameters,
                             int count) noexcept {
    if (count == 0) attributes = original;
    for (int i = 0; i < count; ++i) {
        int value = parameters[i];
        if (value == 0) attributes = original;
        else if (value >= 30 && value <= 37) attributes = (attributes & 0xf0) | windowsColour(value - 30);
        else if (value >= 90 && value <= 97) attributes = (attributes & 0xf0) | windowsColour(value - 90) | 8;
        else if (value >= 40 && value <= 47) attributes = (attributes & 0x0f) | (windowsColour(value - 40) << 4);
        else if (value >= 100 && value <= 107)
            attributes = (attributes & 0x0f) | ((windowsColour(value - 100) | 8) << 4);
    }
    return attributes;
}

// The action for one control sequence, ESC [ parameters final, if an old
// console can carry it out.
bool controlSequence(bool privateMode, const int* parameters, int count, char final, ConsoleColours& colours,
                     ConsoleAction& action) noexcept {
    if (privateMode) {
        if (count != 1 || parameters[0] != 25 || (final != 'h' && final != 'l')) return false;
        action = {final == 'h' ? ConsoleActionKind::ShowCursor : ConsoleActionKind::HideCursor, {}, 0};
    } else if (final == 'm') {
        colours.current = selectGraphics(colours.current, colours.original, parameters, count);
        action = {ConsoleActionKind::SetAttributes, {}, colours.current};
    } else if (final == 'J' && count == 1 && parameters[0] == 2) {
        action = {ConsoleActionKind::ClearWindow, {}, colours.current};
    } else if (final == 'H') {
        action = {ConsoleActionKind::HomeCursor, {}, 0};
    } else {
        return false;
    }
    return true;
}

}  // namespace

bool nextConsoleAction(std::string_view bytes, std::size_t& at, ConsoleColours& colours,
                       ConsoleAction& action) noexcept {
    const std::size_t size = bytes.size();
    while (at < size) {
        const std::size_t textEnd = std::min(bytes.find(kEscape, at), size);
        // Here at stops on the ESC, so the next call parses it: ab ESC [ 2 J gives Text ab with at
        // 2, then ClearWindow with at 6.
        if (textEnd != at) {
            action = {ConsoleActionKind::Text, bytes.substr(at, textEnd - at), 0};
            at = textEnd;
            return true;
        }
        ++at;  // the ESC
        if (at == size) return false;
        if (bytes[at] != '[') {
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
                // Without digits or semicolons the count stays 0, which makes ESC [ m a reset. For
                // 0;31 it is 1, then 2 after the semicolon, and parameters[1] goes 3, 31.
                if (!inNumber && count == 0) count = 1;
                inNumber = true;
                if (count <= 8) parameters[count - 1] = parameters[count - 1] * 10 + (bytes[at] - '0');
            }
            ++at;
        }
        // No partial sequence is kept, so a sequence has to lie whole within the bytes of one
        // call.
        if (at == size) return false;
        const char final = bytes[at++];
        if (controlSequence(privateMode, parameters, count, final, colours, action)) return true;
    }
    return false;
}

}  // namespace kestran
