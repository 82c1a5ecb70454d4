#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/faults/Launch.h"
#include "tests/support/Board.h"

// Many nodes of one board started at once, for the tests of runs that race.

namespace kestran::faults {

// How many times each test starts its nodes, for the races to show.
constexpr int kRounds = 3;

inline std::string twoDigits(int number) { return (number < 10 ? "0" : "") + std::to_string(number); }

// Nodes laid out as boards usually are: each in a directory of its own with
// its own configuration naming its own drop file, all sharing one phone
// list through links (symbolic for even nodes, hard for odd ones) and
// naming the same three record files.
struct Nodes {
    testing::Sandbox root;
    std::string shared(const std::string& name) const { return root.at("SHARED/" + name); }
    std::string node(int number) const { return "NODE" + twoDigits(number); }

    explicit Nodes(int nodes) {
        root.write("SHARED/KESTRAN.DAT", "");
        for (int number = 0; number < nodes; ++number) {
            root.write(
                node(number) + "/KESTRAN.CFG",
                testing::dosLines({"TRIBBS.SYS", shared("JOKER.DAT"), shared("CALLERS.LOG"), shared("SYSOP.ANS")}));
            std::string list = root.at(node(number) + "/KESTRAN.DAT");
            if (number % 2 == 0) std::filesystem::create_symlink(shared("KESTRAN.DAT"), list);
            else std::filesystem::create_hard_link(shared("KESTRAN.DAT"), list);
        }
    }

    void callerOn(int number, const std::string& name, const std::string& phone) const {
        root.write(node(number) + "/TRIBBS.SYS", testing::dropFile(name, phone));
    }

    // Starts every node behind one gate, opens it, and returns each
    // node's standard output once all have ended; a node with arguments
    // is a sysop's command in that node's directory. Also behind the gate,
    // before it opens, whatever else the test starts.
    std::vector<std::string> runAllAtOnce(int nodes, const std::vector<std::vector<std::string>>& arguments = {},
                                          const std::function<void(const StartingGate&)>& alongside = {}) const {
        testing::Sandbox outputs;
        StartingGate gate;
        std::vector<pid_t> children;
        for (int number = 0; number < nodes; ++number) {
            Launch launch;
            launch.directory = root.at(node(number));
            launch.outputPath = outputs.at(node(number));
            launch.gate = &gate;
            if (number < static_cast<int>(arguments.size())) launch.arguments = arguments[number];
            children.push_back(start(launch));
        }
        if (alongside) alongside(gate);
        gate.open();
        std::vector<std::string> shown;
        for (int number = 0; number < nodes; ++number) {
            EXPECT_EQ(finish(children[number]), 0);
            shown.push_back(testing::fileBytes(outputs.at(node(number))));
        }
        return shown;
    }
};

inline std::string callerName(int number) { return "CALLER " + twoDigits(number); }

// The list's records, each with its CR LF; the list must end with a whole one.
inline std::vector<std::string> splitIntoRecords(const std::string& list) {
    std::vector<std::string> records;
    std::size_t start = 0;
    for (std::size_t end; (end = list.find("\r\n", start)) != std::string::npos; start = end + 2)
        records.push_back(list.substr(start, end + 2 - start));
    EXPECT_EQ(start, list.size()) << "the list ends with a whole record";
    return records;
}

}  // namespace kestran::faults
