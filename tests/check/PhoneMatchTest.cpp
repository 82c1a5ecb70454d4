#include <gtest/gtest.h>

#include "check/PhoneMatch.h"

#include <random>
#include <string>

#include "io/TextFile.h"
#include "search/Search.h"

namespace kestran {
namespace {

TEST(PhoneMatch, UpperCasesOnlyAsciiLetters) {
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
        EXPECT_EQ(lineMatches(c.line, upperCaseAscii(c.phone)), c.matches);
    }
}

// " Calling From " tells the name from the place: the name is what comes
// before the first one, and a line whose place holds it too could be a
// longer name's, so it is the caller's only as her record is now.
TEST(PhoneMatch, AnOwnRecordIsOneNoOtherNameCouldHaveWritten) {
    const struct {
        const char* what;
        CallerInfo caller;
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
        EXPECT_EQ(OwnRecordTest(c.caller).isOwnRecord(c.line), c.own);
    }
}

// Where a plain reading finds the upper-cased phone in the text, or with
// stop also the first NUL or Ctrl-Z, whichever comes first.
std::size_t findPlainly(const std::string& text, const std::string& upperPhone, bool stop) {
    std::size_t found = upperCaseAscii(text).find(upperPhone);
    if (stop) found = std::min(found, text.find_first_of(std::string("\0\x1a", 2)));
    return found;
}

TEST(PhoneSearch, EveryLoopAndTestFindsThePlaceAPlainReadingFinds) {
    // Texts long enough for several steps of the widest loop, rich in the
    // bytes each test looks at: the phone's ends and middle in either case,
    // NUL and Ctrl-Z; each loop the processor runs, each choice of bytes.
    std::mt19937_64 random(2612);
    const std::string alphabet = std::string("\0\x1a\r\n", 4) + "sSnNhHmM5-0123";
    const std::string phones[] = {"SMITHSON", "503-555-0142", "S5", "N"};
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        const std::size_t size = std::uniform_int_distribution<std::size_t>(0, 1200)(random);
        // Mostly bytes that are neither NUL nor Ctrl-Z, so that a place that
        // fits is often reached before one of them.
        for (std::size_t k = 0; k < size; ++k) {
            std::size_t pick = std::uniform_int_distribution<std::size_t>(0, alphabet.size() * 40)(random);
            text.push_back(pick < alphabet.size() ? alphabet[pick] : alphabet[4 + pick % (alphabet.size() - 4)]);
        }
        const std::string& phone = phones[i % std::size(phones)];
        if (i % 3 == 0 && text.size() > phone.size()) {
            std::string typed = phone;
            for (char& c : typed)
                if (c >= 'A' && c <= 'Z' && random() % 2) c = static_cast<char>(c + 32);
            text.replace(random() % (text.size() - phone.size()), phone.size(), typed);
        }
        if (phone.size() > text.size()) continue;
        const PhoneTest test(phone);
        for (Loop loop : {Loop::Plain, Loop::Avx2, Loop::Widest}) {
            for (TestedBytes tested : {TestedBytes::Ends, TestedBytes::EndsAndMiddle}) {
                for (AtNulOrCtrlZ atDropped : {AtNulOrCtrlZ::GoOn, AtNulOrCtrlZ::Stop}) {
                    std::size_t fits = 0;
                    const std::size_t found = findPhone(text, test, {tested, atDropped, loop}, fits);
                    ASSERT_EQ(found, findPlainly(text, phone, atDropped == AtNulOrCtrlZ::Stop))
                        << "case " << i << ", loop " << static_cast<int>(loop) << ", middle "
                        << static_cast<int>(tested) << ", stop " << static_cast<int>(atDropped);
                }
            }
        }
    }
}

}  // namespace
}  // namespace kestran
