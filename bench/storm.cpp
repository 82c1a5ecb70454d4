// Many nodes at once on one phone list: starts NODES node processes behind
// one gate, each making LOGONS logons in a row with a kestran binary, and
// reports every run's time from its start to its end, then audits what the
// runs left. A benchmark tool for bench/storm.sh and bench/gluster.sh, not
// a test.
//
//     storm KESTRAN LIST NODES LOGONS MIX WORK[:WORK...] [KILL]
//
// LIST is the generated list, cut back to its size before the storm and
// after it. MIX says who calls: "new" (every logon a number of its own that
// no record holds), "known" (every logon a number taken from a record
// spread through the list, under another name: a duplicate) or "half"
// (even nodes new, odd ones known) or "same" (one new number at every
// node at once, each logon under a name of its own: one run records it, the
// others are caught). WORK is a directory for the node directories and the
// shared record files; several, separated by colons, are the same
// directory seen through several mounts (one per machine), and the nodes
// take turns among them. A LIST in the first WORK is linked as
// ../KESTRAN.DAT from every node, so each node reaches it through its own
// mount. KILL is the share of runs, in percent, ended by SIGKILL at a
// random moment (none by default). Prints one line:
//     runs R worst W median M failed F killed K hung H audit ok|...
// with the times in milliseconds; a failed run is one whose screen shows
// neither outcome (the lock wait ran out, or another failure), a hung one
// one that had not ended after a minute (a hung network mount). The audit
// also fails on a wrong answer: a listed number answered as new, a new one
// answered as listed, or one number recorded twice.
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <signal.h>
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

#include "StormAudit.h"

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

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
    return parts;
}

