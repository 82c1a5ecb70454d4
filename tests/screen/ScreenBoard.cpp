/*
 * Builds a board's files as a map from name to bytes, in which the caller is JOHN SMITH and
 * 555-0100 belongs to MARY SMITH, so the number given for the caller decides the kind of run.
 */
#include "tests/screen/ScreenBoard.h"

namespace kestran::testing::screen {
namespace {

const std::string kPhoneList = "555-0100 MARY SMITH Calling From ANYTOWN\r\n";

std::string dropFile(const std::string& phone) {
    return dosLines({"1", "JOHN SMITH", "3", "4", "5", "6", "7", phone, "ANYTOWN", "10"});
}

}  // namespace

std::string configuration(const std::string& nameList, const std::string& callersLog, const std::string& sysopScreen) {
    return dosLines({"TRIBBS.SYS", nameList, callersLog, sysopScreen});
}

std::map<std::string, std::string> boardFiles(const std::string& config, const std::string& phone) {
    return {{"KESTRAN.CFG", config}, {"TRIBBS.SYS", dropFile(phone)}, {"KESTRAN.DAT", kPhoneList}};
}

std::map<std::string, std::string> withOwnRecord(std::map<std::string, std::string> files) {
    files["KESTRAN.DAT"] += "555-0100 JOHN SMITH Calling From ANYTOWN\r\n";
    return files;
}

void setUpDuplicate(const Sandbox& sandbox) {
    for (const auto& [name, bytes] : boardFiles(configuration(), kKnownNumber)) sandbox.write(name, bytes);
}

}  // namespace kestran::testing::screen
