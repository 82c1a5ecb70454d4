#include "tests/support/Sandbox.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace kestran::testing {

namespace fs = std::filesystem;

Sandbox::Sandbox() {
    std::string pattern = (fs::temp_directory_path() / "kestran-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

Sandbox::~Sandbox() {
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
    EXPECT_TRUE(in.good()) << "missing file " << name;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool Sandbox::exists(const std::string& name) const { return fs::exists(fs::symlink_status(at(name))); }

std::map<std::string, std::string> Sandbox::files() const {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(path_))
        if (entry.is_regular_file()) found[fs::relative(entry.path(), path_).string()] = read(fs::relative(entry.path(), path_).string());
    return found;
}

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace

RunResult runKestran(const std::string& directory, const std::vector<std::string>& wrapper) {
    std::vector<std::string> command = wrapper;
    command.push_back(KESTRAN_BINARY);
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);

    std::string base = (fs::temp_directory_path() / "kestran-run-XXXXXX").string();
    if (::mkdtemp(base.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    std::string outPath = base + "/stdout";
    std::string errPath = base + "/stderr";

    pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        int in = ::open("/dev/null", O_RDONLY);
        int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || ::chdir(directory.c_str()) != 0) ::_exit(127);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    RunResult result;
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.output = slurp(outPath);
    result.errors = slurp(errPath);
    std::error_code ignored;
    fs::remove_all(base, ignored);
    return result;
}

std::string dosLines(std::initializer_list<std::string> lines) {
    std::string joined;
    for (const std::string& line : lines) joined += line + "\r\n";
    return joined;
}

}  // namespace kestran::testing
