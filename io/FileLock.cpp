#include "io/FileLock.h"

#include <string>

#include "io/FileFailure.h"
#include "io/HostPath.h"
#include "io/System.h"

namespace kestran {

FileLock::FileLock(std::string_view name) {
    std::string path = hostPath(name);
    fd_ = sys::openFile(path, sys::OpenMode::Lock);
    try {
        sys::lockExclusive(fd_, path);
    } catch (const FileFailure&) {
        sys::closeQuietly(fd_);
        throw;
    }
}

FileLock::~FileLock() { sys::closeQuietly(fd_); }

}  // namespace kestran
