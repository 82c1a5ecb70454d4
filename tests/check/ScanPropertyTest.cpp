#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "check/PhoneList.h"
#include "check/PhoneMatch.h"
#include "fuzz/DosTextModel.h"
#include "io/FileFailure.h"
#include "io/TextFile.h"
#include "tests/support/Sandbox.h"

// The fast scan reads the list a buffer at a time and searches runs of
// lines in place. These tests hold it to the plain byte-by-byte model of
// the rules that the fuzz targets use too, without any of the shortcuts, on
// random inputs rich in the bytes the rules are about.

namespace kestran {
namespace {

using testing::Sandbox;
using namespace std::string_literals;

using fuzz::kCarriageReturn;
using fuzz::kCtrlZ;
using fuzz::kLineFeed;
using fuzz::kNul;
using fuzz::upperCased;

static_assert(fuzz::kMaxLine == TextFile::kMaxLineLength, "the model reads lines as long as the reader does");

// The lines of a file as the model reads them, and whether the line after
// the last one fails as too long.
struct PlainReading {
    std::vector<std::string> lines;
    bool tooLong = false;
};

PlainReading readPlainly(const std::string& bytes) {
    PlainReading reading;
    fuzz::ModelReader reader{bytes};
    std::string line;
    while (!reader.atEnd()) {
        if (reader.readLine(line) == fuzz::ModelReader::Result::TooLong) {
            reading.tooLong = true;
            break;
        }
        reading.lines.push_back(line);
    }
    return reading;
}

// Each ASCII letter in the other case.
std::string flipCase(std::string bytes) {
    for (char& c : bytes)
        if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') c = static_cast<char>(c ^ 0x20);
    return bytes;
}

// What a scan ends with, the line it matched, and what reading the file on
// from there gives.
struct ScanResult {
    enum class End { Duplicate, NewNumber, TooLong } end;
    PlainReading rest;    // the lines after the matching one
    std::string matched;  // the matching line as read
    bool operator==(const ScanResult& other) const {
        return end == other.end && rest.lines == other.rest.lines && rest.tooLong == other.rest.tooLong &&
               matched == other.matched;
    }
};

ScanResult scanPlainly(const std::string& bytes, const std::string& phone) {
    PlainReading all = readPlainly(bytes);
    for (std::size_t i = 0; i < all.lines.size(); ++i) {
        if (!fuzz::lineHolds(all.lines[i], phone)) continue;
        PlainReading rest;
        rest.lines.assign(all.lines.begin() + static_cast<std::ptrdiff_t>(i) + 1, all.lines.end());
        rest.tooLong = all.tooLong;
        return {ScanResult::End::Duplicate, rest, all.lines[i]};
    }
    return {all.tooLong ? ScanResult::End::TooLong : ScanResult::End::NewNumber, {}, {}};
}

// The rest of the file through readLine, the way every other reader takes it.
PlainReading readOn(TextFile& file) {
    PlainReading reading;
    try {
        while (!file.atEnd()) reading.lines.push_back(file.readLine());
    } catch (const FileFailure&) {
        reading.tooLong = true;
    }
    return reading;
}

ScanResult scanFast(const std::string& path, const std::string& phone) {
    TextFile list = TextFile::openForReading(path);
    std::optional<std::string> matched;
    try {
        matched = scanForPhone(list, phone);
        if (!matched) return {ScanResult::End::NewNumber, {}, {}};
    } catch (const FileFailure&) {
        return {ScanResult::End::TooLong, {}, {}};
    }
    return {ScanResult::End::Duplicate, readOn(list), *matched};
}

const char* endName(ScanResult::End end) {
    switch (end) {
    case ScanResult::End::Duplicate: return "duplicate";
    case ScanResult::End::NewNumber: return "new number";
    case ScanResult::End::TooLong: return "too long";
    }
    return "?";
}

using Random = std::mt19937_64;

std::size_t below(Random& random, std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random); }

// A short alphabet with every byte the rules treat apart, so that random
// strings keep meeting them in every order.
const std::string kAlphabet = std::string("\0\n\r\x1a", 4) + "aAbB5-";

std::string randomBytes(Random& random, std::size_t length, const std::string& alphabet) {
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i) bytes.push_back(alphabet[below(random, alphabet.size())]);
    return bytes;
}

