#pragma once

#include <map>
#include <string>
#include <vector>

namespace kestran::testing {

/// A fresh temporary directory, removed with everything in it at the end.
class Sandbox {
public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const std::string& path() const { return path_; }
    /// The full path of a name inside the sandbox.
    std::string at(const std::string& name) const { return path_ + "/" + name; }
    /// Writes a file (creating parent directories) with exactly these bytes.
    void write(const std::string& name, const std::string& bytes) const;
    /// The bytes of a file inside the sandbox; fails the test when missing.
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
    /// Every regular file below the sandbox, by relative name, with its bytes.
    std::map<std::string, std::string> files() const;

private:
    std::string path_;
};

/// What a run of the built program left behind.
struct RunResult {
    int exitStatus = -1;   ///< the status, or -1 when it did not exit normally
    std::string output;    ///< standard output, redirected to a file
    std::string errors;    ///< standard error
};

class StartingGate;  // POSIX only: tests/support/Start.h

/// How a run of the program is started, by every suite. Every member has its
/// own initialiser, so that a test names only what it sets:
/// runKestran(dir, {.arguments = ...}). The Windows runner knows only
/// arguments and program; the rest are POSIX settings made between fork
/// and exec.
struct RunOptions {
    std::string directory{};                 ///< the working directory (the runners set it from their argument)
    std::string outputPath{};                ///< standard output goes to this file...
    int outputFd = -1;                       ///< ...or to this descriptor, when set
    std::string errorPath{};                 ///< standard error goes here; inherited when empty
    const StartingGate* gate = nullptr;      ///< waits at this gate before exec
    std::vector<std::string> environment{};  ///< NAME=VALUE added, as for the fault injector
    bool asAnyUser = false;                  ///< root gives up overriding file permissions, as any user has
    bool keepsIdentity = false;              ///< root gives up the right to change its user and groups
    long fileSizeLimit = -1;                 ///< the largest file the run may write (ulimit -f), when set
    std::vector<std::string> arguments{};    ///< after kestran's name, as a sysop types them
    /// A command put in front of it, such as faketime with its arguments.
    std::vector<std::string> wrapper{};
    int umask = -1;  ///< the run's umask, when set
    int user = -1;   ///< the user id the run has, when set (the tests run as root)
    int group = -1;  ///< its group id, with user
    /// A test copy of kestran to run instead of the build's, such as
    /// KESTRAN_SHORT_WAIT_BINARY (whose lock waits end after
    /// KESTRAN_TEST_LOCK_WAIT_MS), when set.
    std::string program{};
};

/// Spawns the built kestran (or the copy options name) in directory, as
/// options say, with standard output and errors in files of its own, no
/// standard input and no controlling terminal (so it cannot touch the
/// terminal the tests run in), and waits for it.
RunResult runKestran(const std::string& directory, const RunOptions& options = {});

/// A new, empty directory of the system's temporary directory, its name
/// prefix and a part nobody else has.
std::string makeTemporaryDirectory(const std::string& prefix);

/// The bytes of a file, or nothing when it cannot be read.
std::string fileBytes(const std::string& path);

/// The lines joined with CR LF after each, as files and redirected output hold them.
std::string dosLines(std::initializer_list<std::string> lines);
std::string dosLines(const std::vector<std::string>& lines);

}  // namespace kestran::testing

namespace kestran::testing {

/// True in the Windows build of the tests.
#ifdef _WIN32
inline constexpr bool kOnWindows = true;
#else
inline constexpr bool kOnWindows = false;
#endif

}  // namespace kestran::testing

/// Skips, on Windows, a test of what only Linux does, saying why.
#define KESTRAN_LINUX_ONLY(why) \
    if (::kestran::testing::kOnWindows) GTEST_SKIP() << "Linux only: " << (why)
