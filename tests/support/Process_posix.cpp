#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "tests/support/Sandbox.h"

namespace kestran::testing {

namespace fs = std::filesystem;

std::string makeTemporaryDirectory(const std::string& prefix) {
    std::string pattern = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

namespace {

RunResult runCommand(const std::string& directory, std::vector<std::string> command) {
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);

    std::string base = makeTemporaryDirectory("kestran-run-");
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
    result.output = fileBytes(outPath);
    result.errors = fileBytes(errPath);
    std::error_code ignored;
    fs::remove_all(base, ignored);
    return result;
}

}  // namespace

RunResult runKestran(const std::string& directory, const RunOptions& options) {
    std::vector<std::string> command = options.wrapper;
    command.push_back(options.program.empty() ? KESTRAN_BINARY : options.program);
    command.insert(command.end(), options.arguments.begin(), options.arguments.end());
    return runCommand(directory, std::move(command));
}

}  // namespace kestran::testing