// A phone that often occurs: a piece of the input (at times of the input
// with its NULs dropped, so that it occurs only across one) with its
// letters' case changed at random, else a random string (which may hold CR
// and LF, as a phone line of the drop file can), else nothing.
std::string randomPhone(Random& random, std::string input) {
    switch (below(random, 4)) {
    case 0:
    case 1: {
        if (below(random, 2)) std::erase(input, kNul);
        if (input.empty()) return "";
        std::size_t start = below(random, input.size());
        std::string piece = input.substr(start, 1 + below(random, 9));
        for (char& c : piece)
            if (((c | 0x20) >= 'a' && (c | 0x20) <= 'z') && below(random, 2)) c = static_cast<char>(c ^ 0x20);
        return piece;
    }
    case 2: return randomBytes(random, 1 + below(random, 4), "aAb5-\n\r");
    default: return "";
    }
}

// A long list in which most lines are records and some break the rules in
// one of the ways a list met in the field might; long enough that lines and
// CR LF pairs straddle the reading buffer's refills at random places.
std::string randomList(Random& random, std::size_t size) {
    const char* names[] = {"JOHN SMITH", "mary jones", "Peter Brown", "ANNA-LENA O'NEIL"};
    const char* places[] = {"ANYTOWN", "springfield, or", "Salem, MA"};
    std::string list;
    while (list.size() < size) {
        std::string record = std::to_string(200 + below(random, 800)) + "-" + std::to_string(1000 + below(random, 9000)) +
                             " " + names[below(random, 4)] + " Calling From " + places[below(random, 3)];
        switch (below(random, 40)) {
        case 0: record.insert(below(random, record.size()), 1, kNul); break;
        case 1: record.insert(below(random, record.size()), 1, kLineFeed); break;
        case 2: record.insert(below(random, record.size()), "\n\r"); break;
        case 3: record.insert(below(random, record.size()), 1, kCarriageReturn); break;
        case 4: record.insert(below(random, record.size()), std::string("\n\0\r", 3)); break;
        case 5: record += randomBytes(random, below(random, 12), kAlphabet.substr(0, 3) + "aA"); break;
        case 6: record.clear(); break;
        default: break;
        }
        // Rarely a line near the length limit, which may fail the reading.
        if (below(random, 3000) == 0) record = std::string(TextFile::kMaxLineLength - 2 + below(random, 5), 'x');
        list += record;
        // Mostly DOS line ends, now and then a lone CR or a Unix LF.
        std::size_t end = below(random, 20);
        list += end == 0 ? "\r" : end == 1 ? "\n" : "\r\n";
    }
    // Now and then the data ends early, as an old editor's Ctrl-Z ends it.
    if (below(random, 4) == 0) list.insert(below(random, list.size()), 1, kCtrlZ);
    return list;
}

void expectSameScan(const Sandbox& sandbox, const std::string& input, const std::string& phone) {
    sandbox.write("list", input);
    ScanResult plain = scanPlainly(input, phone);
    ScanResult fast = scanFast(sandbox.at("list"), phone);
    EXPECT_EQ(endName(fast.end), endName(plain.end));
    EXPECT_TRUE(fast == plain) << "the scan stopped at another line: " << fast.rest.lines.size() << " lines left, not "
                               << plain.rest.lines.size() << "; it matched \"" << fast.matched << "\", not \""
                               << plain.matched << "\"";
}

TEST(ScanProperty, ShortInputsOfTheRuleBytesScanAsThePlainReading) {
    Sandbox sandbox;
    Random random(20261222);
    for (int i = 0; i < 4000; ++i) {
        std::string input = randomBytes(random, below(random, 120), kAlphabet);
        std::string phone = randomPhone(random, input);
        SCOPED_TRACE("case " + std::to_string(i));
        expectSameScan(sandbox, input, phone);
        if (::testing::Test::HasFailure()) return;
    }
}

TEST(ScanProperty, ANulOrCtrlZAnywhereInARunIsHeededAsThePlainReadingDoes) {
    // A NUL that joins the phone, or a Ctrl-Z before it, at every distance
    // from the run's start and so also within the phone's length of the
    // run's end, where the phone itself can no longer start.
    Sandbox sandbox;
    const std::string nul(1, kNul);
    for (std::size_t pad = 0; pad < 300; ++pad) {
        SCOPED_TRACE("pad " + std::to_string(pad));
        const std::string before = std::string(pad, 'P') + "\r\n";
        expectSameScan(sandbox, before + "X\x1a" "555-0142\r\nZ\r\n", "555-0142");
        for (std::size_t split = 1; split < 8; ++split) {
            expectSameScan(sandbox, before + "555-0142"s.insert(split, nul) + "\r\nZ\r\n", "555-0142");
            expectSameScan(sandbox, before + "XX" + std::string(split, 'x') + "\x1a\r\n555-0142\r\n", "555-0142");
        }
        if (::testing::Test::HasFailure()) return;
    }
}

