#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "fuzz/DosTextModel.h"
#include "search/TextBytes.h"
#include "search/Search.h"

namespace kestran {
namespace {

// The count as the byte-by-byte reader of the fuzz targets reads the run
// up to its first NUL or Ctrl-Z, less the line that lies in, which is left
// to the reader.
RunCount countByModel(const std::string& run) {
    RunCount count;
    count.stop = std::min({run.find(kNul), run.find(kCtrlZ), run.size()});
    const std::string text = run.substr(0, count.stop);
    fuzz::ModelReader reader{text};
    std::string line;
    while (!reader.atEnd()) {
        reader.readLine(line);
        ++count.lines;
        if (!line.empty()) ++count.filled;
    }
    if (!text.empty() && !isLineEnd(text.back())) {
        --count.lines;
        --count.filled;
    }
    return count;
}

// Every loop, on random runs of whole lines rich in line ends and the bytes
// that stop the count, long enough to cross many chunks of the widest loop and with
// every length of tail after the last whole chunk.
TEST(LineCount, EveryLoopCountsAsTheByteByByteReading) {
    const std::string bytes = std::string("AAAAAB\r\r\n\n\n", 11) + std::string(1, kNul) + std::string(1, kCtrlZ);
    std::mt19937 random(36);
    for (int round = 0; round < 3000; ++round) {
        std::string run(random() % 400, 'A');
        // Most runs hold no NUL or Ctrl-Z, as a run of a clean list does.
        const std::size_t choices = round % 4 == 0 ? bytes.size() : bytes.size() - 2;
        for (char& c : run) c = bytes[random() % choices];
        // A run is of whole lines.
        run += "\r\n"[random() % 2];
        const RunCount expected = countByModel(run);
        for (Loop loop : {Loop::Plain, Loop::Avx2, Loop::Widest}) {
            const RunCount count = countLines(run, loop);
            ASSERT_EQ(count.lines, expected.lines) << "round " << round << ", loop " << static_cast<int>(loop);
            ASSERT_EQ(count.filled, expected.filled) << "round " << round << ", loop " << static_cast<int>(loop);
            ASSERT_EQ(count.stop, expected.stop) << "round " << round << ", loop " << static_cast<int>(loop);
        }
    }
}

}  // namespace
}  // namespace kestran
