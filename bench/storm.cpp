// Many nodes at once on one phone list: starts NODES node processes behind
// one gate, each making LOGONS logons in a row with a kestran binary, and
// reports every run's time from its start to its end, then audits what the
// runs left. A benchmark tool for bench/storm.sh, not a test.
//
//     storm KESTRAN LIST NODES LOGONS MIX WORK
//
// LIST is the generated list, cut back to its size before the storm and
// after it. MIX says who calls: "new" (every logon a number of its own that
// no record holds), "known" (every logon a number taken from a record
// spread through the list, under another name: a duplicate) or "half"
// (even nodes new, odd ones known). WORK is an empty directory for the node
// directories and the shared record files. Prints one line:
//     runs R worst W median M failed F audit ok|...
// with the times in milliseconds; a failed run is one whose screen shows
// neither outcome (the lock wait ran out, or another failure).
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string crlf(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    return bytes;
}

struct Caller {
    std::string name, phone;
    bool known = false;
};

// A new number no generated record holds (no exchange is 555), unique per
// node and logon.
std::string newPhone(int node, int logon) {
    char phone[32];
    std::snprintf(phone, sizeof phone, "%03d-555-%04d", 201 + logon, node);
    return phone;
}

// The phones of records spread evenly through the list.
std::vector<std::string> knownPhones(const std::string& list, long size, int count) {
    std::vector<std::string> phones;
    std::ifstream in(list, std::ios::binary);
    for (int i = 0; i < count; ++i) {
        in.clear();
        in.seekg(size * (2 * i + 1) / (2 * count));
        std::string line;
        std::getline(in, line);  // the rest of a record
        std::getline(in, line);
        phones.push_back(line.substr(0, line.find(' ')));
    }
    return phones;
}

