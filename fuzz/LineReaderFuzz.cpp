// Fuzzes TextFile's reading and appending against the byte-by-byte model.
//
// The first input byte chooses the set-up, the second places the padding,
// the rest is the file:
//   bits 0-1  padding before the file: none, one read buffer's worth of
//             short lines less the second byte's low four bits (so the data
//             meets the reader's buffer boundary), or 32,760 bytes of one
//             line (so the data meets the line limit)
//   bit 2     also ask atEnd twice before each line
//   bit 3     after reading, append a line and check the file's bytes
//   bits 4-7  that line's length in hundreds of bytes

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/DosTextModel.h"
#include "io/FileFailure.h"
#include "io/TextFile.h"

namespace {

using kestran::FileFailure;
using kestran::TextFile;
using kestran::fuzz::ModelReader;
using kestran::fuzz::require;

std::string directory;

std::string padding(unsigned choice, unsigned shortBy) {
    if (choice == 1) {
        std::string lines;
        while (lines.size() < TextFile::kReadBufferSize) lines += "PADDING PADDING\r\n";
        return lines.substr(0, TextFile::kReadBufferSize - shortBy);
    }
    if (choice == 2) return std::string(32760, 'P');
    return "";
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    require(out.good());
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void readAll(const std::string& path, ModelReader& model, bool askTwice) {
    TextFile file = TextFile::openForReading(path);
    for (;;) {
        bool ended = model.atEnd();
        require(file.atEnd() == ended);
        if (askTwice) require(file.atEnd() == ended && file.atEnd() == ended);
        std::string expected;
        ModelReader::Result result = model.readLine(expected);
        std::string line;
        bool failed = false;
        try {
            line = file.readLine();
        } catch (const FileFailure&) {
            failed = true;
        }
        require(failed == (result != ModelReader::Result::Line));
        if (failed) break;
        require(line == expected);
    }
    file.close();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/kestran-fuzz-lines-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    directory = pattern;
    std::atexit([] { std::filesystem::remove_all(directory); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    unsigned setUp = data[0];
    std::string bytes =
        padding(setUp & 3, data[1] & 15) + std::string(reinterpret_cast<const char*>(data) + 2, size - 2);
    std::string path = directory + "/LINES.TXT";
    writeFile(path, bytes);

    ModelReader model;
    model.bytes = bytes;
    readAll(path, model, (setUp & 4) != 0);

    if (setUp & 8) {
        const std::string line = "APPENDED" + std::string((setUp >> 4) * 100, 'A');
        TextFile file = TextFile::openForAppending(path);
        file.writeLine(line);
        file.close();
        require(readFile(path) == kestran::fuzz::appended(bytes, line + "\r\n"));
    }
    return 0;
}
