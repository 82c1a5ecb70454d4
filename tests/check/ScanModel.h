#pragma once
// The fast scan beside the plain byte-by-byte model of the rules that the
// fuzz targets use too, without any of the shortcuts: what each makes of a
// list, for the property tests to compare.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "check/PhoneMatch.h"
#include "fuzz/DosTextModel.h"
#include "io/FileFailure.h"
#include "io/TextFile.h"
#include "tests/support/Sandbox.h"

namespace kestran::testing {

static_assert(fuzz::kMaxLine == TextFile::kMaxLineLength, "the model reads lines as long as the reader does");

// The lines of a file as the model reads them, and whether the line after
// the last one fails as too long.
struct PlainReading {
    std::vector<std::string> lines;
    bool tooLong = false;
};

inline PlainReading readPlainly(const std::string& bytes) {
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

inline ScanResult scanPlainly(const std::string& bytes, const std::string& phone) {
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
inline PlainReading readOn(TextFile& file) {
    PlainReading reading;
    try {
        while (!file.atEnd()) reading.lines.push_back(file.readLine());
    } catch (const FileFailure&) {
        reading.tooLong = true;
    }
    return reading;
}

inline ScanResult scanFast(const std::string& path, const std::string& phone) {
    TextFile list = TextFile::openForReading(path);
    std::optional<std::string> matched;
    try {
        matched = readToLineWithPhone(list, phone);
        if (!matched) return {ScanResult::End::NewNumber, {}, {}};
    } catch (const FileFailure&) {
        return {ScanResult::End::TooLong, {}, {}};
    }
    return {ScanResult::End::Duplicate, readOn(list), *matched};
}

inline const char* endName(ScanResult::End end) {
    switch (end) {
    case ScanResult::End::Duplicate: return "duplicate";
    case ScanResult::End::NewNumber: return "new number";
    case ScanResult::End::TooLong: return "too long";
    }
    return "?";
}

inline void expectSameScan(const Sandbox& sandbox, const std::string& input, const std::string& phone) {
    sandbox.write("list", input);
    ScanResult plain = scanPlainly(input, phone);
    ScanResult fast = scanFast(sandbox.at("list"), phone);
    EXPECT_EQ(endName(fast.end), endName(plain.end));
    EXPECT_TRUE(fast == plain) << "the scan stopped at another line: " << fast.rest.lines.size() << " lines left, not "
                               << plain.rest.lines.size() << "; it matched \"" << fast.matched << "\", not \""
                               << plain.matched << "\"";
}

}  // namespace kestran::testing
