#include "tests/screen/TmuxPane.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kestran::testing {

namespace fs = std::filesystem;

namespace {

// Short: a unix socket path must stay under about 100 bytes, and TMPDIR
// may be a long one.
constexpr const char* kDirectoryPattern = "/tmp/kestran-screen-XXXXXX";
constexpr const char* kSession = "screen";
constexpr std::chrono::milliseconds kPollInterval{10};

// Read by the server at its start, so the pane has its full size and a
// known shell before the program runs.
constexpr const char* kConfiguration =
    "set -g status off\n"
    "set -g default-shell /bin/sh\n"
    "set -g remain-on-exit off\n";

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A number the shell wrote on a line of its own, once the line is complete.
std::optional<int> numberIn(const std::string& path) {
    std::string text = slurp(path);
    if (text.empty() || text.back() != '\n') return std::nullopt;
    try {
        return std::stoi(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<int> pollNumber(const std::string& path, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        if (auto number = numberIn(path)) return number;
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(kPollInterval);
    }
}

}  // namespace

std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

TmuxPane::TmuxPane(int columns, int rows) : columns_(columns), rows_(rows) {
    std::string pattern = kDirectoryPattern;
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    directory_ = pattern;
    socket_ = directory_ + "/socket";
    std::ofstream(directory_ + "/tmux.conf") << kConfiguration;
}

TmuxPane::~TmuxPane() {
    if (started_) tmux({"kill-server"});
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
}

// Runs one tmux command against the private server and returns what it
// printed. The child has no terminal at all (a session of its own, input
// from /dev/null), and TMUX is dropped so that tests run from inside tmux
// never reach the tmux of whoever runs them. Output goes through files, not
// pipes: the server that the first command starts keeps the descriptors it
// was given, so a pipe would never reach its end.
std::string TmuxPane::tmux(std::initializer_list<std::string> arguments) const {
    std::vector<std::string> words = {KESTRAN_TMUX, "-S", socket_, "-f", directory_ + "/tmux.conf"};
    words.insert(words.end(), arguments);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    std::string outputPath = directory_ + "/tmux.output";
    std::string errorsPath = directory_ + "/tmux.errors";
    pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        int in = ::open("/dev/null", O_RDONLY);
        int out = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = ::open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) ::_exit(126);
        ::dup2(in, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        ::unsetenv("TMUX");
        ::unsetenv("TMUX_PANE");
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error_ = "tmux " + std::string(*arguments.begin()) + " failed (status " + std::to_string(status) +
                 (WIFEXITED(status) && WEXITSTATUS(status) == 127 ? ", is tmux installed?" : "") +
                 "): " + slurp(errorsPath);
    }
    return slurp(outputPath);
}

bool TmuxPane::start(const std::string& directory, const std::string& shellCommand) {
    // The shell records the command's pid and, once it is over, reports its
    // status in the pane's title, then sleeps silently until the server is
    // killed. The title travels through the terminal behind everything the
    // command wrote, so once tmux shows it, tmux has taken in all of the
    // command's output; a title changes nothing on the screen.
    std::string paneCommand = shellCommand + " & echo $! > " + shellQuoted(directory_ + "/pid") +
                              "; wait $!; printf '\\033]2;exited %d\\033\\\\' $?; exec sleep 300";
    error_.clear();
    started_ = true;
    tmux({"new-session", "-d", "-s", kSession, "-x", std::to_string(columns_), "-y", std::to_string(rows_), "-c",
          directory, paneCommand});
    return error_.empty();
}

std::optional<int> TmuxPane::waitForExit(std::chrono::milliseconds timeout) const {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        std::string title = tmux({"display-message", "-p", "-t", kSession, "#{pane_title}"});
        int status = 0;
        if (std::sscanf(title.c_str(), "exited %d", &status) == 1) return status;
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(kPollInterval);
    }
}

std::optional<pid_t> TmuxPane::commandPid(std::chrono::milliseconds timeout) const {
    return pollNumber(directory_ + "/pid", timeout);
}

std::string TmuxPane::capture() const { return tmux({"capture-pane", "-e", "-p", "-N", "-t", kSession}); }

void TmuxPane::type(const std::string& text) const { tmux({"send-keys", "-l", "-t", kSession, text}); }

PaneState TmuxPane::state() const {
    std::istringstream fields(tmux({"display-message", "-p", "-t", kSession,
                                    "#{pane_width} #{pane_height} #{cursor_flag} #{cursor_x} #{cursor_y} "
                                    "#{scroll_region_upper} #{scroll_region_lower}"}));
    PaneState state;
    int cursorFlag = 0;
    fields >> state.width >> state.height >> cursorFlag >> state.cursorColumn >> state.cursorRow >>
        state.scrollTop >> state.scrollBottom;
    state.cursorVisible = cursorFlag != 0;
    return state;
}

}  // namespace kestran::testing
