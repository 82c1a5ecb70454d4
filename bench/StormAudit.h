#pragma once

// The audit of bench/storm.cpp: what the runs of a storm left in the list
// and the offender files, against what each run's screen said.

#include <functional>
#include <map>
#include <string>
#include <vector>

struct Caller {
    std::string name, phone;
    bool known = false;
};

// What a run's screen showed, or how it ended.
constexpr char kNew = 'n', kDuplicate = 'd', kFailed = 'f', kKilled = 'k', kHung = 'h';

struct Run {
    Caller caller;
    char shown = kFailed;
};

// The whole lines of bytes, counted; a last line without its CR LF and an
// empty line are counted under "(torn)".
inline std::map<std::string, int> countLines(const std::string& bytes, int& torn) {
    std::map<std::string, int> lines;
    for (std::size_t at = 0, end; at < bytes.size(); at = end + 2) {
        end = bytes.find("\r\n", at);
        if (end == std::string::npos) {
            ++torn;
            break;
        }
        if (end == at) ++torn;
        ++lines[bytes.substr(at, end + 2 - at)];
    }
    return lines;
}

inline int occurrences(const std::string& bytes, const std::string& part) {
    int count = 0;
    for (std::size_t at = bytes.find(part); at != std::string::npos; at = bytes.find(part, at + 1)) ++count;
    return count;
}

// "ok", or what is wrong: records lost, doubled or garbled, wrong answers,
// and names, reports and notices lost or doubled.
inline std::string auditStorm(const std::string& list, std::size_t oldSize, std::size_t oldHash,
                              const std::string& names, const std::string& log, const std::string& notices,
                              const std::vector<Run>& runs) {
    if (list.size() < oldSize || std::hash<std::string>{}(list.substr(0, oldSize)) != oldHash)
        return "the list's old records changed";
    int garbled = 0, lost = 0, doubled = 0, wrong = 0, offenderLost = 0, offenderDoubled = 0;
    std::map<std::string, int> records = countLines(list.substr(oldSize), garbled);
    int nameLinesTorn = 0;
    std::map<std::string, int> nameLines = countLines(names, nameLinesTorn);
    garbled += nameLinesTorn;
    // Every line of the offender files ends in CR LF; a torn one is garbled.
    if (!log.empty() && log.substr(log.size() - 2) != "\r\n") ++garbled;
    int sameAnsweredNew = 0, sameRecords = 0, sameCaught = 0;
    for (const Run& run : runs) {
        const Caller& caller = run.caller;
        const std::string record = caller.phone + " " + caller.name + " Calling From ANYTOWN\r\n";
        const auto found = records.find(record);
        const int recorded = found == records.end() ? 0 : found->second;
        if (found != records.end()) records.erase(found);
        // A record too many, or one where a listed number was answered.
        if (recorded > 1 || (recorded > 0 && caller.known)) ++doubled;
        if (caller.known && run.shown == kNew) ++wrong;
        if (caller.phone == "299-555-0000") {
            if (run.shown == kNew) ++sameAnsweredNew;
            if (run.shown == kDuplicate) ++sameCaught;
            sameRecords += recorded;
            if (run.shown == kNew && recorded == 0) ++lost;
        } else if (!caller.known) {
            if (run.shown == kDuplicate) ++wrong;
            if (run.shown == kNew && recorded == 0) ++lost;
            if (run.shown == kFailed && recorded > 0) ++doubled;
        }
        // A caught caller's name, report and notice: each once; a run that
        // failed or was killed part-way may have written some of them.
        const int counts[] = {nameLines[caller.name + "\r\n"], occurrences(log, "Found " + caller.name + " Trying"),
                              occurrences(notices, "Found " + caller.name + " Trying")};
        for (const int count : counts) {
            if (count > 1 || (count > 0 && run.shown == kNew)) ++offenderDoubled;
            if (count == 0 && run.shown == kDuplicate) ++offenderLost;
        }
    }
    // One new number at every node: answered as new and recorded once at
    // most, and recorded where a run was caught.
    if (sameAnsweredNew > 1) wrong += sameAnsweredNew - 1;
    if (sameRecords > 1) doubled += sameRecords - 1;
    if (sameRecords == 0 && sameCaught > 0) ++lost;
    // Lines no run wrote.
    for (const auto& [line, count] : records) garbled += count;
    if (garbled + lost + doubled + wrong + offenderLost + offenderDoubled == 0) return "ok";
    return "lost " + std::to_string(lost) + " doubled " + std::to_string(doubled) + " garbled " +
        std::to_string(garbled) + " wrong " + std::to_string(wrong) + " offender-lost " + std::to_string(offenderLost) +
        " offender-doubled " + std::to_string(offenderDoubled);
}
