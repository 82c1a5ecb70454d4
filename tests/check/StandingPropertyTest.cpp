#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "check/PhoneList.h"
#include "fuzz/DosTextModel.h"
#include "io/FileFailure.h"
#include "io/TextFile.h"
#include "tests/check/RandomLists.h"
#include "tests/check/ScanModel.h"
#include "tests/support/Sandbox.h"

// Where the fast scan puts a caller (a returning member, a duplicate, new)
// held to the plain byte-by-byte model of the rules, on random lists that
// hold his number in his own record and in others'.

namespace kestran {
namespace {

using namespace testing;

using fuzz::kCtrlZ;
using fuzz::kNul;

// Where a caller stands by the plain reading: a returning member where a
// line holding the number is his own record, else a duplicate with the
// first such line, a list that fails before any such line, or new.
std::string standingPlainly(const std::string& bytes, const std::string& phone, const std::string& name,
                            const std::string& place) {
    PlainReading all = readPlainly(bytes);
    std::optional<std::string> first;
    for (const std::string& line : all.lines) {
        if (!fuzz::lineHolds(line, phone)) continue;
        if (fuzz::isOwnRecord(line, phone, name, place)) return "returning member";
        if (!first) first = line;
    }
    if (first) return "duplicate: " + *first;
    return all.tooLong ? "too long" : "new number";
}

std::string standingFast(const std::string& path, const std::string& phone, const std::string& name,
                         const std::string& place) {
    TextFile list = TextFile::openForReading(path);
    Outcome outcome;
    try {
        outcome = readOutcome(list, CallerInfo{.name = name, .phone = phone, .location = place});
    } catch (const FileFailure&) {
        return "too long";
    }
    switch (outcome.kind) {
    case Outcome::ReturningMember: return "returning member";
    case Outcome::Duplicate: return "duplicate: " + outcome.listedBefore;
    case Outcome::NewNumber: break;
    }
    return "new number";
}

TEST(ScanProperty, TheCallersStandingIsThePlainReadings) {
    // Lists of records where the caller's number stands in his own record,
    // in another's, in both orders or several times, with the own record's
    // letters in another case, its NULs, its line over the limit, or behind
    // a Ctrl-Z; names and places that hold the phrase between them, for
    // either, so that one record could be written by two names.
    Sandbox sandbox;
    Random random(20270103);
    const char* names[] = {"Jane Q. Caller",
                           "Jane Q. Calle",
                           "Jane Q. Caller Jr",
                           "JANE Q. CALLER",
                           "Jane Q. Caller Calling From X",
                           "Jane Q. Caller calling from",
                           "Jane"};
    const char* places[] = {"X", "X Calling From Y", "Y", "Calling From Y", "q. Caller Calling From X"};
    for (int i = 0; i < 1200; ++i) {
        const std::string phone = below(random, 2) ? "555-0142" : "ab-42";
        const std::string name = names[below(random, 2) * 4];
        const std::string place = places[below(random, 5)];
        std::string input = randomList(random, below(random, 3000));
        for (std::size_t k = below(random, 4); k > 0; --k) {
            std::string record = phone + " " + names[below(random, 7)] + " Calling From " + places[below(random, 5)];
            if (below(random, 3) == 0) record = flipCase(record);
            if (below(random, 8) == 0) record.insert(below(random, record.size()), 1, kNul);
            if (below(random, 6) == 0) record = "1-" + record;
            input.insert(below(random, input.size() + 1), "\r\n" + record + "\r\n");
        }
        if (below(random, 10) == 0) input.insert(below(random, input.size() + 1), std::string(40000, 'z') + "\r\n");
        if (below(random, 10) == 0) input.insert(below(random, input.size() + 1), 1, kCtrlZ);
        SCOPED_TRACE("case " + std::to_string(i));
        sandbox.write("list", input);
        ASSERT_EQ(standingFast(sandbox.at("list"), phone, name, place), standingPlainly(input, phone, name, place));
    }
}

}  // namespace
}  // namespace kestran
