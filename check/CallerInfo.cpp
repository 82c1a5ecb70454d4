#include "check/CallerInfo.h"

#include "io/TextFile.h"

namespace kestran {

CallerInfo readCallerInfo(const Config& config) {
    TextFile file = TextFile::openForReading(config.dropFilePath);
    CallerInfo caller;
    // Ten lines must be there even though only three are kept: a shorter
    // file is not a drop file the host finished writing.
    for (int lineNumber = 1; lineNumber <= 10; ++lineNumber) {
        std::string line = file.readLine();
        if (lineNumber == 2) caller.name = std::move(line);
        if (lineNumber == 8) caller.phone = std::move(line);
        if (lineNumber == 9) caller.location = std::move(line);
    }
    file.close();
    return caller;
}

}  // namespace kestran
