#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "fuzz/DosTextModel.h"
#include "io/TextFile.h"
#include "setup/ListHealth.h"
#include "tests/support/Sandbox.h"

// The set-up check counts a list's records a run of lines at a time and
// reads again only the bytes the reader takes apart. These tests hold it to
// the plain models: the byte-by-byte reader of the fuzz targets for the
// records, and a walk over every byte for the faults in them, on random
// lists rich in the bytes the rules are about and long enough to cross the
// reader's buffer.

namespace kestran {
namespace {

using testing::Sandbox;

// The phone counts as listed where a line the runs read holds it, or where
// a line too long ends the reading before the rest is known.
ListHealth examinePlainly(const std::string& bytes, const std::string& phone = "") {
    ListHealth health;
    health.size = static_cast<std::int64_t>(bytes.size());
    fuzz::ModelReader reader{bytes};
    std::string line;
    std::int64_t lines = 0;
    bool phoneSeen = phone.empty();
    while (!reader.atEnd()) {
        if (reader.readLine(line) == fuzz::ModelReader::Result::TooLong) {
            health.overLongLine = lines + 1;
            phoneSeen = true;
            break;
        }
        ++lines;
        if (!line.empty()) ++health.records;
        phoneSeen = phoneSeen || fuzz::lineHolds(line, phone);
    }
    health.phoneListed = phoneSeen;
    std::int64_t zeros = 0;  // NULs just before at
    auto endZeros = [&](std::int64_t at) {
        if (zeros >= kZeroRegionMinimum && health.zeroRun < 0) {
            health.zeroRun = at - zeros;
            health.zeroRunLength = zeros;
        } else if (zeros > 0 && zeros < kZeroRegionMinimum) {
            if (health.firstStrayZero < 0) health.firstStrayZero = at - zeros;
            health.strayZeros += zeros;
        }
        zeros = 0;
    };
    for (std::int64_t at = 0; at < health.size; ++at) {
        if (bytes[static_cast<std::size_t>(at)] == '\0') {
            ++zeros;
            continue;
        }
        endZeros(at);
    }
    endZeros(health.size);

    // The append rule in its own words: a record goes over the first Ctrl-Z
    // among the last 128 bytes, or else at the end. A Ctrl-Z before that
    // place ends every read, so the bytes behind it are never read; and the
    // record needs a line end before it unless the last byte before that
    // place, NULs left out, ends a line (CR, LF or a Ctrl-Z).
    const std::string tail = bytes.size() > 128 ? bytes.substr(bytes.size() - 128) : bytes;
    const std::size_t ctrlZInTail = tail.find('\x1a');
    const std::size_t appendAt =
        ctrlZInTail == std::string::npos ? bytes.size() : bytes.size() - tail.size() + ctrlZInTail;
    const std::size_t firstCtrlZ = bytes.find('\x1a');
    if (firstCtrlZ < appendAt) {
        health.hiddenCtrlZ = static_cast<std::int64_t>(firstCtrlZ);
        health.hiddenBytes = static_cast<std::int64_t>(bytes.substr(firstCtrlZ + 1).size());
    }
    const std::string beforeAppend = bytes.substr(0, appendAt);
    const std::size_t lastByte = beforeAppend.find_last_not_of('\0');
    health.unterminatedLastLine =
        lastByte != std::string::npos && std::string("\r\n\x1a").find(beforeAppend[lastByte]) == std::string::npos;
    return health;
}

// A list of lines of many lengths, with CR LF, lone CR and LF ends, empty
// lines, and now and then a NUL, a run of them, a Ctrl-Z or a line too long.
// Where the reader stops (at a Ctrl-Z, before a line too long) comes once
// in stopEvery lines on average.
std::string randomList(std::mt19937_64& random, std::size_t size, std::size_t stopEvery) {
    auto below = [&](std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random); };
    std::string bytes;
    while (bytes.size() < size) {
        const std::size_t kind = below(1000);
        if (below(stopEvery) == 0) {
            if (below(2) == 0) bytes += '\x1a';
            else bytes.append(TextFile::kMaxLineLength + below(3), 'L');
        } else if (kind < 3) {
            bytes.append(1 + below(70000), '\0');
        } else if (kind < 40) {
            bytes += '\0';
        } else if (kind < 120) bytes += "\r\n";
        else if (kind < 125) bytes += below(2) ? std::string("QzX") : std::string("J\0KW", 4);
        else bytes.append(below(200), static_cast<char>('A' + below(26)));
        const std::size_t end = below(10);
        bytes += end < 6 ? "\r\n" : end < 8 ? "\n" : end < 9 ? "\r" : "";
    }
    return bytes;
}

TEST(ListHealth, ReadsAsThePlainModelsDo) {
    std::mt19937_64 random(20270103);
    Sandbox board;
    for (int round = 0; round < 120; ++round) {
        std::string bytes = round < 60 ? randomList(random, 2000, 30) : randomList(random, 700000, 20000);
        // Now and then a Ctrl-Z on either side of the tail's start, or the
        // last line's end taken off, where the append rule has its edges.
        const std::size_t edge = round % 5;
        if (edge < 3) bytes[bytes.size() - 127 - edge] = '\x1a';
        if (edge == 3) bytes.back() = 'X';
        SCOPED_TRACE("round " + std::to_string(round));
        board.write("KESTRAN.DAT", bytes);
        // A phone that stands in a few lines, or one that does only with a
        // NUL inside it, in lines the reader reads alone.
        const std::string phone = round % 3 == 0 ? "" : round % 3 == 1 ? "QZX" : "JKW";
        const ListHealth fast = examineList(board.at("KESTRAN.DAT"), phone);
        const ListHealth plain = examinePlainly(bytes, phone);
        EXPECT_EQ(fast.phoneListed, plain.phoneListed);
        if (round == 0) {
            EXPECT_TRUE(examineList(board.at("KESTRAN.DAT"), "Q\rZ").phoneListed)
                << "a phone that the scan reads line by line is left to the scan";
        }
        EXPECT_EQ(fast.size, plain.size);
        EXPECT_EQ(fast.records, plain.records);
        EXPECT_EQ(fast.overLongLine, plain.overLongLine);
        EXPECT_EQ(fast.hiddenCtrlZ, plain.hiddenCtrlZ);
        EXPECT_EQ(fast.hiddenBytes, plain.hiddenBytes);
        EXPECT_EQ(fast.unterminatedLastLine, plain.unterminatedLastLine);
        EXPECT_EQ(fast.zeroRun, plain.zeroRun);
        EXPECT_EQ(fast.zeroRunLength, plain.zeroRunLength);
        EXPECT_EQ(fast.strayZeros, plain.strayZeros);
        EXPECT_EQ(fast.firstStrayZero, plain.firstStrayZero);
    }
}

// Where a run of NULs is a lost region and where stray bytes: the bound
// itself, runs on both sides of the reader's buffer end, and the first
// region after stray bytes.
TEST(ListHealth, AZeroFilledRegionIsARunOfAtLeastTheMinimum) {
    const std::string record = "555-0199 A\r\n";  // 12 bytes
    const std::int64_t region = kZeroRegionMinimum;
    const std::size_t buffer = TextFile::kReadBufferSize;
    struct Case {
        const char* what;
        std::string bytes;
        std::int64_t zeroRun, zeroRunLength, strayZeros, firstStrayZero;
    } cases[] = {
        {"one NUL", record + '\0' + record, -1, 0, 1, 12},
        {"one short of a region", record + std::string(region - 1, '\0') + record, -1, 0, region - 1, 12},
        {"a region", record + std::string(region, '\0') + record, 12, region, 0, -1},
        {"stray bytes, then a region", record + '\0' + record + std::string(region, '\0') + record, 25, region, 1, 12},
        {"a region across the buffer's end",
         std::string(buffer - 100, 'A') + "\r\n" + std::string(region, '\0') + record,
         static_cast<std::int64_t>(buffer) - 98, region, 0, -1},
        {"a region cut by a Ctrl-Z", record + std::string(300, '\0') + '\x1a' + std::string(300, '\0'), -1, 0, 600, 12},
    };
    Sandbox board;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        board.write("KESTRAN.DAT", test.bytes);
        const ListHealth health = examineList(board.at("KESTRAN.DAT"));
        EXPECT_EQ(health.zeroRun, test.zeroRun);
        EXPECT_EQ(health.zeroRunLength, test.zeroRunLength);
        EXPECT_EQ(health.strayZeros, test.strayZeros);
        EXPECT_EQ(health.firstStrayZero, test.firstStrayZero);
    }
}