TEST(ScanProperty, LongListsScanAsThePlainReadingAcrossBufferRefills) {
    Sandbox sandbox;
    Random random(7);
    for (int i = 0; i < 60; ++i) {
        std::string input = randomList(random, 200000 + below(random, 700000));
        SCOPED_TRACE("case " + std::to_string(i));
        // A phone from late in the list makes the scan cross several
        // refills before it stops; an absent one reads everything.
        std::string late = input.substr(input.size() - 1 - below(random, input.size() / 2), 1 + below(random, 10));
        for (const std::string& phone : {late, randomPhone(random, input), std::string("555-0142")}) {
            expectSameScan(sandbox, input, phone);
            if (::testing::Test::HasFailure()) return;
        }
    }
}

TEST(ScanProperty, ListsOfNearMissesScanAsThePlainReading) {
    // Nearly every line holds the phone with one byte between its ends
    // changed, so that its first and last byte fit everywhere and the scan
    // tests a third byte too: a number, and a name in mixed case.
    Sandbox sandbox;
    Random random(5);
    // Now and then a line end behind a NUL, which ends a run of lines; so
    // seldom that runs stay long enough for the third byte to be tested.
    const std::string ends[] = {"\r\n", "\r\n", "\r\n", "\n", "\r"};
    const std::string nulEnd("\0\r\n", 3);
    for (int i = 0; i < 40; ++i) {
        const std::string phone = i % 2 ? "SmithSon" : "503-555-0142";
        const std::string changes = i % 2 ? "hHnNsSx5" : "0123456789";
        std::string input;
        const std::size_t size = 50000 + below(random, 300000);
        while (input.size() < size) {
            std::string near = i % 2 ? "sMITHsON" : phone;
            std::size_t changed = 1 + below(random, near.size() - 2);
            char change = changes[below(random, changes.size())];
            if (upperCased(std::string(1, change))[0] == upperCased(phone)[changed]) change = '#';
            near[changed] = change;
            input +=
                near + " JANE Q. CALLER" + (below(random, 300) == 0 ? nulEnd : ends[below(random, std::size(ends))]);
        }
        // The phone itself late in the list, as typed or in flipped case
        // (so that every tested letter is met in the case the phone does not
        // have), at times split by a NUL.
        if (below(random, 3) != 0) {
            std::string late = below(random, 2) ? phone : flipCase(phone);
            if (below(random, 3) == 0) late.insert(1 + below(random, late.size() - 1), 1, kNul);
            input.insert(input.size() - below(random, input.size() / 4), late + "\r\n");
        }
        SCOPED_TRACE("case " + std::to_string(i));
        expectSameScan(sandbox, input, phone);
        if (::testing::Test::HasFailure()) return;
    }
}

TEST(ScanProperty, LongNulRunsScanAsThePlainReading) {
    // Zero-filled regions, as a crash during an append leaves them: short
    // ones and runs longer than several reads of the buffer, inside a
    // record, in the phone itself, between a CR and a LF, at the end, and
    // between the halves of a line that is too long only if NULs counted.
    Sandbox sandbox;
    Random random(19);
    const std::size_t sizes[] = {1, 15, 16, 17, 31, 33, 4095, TextFile::kReadBufferSize - 1,
                                 TextFile::kReadBufferSize + 1, 3 * TextFile::kReadBufferSize + 7};
    const std::size_t limit = TextFile::kMaxLineLength;
    for (int i = 0; i < 40; ++i) {
        std::string input = randomList(random, below(random, 600000));
        const std::string phone = "503-555-0142";
        switch (i % 4) {
        case 0: input.insert(below(random, input.size() + 1), phone); break;
        case 1: input += std::string(limit - 5, 'y') + std::string(sizes[below(random, 10)], kNul) +
                         std::string(4 + below(random, 3), 'y') + "\r\n" + phone + "\r\n";
                break;
        case 2: input += "\r" + std::string(sizes[below(random, 10)], kNul) + "\n" + phone; break;
        default: break;
        }
        for (std::size_t runs = 1 + below(random, 3); runs != 0; --runs)
            input.insert(below(random, input.size() + 1), std::string(sizes[below(random, 10)], kNul));
        SCOPED_TRACE("case " + std::to_string(i));
        for (const std::string& wanted : {phone, randomPhone(random, input)}) {
            expectSameScan(sandbox, input, wanted);
            if (::testing::Test::HasFailure()) return;
        }
    }
}

