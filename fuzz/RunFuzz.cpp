// Fuzzes a whole run over fuzzed file contents: the drop file, the phone
// list and the three record files (the configuration is fixed), then holds
// every file and the screen to what the byte-by-byte model says the run
// must leave.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/Run.h"
#include "check/Title.h"
#include "fuzz/DosTextModel.h"

namespace {

using namespace kestran::fuzz;

// The order matters: bit i of the first input byte decides whether kFiles[i] exists before the
// run, and before[i] and after[i] hold its bytes.
const char* const kFiles[] = {"TRIBBS.SYS", "KESTRAN.DAT", "JOKER.DAT", "CALLERS.LOG", "SYSOP.ANS"};
constexpr const char* kScreen = "../SCREEN.OUT";

// An empty optional keeps a missing file apart from an empty one, which the checks on file
// creation depend on.
std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    require(out.good());
}

// Appended text whose clock digits may be any digits.
struct Expected {
    std::string text;
    // Offsets into text, ascending because text grows only at its end; requireAppended relies on
    // that to walk them with one index.
    std::vector<std::size_t> digits;

    Expected& add(const std::string& part) {
        text += part;
        return *this;
    }
    // The offset is taken before the placeholder zero goes in, so it points at that zero, and the
    // text keeps its final length.
    Expected& anyDigits(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            digits.push_back(text.size());
            text += '0';
        }
        return *this;
    }
    Expected& date() { return anyDigits(2).add("-").anyDigits(2).add("-").anyDigits(4); }
    Expected& time() { return anyDigits(2).add(":").anyDigits(2).add(":").anyDigits(2); }
    Expected& line(const std::string& part = "") { return add(part).add("\r\n"); }
};

// A missing file counts as empty before the append. The whole file is compared, so old bytes ahead
// of the new text and any left behind it are checked too.
void requireAppended(const std::optional<std::string>& before, const std::optional<std::string>& after,
                     const Expected& text) {
    require(after.has_value());
    std::string old = before.value_or("");
    std::string wanted = appended(old, text.text);
    // Equal sizes keep the index into after within range in the loop below.
    require(after->size() == wanted.size());
    std::size_t at = appendedTextStart(old);
    std::size_t nextDigit = 0;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        // Digit offsets count from the new text, not from the file. With old bytes "abc" a CR LF
        // goes in first, so the text starts at 5 and digit offset 3 is file byte 8.
        if (nextDigit < text.digits.size() && i == at + text.digits[nextDigit]) {
            require((*after)[i] >= '0' && (*after)[i] <= '9');
            ++nextDigit;
        } else {
            require((*after)[i] == wanted[i]);
        }
    }
}

// How the report and the notice show a caller's bytes and the matched list
// line: control bytes, DEL, at signs and pipes as question marks.
// Control bytes, at signs and bars as question marks, and so each UTF-8
// encoded C1 control (C2 80 to C2 9F) as two of them.
std::string shown(const std::string& bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        const auto next = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
            out += "??";
            ++i;
        } else {
            out += (c < 32 || c == 127 || c == '@' || c == '|') ? '?' : bytes[i];
        }
    }
    return out;
}

std::string listedLine(const std::string& matched) { return "Listed Before As: " + shown(matched.substr(0, 60)); }

Expected report(const std::string& callerName, const std::string& callerPhone, const std::string& matched) {
    const std::string name = shown(callerName);
    const std::string phone = shown(callerPhone);
    Expected e;
    // The title's 25 characters and 11 on either side make 47, the width of the star lines.
    e.line(std::string(47, '*')).line(std::string("* - - - - -") + kestran::kTitle + "- - - - - *");
    e.line(std::string(47, '*')).line(std::string(79, '-'));
    e.add("Found " + name + " Trying To Gain A Second Account On ").date().line();
    e.line("Using The Phone Number " + phone + " And Added This Account To JOKER.DAT!!");
    e.line(listedLine(matched));
    e.add("Time Was ").time().line(" When " + name + " Was Caught!");
    e.line(std::string(79, '-'));
    return e;
}

