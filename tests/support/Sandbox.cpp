/*
 * Gives each test its own directory tree and reads or writes files there byte for byte. The
 * constructor creates the directory, the helpers resolve names beneath it, and the destructor
 * deletes it. Binary streams keep CR LF intact, so file contents can be compared exactly.
 */
#include "tests/support/Sandbox.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace kestran::testing {

namespace fs = std::filesystem;

Sandbox::Sandbox() : path_(makeTemporaryDirectory("kestran-test-")) {}

Sandbox::~Sandbox() {
    // Errors go here instead of being thrown, since an exception leaving a destructor would end
    // the test program.
    std::error_code ignored;
    // Tests may leave read-only directories behind; make them removable.
    for (auto it = fs::recursive_directory_iterator(path_, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

void Sandbox::write(const std::string& name, const std::string& bytes) const {
    fs::path target = at(name);
    fs::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Sandbox::read(const std::string& name) const {
    std::ifstream in(at(name), std::ios::binary);
    // This check is non-fatal: a missing file marks the test failed, yet the call still returns an
    // empty string.
    EXPECT_TRUE(in.good()) << "missing file " << name;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The link itself is examined, so a symbolic link with a missing target counts as existing.
bool Sandbox::exists(const std::string& name) const { return fs::exists(fs::symlink_status(at(name))); }

std::map<std::string, std::string> Sandbox::files() const {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(path_))
        if (entry.is_regular_file()) {
            // Slashes on every platform, so that tests name files one way.
            std::string name = fs::relative(entry.path(), path_).generic_string();
            found[name] = read(name);
        }
    return found;
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string dosLines(const std::vector<std::string>& lines) {
    std::string joined;
    for (const std::string& line : lines) joined += line + "\r\n";
    return joined;
}

// The explicit vector selects the other overload; passing the list on unchanged would call this
// one forever.
std::string dosLines(std::initializer_list<std::string> lines) { return dosLines(std::vector<std::string>(lines)); }

}  // namespace kestran::testing
