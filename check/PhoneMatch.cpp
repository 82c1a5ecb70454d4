#include "check/PhoneMatch.h"

#include <algorithm>

#include "io/DosBytes.h"
#include "io/TextFile.h"
#include "search/Search.h"

namespace kestran {

namespace {

bool holdsLineBreakOrDropped(std::string_view bytes) {
    return std::any_of(bytes.begin(), bytes.end(), [](char c) { return isNulOrCtrlZ(c) || isLineEnd(c); });
}

std::string withoutNuls(std::string bytes) {
    bytes.erase(std::remove(bytes.begin(), bytes.end(), kNul), bytes.end());
    return bytes;
}

// True when the line, with a to z turned to A to Z, begins with the
// upper-cased start.
bool beginsWith(std::string_view line, std::string_view upperStart) {
    return line.size() >= upperStart.size() &&
        std::equal(upperStart.begin(), upperStart.end(), line.begin(),
                   [](char wanted, char c) { return upperAscii(c) == wanted; });
}

}  // namespace

std::string upperCaseAscii(std::string_view bytes) {
    std::string upper(bytes);
    for (char& c : upper) c = upperAscii(c);
    return upper;
}

std::size_t findUpperCased(std::string_view text, std::string_view upperPhone) {
    if (upperPhone.empty()) return 0;
    if (upperPhone.size() > text.size()) return std::string_view::npos;
    std::size_t fits = 0;
    const Search search{.tested = TestedBytes::Ends, .atDropped = AtNulOrCtrlZ::GoOn, .loop = Loop::Widest};
    return findPhone(text, PhoneTest(upperPhone), search, fits);
}

std::string recordFor(const CallerInfo& caller) {
    return caller.phone + " " + caller.name + std::string(kCallingFrom) + caller.location;
}

std::string recordLineFor(const CallerInfo& caller) {
    std::string record = recordFor(caller);
    if (record.size() > TextFile::kMaxLineLength) record.resize(TextFile::kMaxLineLength);
    return record;
}

std::size_t strayCallingFrom(const CallerInfo& caller) {
    const std::string record = upperCaseAscii(recordFor(caller));
    const std::string phrase = upperCaseAscii(kCallingFrom);
    const std::size_t between = caller.phone.size() + 1 + caller.name.size();
    for (std::size_t at = record.find(phrase); at != std::string::npos; at = record.find(phrase, at + 1))
        if (at != between) return at;
    return std::string_view::npos;
}

OwnRecordTest::OwnRecordTest(const CallerInfo& caller) : record_(withoutNuls(upperCaseAscii(recordLineFor(caller)))) {
    // A list line read back has its NULs dropped.
    const std::string name = withoutNuls(upperCaseAscii(caller.name));
    const std::string phrase = upperCaseAscii(kCallingFrom);
    // Her name is read back from a line only where it does not hold the
    // phrase, not even with the space that follows it.
    if ((name + phrase).find(phrase) == name.size())
        start_ = withoutNuls(upperCaseAscii(caller.phone)) + " " + name + phrase;
}

bool OwnRecordTest::isOwnRecord(std::string_view line) const {
    if (start_.empty() || !beginsWith(line, start_)) return false;
    // The phrase again after the one that ends her name (from the space
    // that ends that one): the place holds it, or a longer name that holds
    // it wrote the line. Only her record as it is now tells the two apart.
    const std::string_view after = line.substr(start_.size() - 1);
    if (findUpperCased(after, upperCaseAscii(kCallingFrom)) == std::string_view::npos) return true;
    return line.size() == record_.size() && beginsWith(line, record_);
}

bool lineMatches(std::string_view line, std::string_view upperPhone) {
    return !line.empty() && findUpperCased(line, upperPhone) != std::string_view::npos;
}

PhoneFinder::PhoneFinder(std::string_view phone)
    : upper_(upperCaseAscii(phone)),
      test_(upper_),
      // Any other phone is looked for line by line: an empty one matches
      // the first line that is not empty, one with a NUL or Ctrl-Z no line
      // at all.
      searchesRuns_(!upper_.empty() && !holdsLineBreakOrDropped(upper_)) {}

std::size_t PhoneFinder::inRun(std::string_view lines) {
    if (test_.upper.size() > lines.size()) {
        auto dropped = std::find_if(lines.begin(), lines.end(), isNulOrCtrlZ);
        return dropped == lines.end() ? std::string_view::npos : static_cast<std::size_t>(dropped - lines.begin());
    }
    std::size_t fits = 0;
    const std::size_t found = findPhone(lines, test_, choice_.next(), fits);
    choice_.after(lines.size(), fits);
    return found;
}

std::optional<std::string> scanForPhone(TextFile& list, std::string_view phone) {
    PhoneFinder finder(phone);
    // Set when the next line holds a NUL or Ctrl-Z and so is read alone.
    bool readNextAlone = !finder.searchesRuns();
    while (!list.atEnd()) {
        std::string_view lines = readNextAlone ? std::string_view{} : list.nextRun();
        readNextAlone = !finder.searchesRuns();
        if (lines.empty()) {
            const std::string_view line = list.readLineView();
            if (finder.inLine(line)) return std::string(line);
            continue;
        }
        std::size_t found = finder.inRun(lines);
        if (found == std::string_view::npos) {
            list.consumeRun(lines.size());
        } else if (isNulOrCtrlZ(lines[found])) {
            // The lines before it hold no match; the one that holds it is
            // read by the rules.
            list.consumeRun(found);
            readNextAlone = true;
        } else {
            // The matching line is read whole, to hand it back and to leave
            // the list past it.
            list.consumeRun(found);
            return std::string(list.readLineView());
        }
    }
    return std::nullopt;
}

}  // namespace kestran
