/*
 * Loads the configured paths by line position alone.
 */
#include "check/Config.h"

#include "io/TextFile.h"

namespace kestran {

Config loadConfig() {
    TextFile file = TextFile::openForReading(kConfigurationName);
    Config config;
    // Each read takes the next line, so these assignments must keep the file's order.
    config.dropFilePath = file.readLine();
    config.nameListPath = file.readLine();
    config.callersLogPath = file.readLine();
    config.sysopScreenPath = file.readLine();
    file.close();
    return config;
}

}  // namespace kestran
