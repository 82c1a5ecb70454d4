/*
 * Flattens groups of coloured lines into one list, or into plain bytes without colours; an empty
 * text still yields its CR LF.
 */
#include "tests/support/ScreenTexts.h"

namespace kestran::testing {

std::vector<ShownLine> joined(std::initializer_list<std::vector<ShownLine>> groups) {
    std::vector<ShownLine> all;
    for (const auto& group : groups) all.insert(all.end(), group.begin(), group.end());
    return all;
}

std::string plainLines(const std::vector<ShownLine>& lines) {
    std::string bytes;
    for (const ShownLine& line : lines) bytes += line.text + "\r\n";
    return bytes;
}

}  // namespace kestran::testing
