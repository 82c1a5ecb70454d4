#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/Sandbox.h"

namespace kestran::testing {

/// One append: the file before it, the lines appended, the file after.
struct AppendCase {
    const char* name;
    std::optional<std::string> before;  // nothing: the file is missing
    std::vector<std::string> lines;
    std::string after;
};

/// The case's file as it is before the append: its bytes, or missing.
inline std::string fileAsBefore(const Sandbox& sandbox, const AppendCase& c) {
    std::string path = sandbox.at("f.txt");
    std::remove(path.c_str());
    if (c.before) sandbox.write("f.txt", *c.before);
    return path;
}

}  // namespace kestran::testing
