/*
 * Covers the two ways a list line is compared with a caller. lineMatches looks for the phone
 * anywhere in the line and expects it already upper-cased by upperCaseAscii; OwnRecordTest is
 * stricter and asks whether the whole line can only be the caller's own record. Both ignore the
 * case of ASCII letters.
 */
#include <gtest/gtest.h>

#include "check/PhoneMatch.h"

#include <string>

#include "io/TextFile.h"

namespace kestran {
namespace {

TEST(PhoneMatch, UpperCasesOnlyAsciiLetters) {
    // The backquote and the brace are the neighbours of a and z, so they catch a range that is off
    // by one. The literals are split because a hex escape would swallow the A that follows it.
    EXPECT_EQ(upperCaseAscii("ab-z{`}\xe4\xff" "AZ"), "AB-Z{`}\xe4\xff" "AZ");
}

TEST(PhoneMatch, IsAPlainCaseInsensitiveSubstringTest) {
    const std::string record = "555-0100 JOHN SMITH Calling From ANYTOWN";
    struct Case {
        const char* phone;
        std::string line;
        bool matches;
    } cases[] = {
        {"555-0100", record, true},
        {"0100", record, true},
        {"555-0100", "555 0100 JOHN SMITH Calling From ANYTOWN", false},
        {"ab12", "AB12 X", true},
        {"AB12", "ab12 x", true},
        {"smith", record, true},
        {"Anytown", record, true},
        {"", record, true},
        {"", "", false},
        {"555", "", false},
        {"\xe4", "\xc4", false},
        {"555-01000", record, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.phone) + " in " + c.line);
        // An empty phone matches any line but an empty one. Bytes above 127 are compared as they
        // are, so E4 does not match C4.
        EXPECT_EQ(lineMatches(c.line, upperCaseAscii(c.phone)), c.matches);
    }
}

// " Calling From " tells the name from the place: the name is what comes
// before the first one, and a line whose place holds it too could be a
// longer name's, so it is the caller's only as her record is now.
TEST(PhoneMatch, AnOwnRecordIsOneNoOtherNameCouldHaveWritten) {
    const struct {
        const char* what;
        // The fields run name, phone, place, whereas a line starts with the phone.
        CallerInfo caller;
        // The phrase's closing space can also open the next one, so "ALICE Calling From Calling
        // From Y" holds it twice and might belong to a caller named "ALICE Calling From". In the
        // long rows the text before the Ys is 38 bytes, so the first line is exactly
        // kMaxLineLength long and equals her record cut there. With 39 subtracted it is one byte
        // shorter, and as its place holds the phrase, nothing but an exact match would do.
        std::string line;
        bool own;
    } cases[] = {
        {"her record", {"ALICE", "555-1234", "X"}, "555-1234 ALICE Calling From X", true},
        {"from another place, in another case", {"Alice", "555-1234", "Q"}, "555-1234 ALICE calling FROM X", true},
        {"her record with the phrase in her place",
         {"ALICE", "555-1234", "X Calling From Y"},
         "555-1234 ALICE Calling From X Calling From Y",
         true},
        {"so, in another case",
         {"alice", "555-1234", "x calling from y"},
         "555-1234 ALICE Calling From X CALLING FROM Y",
         true},
        {"that line from another place of hers",
         {"ALICE", "555-1234", "Y"},
         "555-1234 ALICE Calling From X Calling From Y",
         false},
        {"a place that starts with the phrase, from another place",
         {"ALICE", "555-1234", "Y"},
         "555-1234 ALICE Calling From Calling From Y",
         false},
        {"a longer name holding the phrase on her record",
         {"ALICE Calling From X", "555-1234", "Y"},
         "555-1234 ALICE Calling From X Calling From Y",
         false},
        {"a shorter name on the record of a name holding the phrase",
         {"AL", "555-1234", "Z"},
         "555-1234 AL Calling From X Calling From Z",
         false},
        {"a name ending in the phrase but its space",
         {"ALICE Calling From", "555-1234", "Y"},
         "555-1234 ALICE Calling From Calling From Y",
         false},
        {"the shorter name on that line",
         {"ALICE", "555-1234", "Z"},
         "555-1234 ALICE Calling From Calling From Y",
         false},
        {"a name holding the phrase, on her very record",
         {"AL Calling From X", "555-1234", "Z"},
         "555-1234 AL Calling From X Calling From Z",
         false},
        {"the phrase in her phone is hers",
         {"ALICE", "1 Calling From 2", "X"},
         "1 Calling From 2 ALICE Calling From X",
         true},
        {"a name that starts with the phrase's words",
         {"Calling From X", "555", "Y"},
         "555 Calling From X Calling From Y",
         true},
        {"her record cut at the line limit",
         {"ALICE", "555", "X Calling From " + std::string(40000, 'Y')},
         "555 ALICE Calling From X Calling From " + std::string(TextFile::kMaxLineLength - 38, 'Y'),
         true},
        {"one byte short of that",
         {"ALICE", "555", "X Calling From " + std::string(40000, 'Y')},
         "555 ALICE Calling From X Calling From " + std::string(TextFile::kMaxLineLength - 39, 'Y'),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The test object is built from the caller alone and then asked about a line, so nothing
        // carries over between rows.
        EXPECT_EQ(OwnRecordTest(c.caller).isOwnRecord(c.line), c.own);
    }
}

}  // namespace
}  // namespace kestran
