// The inner loop of the list scan on lists that sit in memory: the line
// reader, the search, and the whole scan, each in bytes per second. The
// lists are files in /dev/shm where it exists (else the temporary
// directory), so the kernel's copy into the read buffer is included but no
// disk is.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "check/PhoneMatch.h"
#include "io/TextFile.h"

namespace kestran {
namespace {

// Records like those of a real list, the same on every run; lowerCase and
// nuls give the list of an old board edited by hand.
std::string makeList(std::size_t records, bool messy) {
    const char* names[] = {"JOHN A. SMITH", "MARY B. JONES", "PETER C. BROWN", "SUSAN D. MILLER", "DAVID E. GARCIA"};
    const char* places[] = {"SPRINGFIELD, OR", "AUSTIN, TX", "BATON ROUGE, LA", "SALEM, MA"};
    std::mt19937 random(static_cast<unsigned>(records));
    std::string list;
    for (std::size_t i = 0; i < records; ++i) {
        char phone[16];
        std::snprintf(phone, sizeof phone, "%03u-%03u-%04u", static_cast<unsigned>(201 + random() % 789),
                      static_cast<unsigned>(600 + random() % 399), static_cast<unsigned>(random() % 10000));
        std::string record = std::string(phone) + " " + names[random() % 5] + " Calling From " + places[random() % 4];
        if (messy && random() % 6 == 0)
            for (char& c : record) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        if (messy && random() % 50 == 0) record.insert(random() % record.size(), 1, '\0');
        list += record + "\r\n";
    }
    return list;
}

// One file per kind of list, written once and removed at exit.
struct ListFiles {
    std::map<std::pair<std::size_t, bool>, std::string> paths;
    std::filesystem::path directory;

    ListFiles() {
        std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        std::string pattern = (base / "kestran-benchmark-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        directory = pattern;
    }
    ~ListFiles() { std::filesystem::remove_all(directory); }

    const std::string& path(std::size_t records, bool messy) {
        std::string& path = paths[{records, messy}];
        if (path.empty()) {
            path = (directory / (std::to_string(records) + (messy ? "-messy" : "") + ".dat")).string();
            std::ofstream(path, std::ios::binary) << makeList(records, messy);
        }
        return path;
    }
};

ListFiles& listFiles() {
    static ListFiles files;
    return files;
}

constexpr const char* kAbsentPhone = "503-555-0142";

void setBytes(benchmark::State& state, const std::string& path) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

// The floor: the file read in buffers of the reader's size, nothing looked at.
void readBuffersOnly(benchmark::State& state) {
    const std::string& path = listFiles().path(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
    std::vector<char> buffer(256 * 1024);
    for (auto _ : state) {
        std::ifstream file(path, std::ios::binary);
        while (file.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || file.gcount() > 0)
            benchmark::DoNotOptimize(buffer.data());
    }
    setBytes(state, path);
}

// Every line through readLineView, as a reader that looks at each line does.
void readEveryLine(benchmark::State& state) {
    const std::string& path = listFiles().path(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        TextFile file = TextFile::openForReading(path);
        std::size_t bytes = 0;
        while (!file.atEnd()) bytes += file.readLineView().size();
        benchmark::DoNotOptimize(bytes);
        file.close();
    }
    setBytes(state, path);
}

// The runs of whole lines alone, with readLine for the lines between them.
void readRuns(benchmark::State& state) {
    const std::string& path = listFiles().path(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        TextFile file = TextFile::openForReading(path);
        std::size_t bytes = 0;
        while (!file.atEnd()) {
            std::string_view lines = file.nextRun();
            if (lines.empty()) {
                bytes += file.readLineView().size();
            } else {
                bytes += lines.size();
                file.consumeRun(lines.size());
            }
        }
        benchmark::DoNotOptimize(bytes);
        file.close();
    }
    setBytes(state, path);
}

// The scan that the run makes, for a phone with digits only or with letters.
void scanList(benchmark::State& state, const char* phone) {
    const std::string& path = listFiles().path(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        TextFile file = TextFile::openForReading(path);
        benchmark::DoNotOptimize(readToLineWithPhone(file, phone));
        file.close();
    }
    setBytes(state, path);
}

// The same scan line by line, the way the rules read: the yardstick for
// what searching whole runs of lines gains.
void scanLineByLine(benchmark::State& state) {
    const std::string& path = listFiles().path(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
    const std::string upperPhone = upperCaseAscii(kAbsentPhone);
    for (auto _ : state) {
        TextFile file = TextFile::openForReading(path);
        bool found = false;
        while (!found && !file.atEnd()) found = lineMatches(file.readLineView(), upperPhone);
        benchmark::DoNotOptimize(found);
        file.close();
    }
    setBytes(state, path);
}

// The search alone, on a list held in memory.
void findInMemory(benchmark::State& state, const char* phone) {
    const std::string list = makeList(static_cast<std::size_t>(state.range(0)), false);
    const std::string upperPhone = upperCaseAscii(phone);
    for (auto _ : state) benchmark::DoNotOptimize(findUpperCased(list, upperPhone));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(list.size()));
}

// Records, and 1 for the hand-edited list.
void listSizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Args({100000, 0})->Args({1000000, 0})->Args({1000000, 1})->Unit(benchmark::kMillisecond);
}

BENCHMARK(readBuffersOnly)->Apply(listSizes);
BENCHMARK(readEveryLine)->Apply(listSizes);
BENCHMARK(readRuns)->Apply(listSizes);
BENCHMARK_CAPTURE(scanList, digits, kAbsentPhone)->Apply(listSizes);
BENCHMARK_CAPTURE(scanList, letters, "SMITHSON")->Apply(listSizes);
BENCHMARK(scanLineByLine)->Apply(listSizes);
BENCHMARK_CAPTURE(findInMemory, digits, kAbsentPhone)->Arg(4000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(findInMemory, letters, "SMITHSON")->Arg(4000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kestran

BENCHMARK_MAIN();