// One run at a node: its time and what its screen showed.
char runOnce(const std::string& kestran, const std::string& dir, int killPercent, unsigned& seed, long long& took) {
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
    if (static_cast<int>(rand_r(&seed) % 100) < killPercent) {
        // Anywhere from the start to well past a run's usual time.
        ::usleep(rand_r(&seed) % 150'000);
        ::kill(run, SIGKILL);
    }
    // A run that a hung network mount holds in a wait no signal ends is
    // left behind after a minute, killed, and counted as hung.
    int ended = 0;
    while (::waitpid(run, &ended, WNOHANG) == 0) {
        if (nowMicroseconds() - start > 60'000'000) {
            ::kill(run, SIGKILL);
            took = nowMicroseconds() - start;
            return kHung;
        }
        ::usleep(2000);
    }
    took = nowMicroseconds() - start;
    if (WIFSIGNALED(ended)) return kKilled;
    const std::string shown = readAll(dir + "/output");
    // A step that failed names its file: " NOT FOUND" for the list, "ERROR"
    // for an offender file.
    if (!WIFEXITED(ended) || WEXITSTATUS(ended) != 0 || shown.find("ERROR ") != std::string::npos ||
        shown.find(" NOT FOUND") != std::string::npos)
        return kFailed;
    if (shown.find("NO DUPLICATE NUMBER FOUND") != std::string::npos) return kNew;
    if (shown.find("DUPLICATE PHONE NUMBER!!") != std::string::npos) return kDuplicate;
    return kFailed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7 && argc != 8) {
        std::cerr << "usage: storm KESTRAN LIST NODES LOGONS new|known|half|same WORK[:WORK...] [KILL]\n";
        return 2;
    }
    const std::string kestran = argv[1], list = argv[2], mix = argv[5];
    const std::vector<std::string> works = split(argv[6], ':');
    const int nodes = std::atoi(argv[3]), logons = std::atoi(argv[4]);
    const int killPercent = argc == 8 ? std::atoi(argv[7]) : 0;
    struct stat status {};
    if (works.empty() || ::stat(list.c_str(), &status) != 0) return 2;
    const long size = status.st_size;
    if (::truncate(list.c_str(), size) != 0) return 2;
    const std::string work = works[0];
    const bool listInWork = list == work + "/KESTRAN.DAT";
    const std::size_t oldHash = std::hash<std::string>{}(readAll(list));

    auto isKnown = [&](int node) { return mix == "known" || (mix == "half" && node % 2 == 1); };
    const std::vector<std::string> known = knownPhones(list, size, nodes * logons);
    auto callerOf = [&](int node, int logon) {
        char name[32];
        std::snprintf(name, sizeof name, "CALLER %03d-%02d", node, logon);
        if (mix == "same") return Caller{name, "299-555-0000", false};
        if (isKnown(node)) return Caller{name, known[node * logons + logon], true};
        return Caller{name, newPhone(node, logon), false};
    };
    auto dirOf = [&](int node) { return works[node % works.size()] + "/NODE" + std::to_string(node); };

    for (const char* file : {"JOKER.DAT", "CALLERS.LOG", "SYSOP.BBS"}) ::unlink((work + "/" + file).c_str());
    // The other mounts go on finding a removed file by its name for as long
    // as they keep its entry (a second by default on FUSE), and a record
    // written to it then is lost with it: the storm waits that out.
    if (works.size() > 1) ::sleep(3);
    for (int node = 0; node < nodes; ++node) {
        const std::string dir = dirOf(node);
        const std::string& mine = works[node % works.size()];
        ::mkdir(dir.c_str(), 0755);
        writeAll(dir + "/KESTRAN.CFG",
                 crlf({"TRIBBS.SYS", mine + "/JOKER.DAT", mine + "/CALLERS.LOG", mine + "/SYSOP.BBS"}));
        ::unlink((dir + "/KESTRAN.DAT").c_str());
        if (::symlink(listInWork ? "../KESTRAN.DAT" : list.c_str(), (dir + "/KESTRAN.DAT").c_str()) != 0) return 2;
    }

    // Each node process waits at the gate, then makes its logons one after
    // another and writes one line per run: its time in microseconds and
    // what the screen showed.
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
            const std::string dir = dirOf(node);
            std::ofstream times(dir + "/times");
            unsigned seed = static_cast<unsigned>(node * 7919 + 1);
            for (int logon = 0; logon < logons; ++logon) {
                const Caller caller = callerOf(node, logon);
                writeAll(dir + "/TRIBBS.SYS", crlf({"BENCH BBS", caller.name, "38400", "N", "0", "10", "Y",
                                                    caller.phone, "ANYTOWN", "ANSI"}));
                long long took = 0;
                const char shown = runOnce(kestran, dir, killPercent, seed, took);
                times << took << ' ' << shown << '\n';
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
    std::vector<Run> outcomes;
    int failed = 0, killed = 0, hung = 0;
    for (int node = 0; node < nodes; ++node) {
        std::ifstream times(dirOf(node) + "/times");
        long long took;
        char shown;
        for (int logon = 0; times >> took >> shown; ++logon) {
            runs.push_back(took);
            if (shown == kFailed) ++failed;
            if (shown == kKilled) ++killed;
            if (shown == kHung) ++hung;
            outcomes.push_back({callerOf(node, logon), shown});
        }
    }
    // Through every mount, once their caches of the last records have run
    // out (a second by default): each machine must see the same whole files.
    if (works.size() > 1) ::sleep(3);
    std::string audit = "ok";
    for (const std::string& seenFrom : works) {
        const std::string listSeen = listInWork ? seenFrom + "/KESTRAN.DAT" : list;
        const std::string found =
            auditStorm(readAll(listSeen), static_cast<std::size_t>(size), oldHash, readAll(seenFrom + "/JOKER.DAT"),
                       readAll(seenFrom + "/CALLERS.LOG"), readAll(seenFrom + "/SYSOP.BBS"), outcomes);
        if (found != "ok") {
            audit = found + (works.size() > 1 ? " (seen from " + seenFrom + ")" : "");
            break;
        }
    }
    if (::truncate(list.c_str(), size) != 0) audit += "; the list was not cut back";

    std::sort(runs.begin(), runs.end());
    const long long worst = runs.empty() ? 0 : runs.back();
    const long long median = runs.empty() ? 0 : runs[runs.size() / 2];
    std::printf("runs %zu worst %.0f median %.0f failed %d killed %d hung %d audit %s\n", runs.size(), worst / 1000.0,
                median / 1000.0, failed, killed, hung, audit.c_str());
    return 0;
}