// The notice of a SYSOP.ANS, in ANSI form.
Expected notice(const std::string& callerName, const std::string& callerPhone, const std::string& matched) {
    const std::string name = shown(callerName);
    const std::string phone = shown(callerPhone);
    const std::string cyan = "\033[0;1;36;40m", magenta = "\033[0;1;35;40m", grey = "\033[0;1;30;40m";
    std::string banner = std::string(5, ' ') + cyan + std::string(10, '-') + magenta + std::string(10, '=') + grey +
                         "*\033[0;34;40m " + kestran::kTitle + " " + grey + "*" + magenta + std::string(10, '=') +
                         cyan + std::string(10, '-');
    Expected e;
    e.line("\033[2J\033[H").line().line(std::string(31, ' ') + "\033[0;5;31;40mATTENTION SYSOP!").line().line();
    e.line(banner).line();
    e.add("\033[0;1;37;40mFound " + name + " Trying To Gain A Second Account On ").date().line();
    e.line("Using The Phone Number " + phone + " And Added This Account To JOKER.DAT!!");
    e.line(listedLine(matched));
    e.add("Time Was ").time().line(" When " + name + " Was Caught!");
    e.line().line(banner).line().line().line(grey + std::string(28, ' ') + "Press Enter To Continue");
    e.line("\033[0m");
    return e;
}