TEST(ScanProperty, ACleanListOfMixedCaseNamesFindsALetterPhoneInEitherCase) {
    // Ordinary records with CR LF, a third of them in lower and a third in
    // title case: the S and N of a phone typed SmithSon fit so often that
    // the scan tests its middle letter too, which must fold its case as the
    // ends do. The record is found where the plain loop searches (early in
    // the list) and where the processor's loop does (late).
    Sandbox sandbox;
    Random random(26);
    const char* firsts[] = {"JOHN", "MARY", "PETER", "SUSAN", "DAVID", "LINDA", "JAMES", "KAREN"};
    const char* lasts[] = {"SMITH",    "JOHNSON", "WILLIAMS", "BROWN",    "JONES",  "WILSON",
                           "ANDERSON", "THOMAS",  "JACKSON",  "ROBINSON", "HARRIS", "NGUYEN"};
    const char* places[] = {"SPRINGFIELD, OR", "PORTLAND, OR", "SALEM, MA", "MADISON, WI", "BOISE, ID", "RENO, NV"};
    const std::string initials = "ABCDEFGHJKLMNPRSTW";
    std::vector<std::string> records;
    std::size_t size = 0;
    while (size < 400000) {
        std::string record = std::to_string(201 + below(random, 700)) + "-" + std::to_string(200 + below(random, 700)) +
            "-" + std::to_string(1000 + below(random, 9000)) + " " + firsts[below(random, std::size(firsts))] + " " +
            initials[below(random, initials.size())] + ". " + lasts[below(random, std::size(lasts))] +
            " Calling From " + places[below(random, std::size(places))];
        if (std::size_t roll = below(random, 3); roll == 1) {
            record = flipCase(upperCased(record));
        } else if (roll == 2) {
            for (std::size_t i = 1; i < record.size(); ++i)
                if (record[i - 1] != ' ' && record[i] >= 'A' && record[i] <= 'Z')
                    record[i] = static_cast<char>(record[i] + 32);
        }
        size += record.size() + 2;
        records.push_back(record + "\r\n");
    }
    struct Case {
        const char* typed;
        const char* listed;
    } cases[] = {{"SmithSon", "sMITHsON"}, {"smithson", "SMITHSON"}, {"SMITHSON", "smithson"}};
    for (const Case& c : cases) {
        for (std::size_t at : {records.size() / 8, records.size() - 100}) {
            SCOPED_TRACE(std::string(c.typed) + " listed as " + c.listed + " in record " + std::to_string(at));
            std::string input;
            for (std::size_t i = 0; i < records.size(); ++i)
                input += i == at ? std::string(c.listed) + " JANE Q. CALLER Calling From SALEM, OR\r\n" : records[i];
            expectSameScan(sandbox, input, c.typed);
            ASSERT_EQ(endName(scanPlainly(input, c.typed).end), std::string("duplicate"));
        }
    }
}

TEST(ScanProperty, LinesNearTheLengthLimitFailOnlyWhenThePlainReadingDoes) {
    // The limit falls inside runs of plain lines and at every distance from
    // a refill of the buffer.
    Sandbox sandbox;
    Random random(3);
    const std::size_t limit = TextFile::kMaxLineLength;
    for (int i = 0; i < 200; ++i) {
        std::string input = randomList(random, below(random, 300000));
        std::string line(limit - 1 + below(random, 3), 'y');
        if (below(random, 2)) line[below(random, line.size())] = kNul;
        input += line + "\r\n" + randomList(random, below(random, 100000)) + "TARGET\r\n";
        SCOPED_TRACE("case " + std::to_string(i));
        expectSameScan(sandbox, input, "target");
        if (::testing::Test::HasFailure()) return;
    }
}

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
        outcome = lookUpCaller(list, CallerInfo{.name = name, .phone = phone, .location = place});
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

TEST(ScanProperty, FindUpperCasedAgreesWithAPlainSearch) {
    // Every offset of a match within the 32-byte chunks and their steps of
    // four, letters in the phone at either end or none.
    Random random(11);
    for (int i = 0; i < 20000; ++i) {
        std::string text = randomBytes(random, below(random, 300), "aAbB55-\r");
        std::string phone = upperCased(randomBytes(random, 1 + below(random, 5), "aAbB5-"));
        std::size_t expected = upperCased(text).find(phone);
        SCOPED_TRACE(text + " / " + phone);
        ASSERT_EQ(findUpperCased(text, phone), expected);
    }
}

}  // namespace
}  // namespace kestran