// The holes of a sparse file read as zeros, beside zero bytes that are
// written and the records around them.
TEST(ListHealth, TheHolesOfASparseFileAreZeros) {
    const std::string record = "555-0199 A\r\n";
    const struct {
        const char* what;
        std::string before;
        std::int64_t hole;
        std::string after;
    } cases[] = {
        {"a hole between records", record, 1 << 20, record},
        {"written zeros running into a hole", record + std::string(100, '\0'), 1 << 20, record},
        {"a hole at the end", record, 3 << 20, ""},
        {"a hole shorter than a region", record, 300, record},
    };
    Sandbox board;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        board.write("KESTRAN.DAT", c.before);
        const std::string path = board.at("KESTRAN.DAT");
        std::filesystem::resize_file(path, c.before.size() + static_cast<std::size_t>(c.hole));
        {
            std::ofstream append(path, std::ios::binary | std::ios::app);
            append << c.after;
        }
        const std::string bytes = c.before + std::string(static_cast<std::size_t>(c.hole), '\0') + c.after;
        ASSERT_TRUE(board.read("KESTRAN.DAT") == bytes);
        const ListHealth fast = examineList(path);
        const ListHealth plain = examinePlainly(bytes);
        EXPECT_EQ(fast.records, plain.records);
        EXPECT_EQ(fast.unterminatedLastLine, plain.unterminatedLastLine);
        EXPECT_EQ(fast.zeroRun, plain.zeroRun);
        EXPECT_EQ(fast.zeroRunLength, plain.zeroRunLength);
        EXPECT_EQ(fast.strayZeros, plain.strayZeros);
        EXPECT_EQ(fast.firstStrayZero, plain.firstStrayZero);
    }
}

}  // namespace
}  // namespace kestran