bool holds(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/kestran-fuzz-run-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    // Static, so that the exit handler can use it without a capture. It is built before the
    // handler is registered, so it is destroyed only after the handler has run.
    static std::string top = pattern;
    std::atexit([] { std::filesystem::remove_all(top); });
    std::string board = top + "/BOARD";
    // The working directory becomes the board, which is what lets the bare names in kFiles and the
    // relative kScreen resolve.
    if (::mkdir(board.c_str(), 0755) != 0 || ::chdir(board.c_str()) != 0) std::abort();
    writeFile("KESTRAN.CFG", "TRIBBS.SYS\r\nJOKER.DAT\r\nCALLERS.LOG\r\nSYSOP.ANS\r\n");
    // The run's screen lines go to a file beside the board, as they do
    // when a host redirects them.
    int screen = ::open(kScreen, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (screen < 0 || ::dup2(screen, STDOUT_FILENO) < 0) std::abort();
    ::close(screen);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    std::uint8_t present = input.ConsumeIntegral<std::uint8_t>();

    std::string drop;
    if (present & 0x20) {
        // Mostly well-formed: nine to eleven lines of fuzzed bytes, with
        // DOS or Unix line ends.
        int lines = input.ConsumeIntegralInRange(9, 11);
        const char* end = (present & 0x80) ? "\n" : "\r\n";
        for (int i = 0; i < lines; ++i) drop += input.ConsumeRandomLengthString(40) + end;
    } else {
        drop = input.ConsumeRandomLengthString(600);
    }

    // What the model reads from the drop file.
    ModelReader caller{drop};
    std::string lines[10];
    bool dropRead = true;
    for (std::string& line : lines) dropRead = dropRead && caller.readLine(line) == ModelReader::Result::Line;
    const std::string& name = lines[1];
    const std::string& phone = lines[7];
    const std::string& location = lines[8];

    std::string list = input.ConsumeRandomLengthString(1000);
    if ((present & 0x40) && dropRead) {
        // The caller's number among other bytes, its letters in either case.
        std::string spelled = phone;
        auto caseFlips = input.ConsumeIntegral<std::uint32_t>();
        for (std::size_t i = 0; i < spelled.size() && i < 32; ++i)
            if (((caseFlips >> i) & 1) && ((spelled[i] | 0x20) >= 'a' && (spelled[i] | 0x20) <= 'z'))
                spelled[i] = static_cast<char>(spelled[i] ^ 0x20);
        list += "\r\n" + input.ConsumeRandomLengthString(20) + spelled;
        // Often the caller's own record, when nothing came before the number.
        if (input.ConsumeBool()) list += " " + name + " Calling From " + input.ConsumeRandomLengthString(10);
        list += input.ConsumeRandomLengthString(1000);
    }

    std::optional<std::string> before[5];
    before[0] = (present & 1) ? std::optional(drop) : std::nullopt;
    before[1] = (present & 2) ? std::optional(list) : std::nullopt;
    for (int i = 2; i < 5; ++i)
        if (present & (1 << i)) before[i] = input.ConsumeRandomLengthString(300);

    for (int i = 0; i < 5; ++i) {
        std::remove(kFiles[i]);
        if (before[i]) writeFile(kFiles[i], *before[i]);
    }
    require(::ftruncate(STDOUT_FILENO, 0) == 0 && ::lseek(STDOUT_FILENO, 0, SEEK_SET) == 0);

    kestran::runKestran();

    std::optional<std::string> after[5];
    for (int i = 0; i < 5; ++i) after[i] = readFile(kFiles[i]);
    std::string screen = readFile(kScreen).value_or("");

    // The fixed texts are plain printable lines; caller bytes never show.
    for (char c : screen) require((c >= 32 && c < 127) || c == '\r' || c == '\n');
    require(after[0] == before[0]);

    bool callerRead = before[0].has_value() && dropRead;
    bool numberGiven = callerRead && carriesNumber(phone);
    require(holds(screen, "NO PHONE NUMBER IN TRIBBS.SYS.... NOTHING CHECKED") == (callerRead && !numberGiven));
    if (callerRead && !numberGiven) {
        require(!holds(screen, "PERFECT EXECUTION!") && !holds(screen, "NOT FOUND"));
        for (int i = 1; i < 5; ++i) require(after[i] == before[i]);
        return 0;
    }
    // The first line holding the number is the evidence unless a line is
    // the caller's own record; after that first line the rest is read for
    // an own record only, and a line that cannot be read leaves it so.
    bool listRead = false;
    bool duplicate = false;
    bool returning = false;
    std::string matched;
    if (callerRead) {
        ModelReader scan{before[1].value_or("")};
        listRead = true;
        std::string line;
        while (!scan.atEnd() && !returning) {
            if (scan.readLine(line) != ModelReader::Result::Line) {
                listRead = duplicate;
                break;
            }
            if (!lineHolds(line, phone)) continue;
            if (isOwnRecord(line, phone, name, location)) {
                returning = true;
                duplicate = false;
            } else if (!duplicate) {
                duplicate = true;
                matched = line;
            }
        }
    }

    bool failed = !callerRead || !listRead;
    require(holds(screen, "TRIBBS.SYS NOT FOUND IN PATH SPECIFIED IN KESTRAN.CFG!!!") == failed);
    require(holds(screen, "PERFECT EXECUTION!") == !failed);
    require(holds(screen, "NO DUPLICATE NUMBER FOUND") == (!failed && !duplicate && !returning));
    require(holds(screen, "KNOWN CALLER.... NUMBER ALREADY IN KESTRAN.DAT") == (!failed && returning));
    require(holds(screen, "DUPLICATE PHONE NUMBER!!") == (!failed && duplicate));

    if (!callerRead) {
        require(after[1] == before[1]);  // not even created
    } else if (failed || duplicate || returning) {
        require(after[1] == before[1].value_or(""));
    } else {
        const std::string record = (phone + " " + name + " Calling From " + location).substr(0, kMaxLine);
        require(after[1] == appended(before[1].value_or(""), record + "\r\n"));
    }

    if (!failed && duplicate) {
        requireAppended(before[2], after[2], Expected().line(name));
        requireAppended(before[3], after[3], report(name, phone, matched));
        requireAppended(before[4], after[4], notice(name, phone, matched));
    } else {
        for (int i = 2; i < 5; ++i) require(after[i] == before[i]);
    }
    return 0;
}
