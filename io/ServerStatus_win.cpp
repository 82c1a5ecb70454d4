#include <windows.h>

#include "io/Handle_win.h"
#include "io/System.h"

// The size of a shared file as the machine that serves it holds it.

namespace kestran::sys {

FileStatus serverStatus(FileHandle file, const std::string& path) {
    FileStatus status = fileStatus(file, path);
    if (status.kind != FileKind::Regular) return status;
    // The standard information of a file on an SMB share comes from the
    // server, or from a lease of the client's that the server breaks before
    // another client's write goes through: under the lock it is the size
    // the server holds, written records of other machines included.
    FILE_STANDARD_INFO information{};
    if (!::GetFileInformationByHandleEx(handleOf(file), FileStandardInfo, &information, sizeof information))
        fail("GetFileInformationByHandleEx", path, ::GetLastError());
    status.size = information.EndOfFile.QuadPart;
    return status;
}

// An SMB client's copy of the data goes with the lease that the server
// breaks before another client's write.
void dropClientCopy(FileHandle) noexcept {}

}  // namespace kestran::sys