long long nowMicroseconds() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::cerr << "usage: storm KESTRAN LIST NODES LOGONS new|known|half WORK\n";
        return 2;
    }
    const std::string kestran = argv[1], list = argv[2], mix = argv[5], work = argv[6];
    const int nodes = std::atoi(argv[3]), logons = std::atoi(argv[4]);
    struct stat status {};
    if (::stat(list.c_str(), &status) != 0) return 2;
    const long size = status.st_size;
    if (::truncate(list.c_str(), size) != 0) return 2;
    const std::size_t oldRecords = std::hash<std::string>{}(readAll(list));

    auto isKnown = [&](int node) { return mix == "known" || (mix == "half" && node % 2 == 1); };
    const std::vector<std::string> known = knownPhones(list, size, nodes * logons);
    auto callerOf = [&](int node, int logon) {
        char name[32];
        std::snprintf(name, sizeof name, "CALLER %03d-%02d", node, logon);
        if (isKnown(node)) return Caller{name, known[node * logons + logon], true};
        return Caller{name, newPhone(node, logon), false};
    };

    for (const char* file : {"JOKER.DAT", "CALLERS.LOG", "SYSOP.BBS"}) ::unlink((work + "/" + file).c_str());
    for (int node = 0; node < nodes; ++node) {
        const std::string dir = work + "/NODE" + std::to_string(node);
        ::mkdir(dir.c_str(), 0755);
        writeAll(dir + "/KESTRAN.CFG",
                 crlf({"TRIBBS.SYS", work + "/JOKER.DAT", work + "/CALLERS.LOG", work + "/SYSOP.BBS"}));
        ::unlink((dir + "/KESTRAN.DAT").c_str());
        if (::symlink(list.c_str(), (dir + "/KESTRAN.DAT").c_str()) != 0) return 2;
    }

    // Each node process waits at the gate, then makes its logons one after
    // another and writes one line per run: its time in microseconds and
    // whether the screen showed the expected outcome.
    int gate[2];
    if (::pipe(gate) != 0) return 2;
    std::vector<pid_t> children;
    for (int node = 0; node < nodes; ++node) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(gate[1]);
            char ignored;
            while (::read(gate[0], &ignored, 1) > 0) {
            }
            const std::string dir = work + "/NODE" + std::to_string(node);
            std::ofstream times(dir + "/times");
            for (int logon = 0; logon < logons; ++logon) {
                const Caller caller = callerOf(node, logon);
                writeAll(dir + "/TRIBBS.SYS", crlf({"BENCH BBS", caller.name, "38400", "N", "0", "10", "Y",
                                                    caller.phone, "ANYTOWN", "ANSI"}));
                const long long start = nowMicroseconds();
                const pid_t run = ::fork();
                if (run == 0) {
                    ::setsid();
                    if (::chdir(dir.c_str()) != 0) ::_exit(127);
                    const int output = ::open("output", O_WRONLY | O_CREAT | O_TRUNC, 0644);
                    const int nothing = ::open("/dev/null", O_RDONLY);
                    ::dup2(output, 1);
                    ::dup2(output, 2);
                    ::dup2(nothing, 0);
                    ::execl(kestran.c_str(), kestran.c_str(), static_cast<char*>(nullptr));
                    ::_exit(127);
                }
                int ended = 0;
                ::waitpid(run, &ended, 0);
                const long long took = nowMicroseconds() - start;
                const std::string shown = readAll(dir + "/output");
                const char* expected = caller.known ? "DUPLICATE PHONE NUMBER!!" : "NO DUPLICATE NUMBER FOUND";
                const bool ok = WIFEXITED(ended) && WEXITSTATUS(ended) == 0 &&
                                shown.find(expected) != std::string::npos;
                times << took << ' ' << ok << '\n';
            }
            times.close();
            ::_exit(0);
        }
        children.push_back(child);
    }
    ::close(gate[0]);
    ::close(gate[1]);
    for (pid_t child : children) ::waitpid(child, nullptr, 0);

    std::vector<long long> runs;
    int failed = 0;
    for (int node = 0; node < nodes; ++node) {
        std::ifstream times(work + "/NODE" + std::to_string(node) + "/times");
        long long took;
        int ok;
        while (times >> took >> ok) {
            runs.push_back(took);
            if (!ok) ++failed;
        }
    }

    // The audit: the list holds what it held, then exactly one whole record
    // for every new number's run that succeeded, and nothing else; the
    // names list one line for every known number's run that succeeded.
    std::string audit = "ok";
    const std::string after = readAll(list);
    std::map<std::string, int> expectedRecords, expectedNames;
    for (int node = 0; node < nodes; ++node) {
        std::ifstream times(work + "/NODE" + std::to_string(node) + "/times");
        long long took;
        int ok;
        for (int logon = 0; times >> took >> ok; ++logon) {
            const Caller caller = callerOf(node, logon);
            if (!ok) continue;
            if (caller.known) ++expectedNames[caller.name + "\r\n"];
            else ++expectedRecords[caller.phone + " " + caller.name + " Calling From ANYTOWN\r\n"];
        }
    }
    auto linesOf = [](const std::string& bytes) {
        std::map<std::string, int> lines;
        for (std::size_t at = 0, end; at < bytes.size(); at = end + 2) {
            end = bytes.find("\r\n", at);
            if (end == std::string::npos) {
                ++lines["(torn) " + bytes.substr(at)];
                break;
            }
            ++lines[bytes.substr(at, end + 2 - at)];
        }
        return lines;
    };
    if (static_cast<long>(after.size()) < size || std::hash<std::string>{}(after.substr(0, size)) != oldRecords)
        audit = "the list's old records changed";
    else if (linesOf(after.substr(size)) != expectedRecords)
        audit = "new records lost, doubled or torn";
    else if (linesOf(readAll(work + "/JOKER.DAT")) != expectedNames)
        audit = "names lost, doubled or torn";
    if (::truncate(list.c_str(), size) != 0) audit += "; the list was not cut back";

    std::sort(runs.begin(), runs.end());
    const long long worst = runs.empty() ? 0 : runs.back();
    const long long median = runs.empty() ? 0 : runs[runs.size() / 2];
    std::printf("runs %zu worst %.0f median %.0f failed %d audit %s\n", runs.size(), worst / 1000.0,
                median / 1000.0, failed, audit.c_str());
    return 0;
}
