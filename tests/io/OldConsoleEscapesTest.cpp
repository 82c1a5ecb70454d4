/*
 * Checks how bytes that mix text and escape sequences are read as a series of console actions.
 * actionsOf calls nextConsoleAction until it returns false, moving one position through the bytes,
 * and describe turns each action into a short word, so cases compare as lists of strings. The
 * ConsoleColours passed by reference holds the current colours, which sequences change, and the
 * original ones, which a reset brings back.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "io/OldConsoleEscapes.h"

namespace kestran {
namespace {

// Each action as a short word, so that a case reads as the console calls
// it stands for: "text:Hello", "colours:1f", "clear:07", "home", "show".
std::string describe(const ConsoleAction& action) {
    // The attributes become two hex digits, background first and foreground second, so "17" is
    // background 1 with foreground 7.
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned>(action.attributes));
    switch (action.kind) {
    case ConsoleActionKind::Text:
        return "text:" + std::string(action.text);
    case ConsoleActionKind::SetAttributes:
        return std::string("colours:") + hex;
    case ConsoleActionKind::ClearWindow:
        return std::string("clear:") + hex;
    case ConsoleActionKind::HomeCursor:
        return "home";
    case ConsoleActionKind::ShowCursor:
        return "show";
    case ConsoleActionKind::HideCursor:
        return "hide";
    }
    // Reached only by a kind that no case names; the "?" then fails the comparison.
    return "?";
}

// The caller's colours are updated as the bytes are read, so a second call with the same object
// goes on from where the first ended.
std::vector<std::string> actionsOf(std::string_view bytes, ConsoleColours& colours) {
    std::vector<std::string> actions;
    std::size_t at = 0;
    ConsoleAction action;
    for (std::size_t before = at; nextConsoleAction(bytes, at, colours, action); before = at) {
        actions.push_back(describe(action));
        // Every action consumes bytes, so the loop cannot run for ever: one
        // that consumes none, or more than there are, ends it here.
        if (at <= before || at > bytes.size()) {
            ADD_FAILURE() << "the action at byte " << before << " moved on to byte " << at;
            break;
        }
    }
    // Sequences that yield no action, including one cut off at the end, must be consumed too, so
    // this holds even when the list of actions is empty.
    EXPECT_EQ(at, bytes.size()) << "the bytes are read to their end";
    return actions;
}

TEST(OldConsoleEscapes, EachSequenceBecomesTheConsoleCallsItStandsFor) {
    // ANSI numbers red 1 and blue 4, the console red 4 and blue 1, and a bright colour adds 8. So
    // "93;41" gives foreground 3, which becomes 6 and with 8 is e, on background 1, which becomes
    // 4: 4e. A sequence with several parameters gives one action, holding the final colours.
    struct Case {
        const char* name;
        // An octal escape takes at most three digits, so "\0337" in these literals is the escape
        // byte followed by the character 7.
        std::string_view bytes;
        std::uint16_t current;  // the colours before; the run began with 0x1e
        std::vector<std::string> actions;
    } cases[] = {
        {"nothing", "", 0x07, {}},
        {"text passes as it stands", "Hello\r\n", 0x07, {"text:Hello\r\n"}},
        {"text around a colour", "A\033[31mB", 0x07, {"text:A", "colours:04", "text:B"}},
        {"foreground and background", "\033[0;37;44m", 0x07, {"colours:17"}},
        {"bright foreground, ANSI red first", "\033[93;41m", 0x07, {"colours:4e"}},
        {"bright background keeps the foreground", "\033[105m", 0x0a, {"colours:da"}},
        {"reset gives back the colours the run began with", "\033[0m", 0x4e, {"colours:1e"}},
        {"no parameter resets too", "\033[m", 0x4e, {"colours:1e"}},
        {"reset then a colour", "\033[0;32m", 0x4e, {"colours:12"}},
        {"an unknown colour changes nothing", "\033[5m", 0x4e, {"colours:4e"}},
        {"clearing fills with the current colours", "\033[2J", 0x17, {"clear:17"}},
        {"only the whole window is cleared", "\033[J\033[1J", 0x07, {}},
        {"home, with or without a place", "\033[H\033[1;1H", 0x07, {"home", "home"}},
        {"the cursor hidden and shown", "\033[?25l\033[?25h", 0x07, {"hide", "show"}},
        {"other private modes are left out", "\033[?7h\033[?25", 0x07, {}},
        {"saving the cursor and the scroll region are left out", "\0337\033[r\0338\033[1;24r", 0x07, {}},
        {"a screen set up as the program does",
         "\033[?25l\033[?7h\033[0;37;44m\033[r\033[2J\033[1;24r\033[H",
         0x07,
         {"hide", "colours:17", "clear:17", "home"}},
        {"the screen given back as the program does", "\0337\033[r\0338\033[0m\033[?25h", 0x17, {"colours:1e", "show"}},
        {"an escape cut off at the end is left out", "A\033", 0x07, {"text:A"}},
        {"a sequence cut off at the end is left out", "A\033[3", 0x07, {"text:A"}},
        {"a bracket cut off at the end is left out", "A\033[", 0x07, {"text:A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets new colours so that none depends on the one before. The reset cases start
        // from 4e, not 1e, so a reset that did nothing would show.
        ConsoleColours colours{0x1e, c.current};
        EXPECT_EQ(actionsOf(c.bytes, colours), c.actions);
    }
}

// The steps build on each other: 07 with background 44 becomes 17, foreground 33 then makes it 16,
// and the clear fills with 16. The original colours must stay 07 throughout, or a later reset
// would go back to the wrong ones.
TEST(OldConsoleEscapes, ColoursCarryOverFromOneWriteToTheNext) {
    ConsoleColours colours{0x07, 0x07};
    EXPECT_EQ(actionsOf("\033[44m", colours), std::vector<std::string>{"colours:17"});
    // The foreground alone changes; the background set before stays.
    EXPECT_EQ(actionsOf("\033[33m", colours), std::vector<std::string>{"colours:16"});
    EXPECT_EQ(actionsOf("\033[2J", colours), std::vector<std::string>{"clear:16"});
    EXPECT_EQ(colours.original, 0x07);
}

}  // namespace
}  // namespace kestran
