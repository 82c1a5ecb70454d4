#include <gtest/gtest.h>

#include <string>

#include "check/SafeText.h"

namespace kestran {
namespace {

// One rule of which bytes are unsafe, two ways of making them safe: the
// host's screen gets question marks and keeps the PC's letters, a shell
// gets every byte outside printable ASCII spelled out.
TEST(SafeText, EachUnsafeByteIsMadeHarmlessForWhereItIsRead) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string onHostScreen;
        std::string atShell;
    };
    const Case cases[] = {
        {"printable ASCII", "555-0100 Jo Doe", "555-0100 Jo Doe", "555-0100 Jo Doe"},
        {"an escape sequence", "\033[2J", "?[2J", "\\x1B[2J"},
        {"NUL, tab, CR and the last control byte", std::string("\0\t\r\x1f", 4), "????", "\\x00\\x09\\x0D\\x1F"},
        {"DEL", "\x7f", "?", "\\x7F"},
        {"the host's display codes", "@X0F|CL", "?X0F?CL", "@X0F|CL"},
        {"a UTF-8 encoded C1 control",
         "A\xc2\x9b"
         "2J",
         "A??2J", "A\\xC2\\x9B2J"},
        {"a PC letter", "\x9b\xc2\xa0", "\x9b\xc2\xa0", "\\x9B\\xC2\\xA0"},
        {"a C2 that ends the bytes", "A\xc2", "A\xc2", "A\\xC2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(defused(c.bytes), c.onHostScreen);
        EXPECT_EQ(shown(c.bytes), c.atShell);
    }
    EXPECT_EQ(quoted("a\033b"), "\"a\\x1Bb\"");
}

}  // namespace
}  // namespace kestran
