#include <windows.h>

#include <filesystem>
#include <random>
#include <stdexcept>

#include "tests/support/Sandbox.h"

namespace kestran::testing {

namespace fs = std::filesystem;

namespace {

// The built kestran.exe as a full Windows path, taken while the working
// directory is still the one CTest started in (under wine the build's
// Linux path then gets the drive that maps the Linux root).
const std::string& kestranBinary() {
    static const std::string binary = fs::absolute(KESTRAN_BINARY).string();
    return binary;
}

HANDLE inheritableFile(const std::string& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE file = ::CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
    return file;
}

}  // namespace

std::string makeTemporaryDirectory(const std::string& prefix) {
    static std::mt19937_64 random{std::random_device{}() ^ static_cast<std::uint64_t>(::GetCurrentProcessId())};
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = fs::temp_directory_path() / (prefix + std::to_string(random() % 1000000000));
        if (fs::create_directory(candidate)) return candidate.string();
    }
    throw std::runtime_error("cannot create a temporary directory");
}

namespace {

// The argument as the C run-time's parser of the command line reads it back
// into one: in double quotes where it is empty or holds a blank or a quote,
// with the backslashes before a quote (and before the closing one) doubled.
std::string commandLineArgument(const std::string& argument) {
    if (!argument.empty() && argument.find_first_of(" \t\v\"") == std::string::npos) return argument;
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, '\\');
    quoted += '"';
    return quoted;
}

RunResult runWithArguments(const std::string& directory, const std::vector<std::string>& arguments,
                           const std::string& program = kestranBinary()) {
    std::string base = makeTemporaryDirectory("kestran-run-");
    std::string outPath = base + "\\stdout";
    std::string errPath = base + "\\stderr";

    RunResult result;
    {
        HANDLE in = inheritableFile("NUL", GENERIC_READ, OPEN_EXISTING);
        HANDLE out = inheritableFile(outPath, GENERIC_WRITE, CREATE_ALWAYS);
        HANDLE err = inheritableFile(errPath, GENERIC_WRITE, CREATE_ALWAYS);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = in;
        startup.hStdOutput = out;
        startup.hStdError = err;
        PROCESS_INFORMATION process{};
        std::string commandLine = "\"" + program + "\"";
        for (const std::string& argument : arguments) commandLine += " " + commandLineArgument(argument);
        // Detached: no console to write to, as a run without a controlling
        // terminal has none on Linux. Under wine, a new process that dies
        // while wine is still loading it (before any of the program runs)
        // fails with ERROR_INTERNAL_ERROR now and then on a busy machine:
        // nothing of the run has happened then, so it is started again.
        BOOL started = FALSE;
        DWORD error = 0;
        for (int attempt = 0; attempt < 5 && !started; ++attempt) {
            started = ::CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS,
                                       nullptr, directory.c_str(), &startup, &process);
            error = started ? 0 : ::GetLastError();
            if (error != ERROR_INTERNAL_ERROR) break;
        }
        ::CloseHandle(in);
        ::CloseHandle(out);
        ::CloseHandle(err);
        if (!started) throw std::runtime_error("cannot start " + program + ": error " + std::to_string(error));
        ::WaitForSingleObject(process.hProcess, INFINITE);
        DWORD status = 0;
        ::GetExitCodeProcess(process.hProcess, &status);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
        result.exitStatus = static_cast<int>(status);
    }
    result.output = fileBytes(outPath);
    result.errors = fileBytes(errPath);
    std::error_code ignored;
    fs::remove_all(base, ignored);
    return result;
}

}  // namespace

RunResult runKestran(const std::string& directory, const RunOptions& options) {
    if (!options.wrapper.empty()) throw std::runtime_error("no wrapper commands on Windows");
    if (options.program.empty()) return runWithArguments(directory, options.arguments);
    return runWithArguments(directory, options.arguments, fs::absolute(options.program).string());
}

}  // namespace kestran::testing
