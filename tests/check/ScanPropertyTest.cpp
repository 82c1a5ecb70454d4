#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "check/PhoneMatch.h"
#include "fuzz/DosTextModel.h"
#include "io/TextFile.h"
#include "tests/check/RandomLists.h"
#include "tests/check/ScanModel.h"
#include "tests/support/Sandbox.h"

// The fast scan reads the list a buffer at a time and searches runs of
// lines in place. These tests hold it to the plain byte-by-byte model of
// the rules that the fuzz targets use too, without any of the shortcuts, on
// random inputs rich in the bytes the rules are about.

namespace kestran {
namespace {

using namespace testing;
using namespace std::string_literals;

using fuzz::kNul;
using fuzz::upperCased;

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
