#include "io/System.h"

#include <windows.h>

#include <string_view>

#include "io/Clock.h"
#include "io/FileFailure.h"
#include "io/Handle_win.h"
#include "io/ReadFile_win.h"

namespace kestran::sys {

void fail(const char* operation, const std::string& path, DWORD error) {
    throw FileFailure{FileFailure::Reason::Io, operation, path, static_cast<int>(error)};
}

OVERLAPPED at(std::int64_t offset) {
    OVERLAPPED position {};
    position.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xffffffffu);
    position.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    return position;
}

namespace {

// DOS programs took file names in the OEM code page, so the bytes of a
// name in a configuration file mean the same here as they did there.
const bool kOemNames = (::SetFileApisToOEM(), true);

LARGE_INTEGER filePosition(FileHandle file, const std::string& path) {
    LARGE_INTEGER position {};
    if (!::SetFilePointerEx(handleOf(file), LARGE_INTEGER{}, &position, FILE_CURRENT))
        fail("SetFilePointerEx", path, ::GetLastError());
    return position;
}

void setFilePosition(FileHandle file, LARGE_INTEGER position, const std::string& path) {
    if (!::SetFilePointerEx(handleOf(file), position, nullptr, FILE_BEGIN))
        fail("SetFilePointerEx", path, ::GetLastError());
}

// Where a write of writeEach puts its bytes: at the offset landed.end, or
// at the end of the file as it is at the moment of each write.
enum class WriteTo { Offset, End };

// Writes every byte as to says and keeps landed up to date; like a read, a
// write with an offset moves the file position, which is put back. At the
// end, stops with false once a part lands past another writer's bytes.
bool writeEach(FileHandle file, std::string_view bytes, WriteTo to, Landed& landed, const std::string& path) {
    const LARGE_INTEGER position = filePosition(file, path);
    bool onePiece = true;
    while (!bytes.empty() && onePiece) {
        // The rest of a short write at the end follows only where the file,
        // as its server holds it, still ends at the part that landed: after
        // another writer's bytes it would be a fragment.
        if (to == WriteTo::End && landed.end >= 0 && serverStatus(file, path).size != landed.end) {
            onePiece = false;
            break;
        }
        // Both halves of the offset all ones: at the end of the file as it
        // is at the moment of the write, as a handle opened with
        // FILE_APPEND_DATA writes.
        OVERLAPPED where = at(landed.end);
        if (to == WriteTo::End) where.Offset = where.OffsetHigh = 0xffffffffu;
        DWORD put = 0;
        if (!::WriteFile(handleOf(file), bytes.data(), transferSize(bytes.size()), &put, &where))
            fail("WriteFile", path, ::GetLastError());
        if (put == 0) fail("WriteFile", path, ERROR_DISK_FULL);
        // At the end, the file position follows the bytes just written.
        const std::int64_t end = to == WriteTo::End ? filePosition(file, path).QuadPart : landed.end + put;
        onePiece = landed.addPart(put, end);
        bytes.remove_prefix(put);
    }
    setFilePosition(file, position, path);
    return onePiece;
}

}  // namespace

FileHandle openFile(const std::string& path, Access access) {
    (void)kOemNames;
    const DWORD rights = access == Access::ReadOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    // Every node and every other handle of this run may open the file
    // meanwhile: the lock, not the sharing mode, makes the nodes take turns.
    auto create = [&](DWORD disposition, DWORD flags) {
        return ::CreateFileA(path.c_str(), rights, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             disposition, flags, nullptr);
    };
    HANDLE handle = create(OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (handle == INVALID_HANDLE_VALUE && access != Access::ReadOnly && ::GetLastError() == ERROR_FILE_NOT_FOUND) {
        // A missing file is created under its own name only: a symbolic
        // link in its place, even one to nothing, is taken as the link
        // itself, which exists, so that a mistyped link fails rather than
        // making a second, empty file where it points. A file another node
        // created meanwhile is opened after all.
        handle = create(CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
        if (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_EXISTS)
            handle = create(OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    }
    if (handle == INVALID_HANDLE_VALUE) fail("CreateFile", path, ::GetLastError());
    return fromHandle(handle);
}

void closeFile(FileHandle file, const std::string& path) {
    if (!::CloseHandle(handleOf(file))) fail("CloseHandle", path, ::GetLastError());
}

std::size_t readSome(FileHandle file, char* buffer, std::size_t size, const std::string& path) {
    DWORD got = 0;
    if (!readFile(handleOf(file), buffer, transferSize(size), &got, nullptr, path)) {
        DWORD error = ::GetLastError();
        if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return 0;
        fail("ReadFile", path, error);
    }
    return got;
}

DataRange dataFrom(FileHandle, std::int64_t offset, std::int64_t size) noexcept {
    // Sparse files are rare on the hosts' file systems: all counts as data.
    return {offset, size};
}

std::size_t readAt(FileHandle file, char* buffer, std::size_t size, std::int64_t offset,
                   const std::string& path) {
    // A read at an offset moves the file position on Windows, unlike pread:
    // put it back afterwards.
    const LARGE_INTEGER position = filePosition(file, path);
    std::size_t done = 0;
    while (done < size) {
        OVERLAPPED from = at(offset + static_cast<std::int64_t>(done));
        DWORD got = 0;
        if (!::ReadFile(handleOf(file), buffer + done, transferSize(size - done), &got, &from)) {
            DWORD error = ::GetLastError();
            if (error == ERROR_HANDLE_EOF) break;
            fail("ReadFile", path, error);
        }
        if (got == 0) break;
        done += got;
    }
    setFilePosition(file, position, path);
    return done;
}

void seekTo(FileHandle file, std::int64_t offset, const std::string& path) {
    LARGE_INTEGER position{};
    position.QuadPart = offset;
    setFilePosition(file, position, path);
}

void writeAllAt(FileHandle file, std::string_view bytes, std::int64_t offset, Landed& landed, const std::string& path) {
    landed = {offset, offset};
    writeEach(file, bytes, WriteTo::Offset, landed, path);
}

bool appendAll(FileHandle file, std::string_view bytes, Landed& landed, const std::string& path) {
    landed = {-1, -1};
    return writeEach(file, bytes, WriteTo::End, landed, path);
}

FileStatus fileStatus(FileHandle file, const std::string& path) {
    FileStatus result;
    LARGE_INTEGER size {};
    switch (::GetFileType(handleOf(file))) {
    case FILE_TYPE_DISK: {
        BY_HANDLE_FILE_INFORMATION information {};
        if (!::GetFileInformationByHandle(handleOf(file), &information))
            fail("GetFileInformationByHandle", path, ::GetLastError());
        // A directory cannot be opened as a file here, but a name may reach
        // one through a link.
        result.kind = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::Other : FileKind::Regular;
        result.anyWriteBit = (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0;
        if (!::GetFileSizeEx(handleOf(file), &size)) fail("GetFileSizeEx", path, ::GetLastError());
        result.size = size.QuadPart;
        return result;
    }
    case FILE_TYPE_CHAR:  // NUL, CON, COM1 and the like
        result.kind = FileKind::CharacterDevice;
        result.anyWriteBit = true;
        // A handle does not tell NUL from the others: each is taken.
        result.nullDevice = true;
        return result;
    default:  // pipes, and whatever Windows cannot name
        return result;
    }
}

// Opening never waits on Windows: a named pipe that nobody serves fails
// the open itself.
void clearNonBlocking(FileHandle, const std::string&) {}

void truncateFile(FileHandle file, std::int64_t size, const std::string& path) {
    // Unlike SetEndOfFile, this leaves the file position where it was.
    FILE_END_OF_FILE_INFO end {};
    end.EndOfFile.QuadPart = size;
    if (!::SetFileInformationByHandle(handleOf(file), FileEndOfFileInfo, &end, sizeof end))
        fail("SetFileInformationByHandle", path, ::GetLastError());
}

std::vector<std::string> directoryEntries(const std::string& path) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA entry {};
    HANDLE search = ::FindFirstFileA((path + "\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) fail("FindFirstFile", path, ::GetLastError());
    do {
        names.emplace_back(entry.cFileName);
    } while (::FindNextFileA(search, &entry));
    // A listing cut short by an error would look like a missing entry.
    const DWORD error = ::GetLastError();
    ::FindClose(search);
    if (error != ERROR_NO_MORE_FILES) fail("FindNextFile", path, error);
    return names;
}

void closeQuietly(FileHandle file) noexcept {
    if (file != kNoFile) ::CloseHandle(handleOf(file));
}

bool entryExists(const std::string& path) noexcept {
    return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Windows has no permission bits or user ids to show, and a link's target
// is not looked at: the name is taken as the open would take it.
EntryStatus entryStatus(const std::string& path) noexcept {
    EntryStatus result;
    // NUL, CON, COM1 and the like are told by what the open gives, since
    // some Windows versions give them attributes as if they were files.
    HANDLE opened = ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened != INVALID_HANDLE_VALUE) {
        const bool device = ::GetFileType(opened) == FILE_TYPE_CHAR;
        BY_HANDLE_FILE_INFORMATION information{};
        if (!device && ::GetFileInformationByHandle(opened, &information))
            result.names = static_cast<std::int64_t>(information.nNumberOfLinks);
        ::CloseHandle(opened);
        if (device) {
            result.kind = EntryKind::CharacterDevice;
            result.anyWriteBit = true;
            result.nullDevice = true;  // as fileStatus takes it
            return result;
        }
    }
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return result;
    result.kind = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::Directory : EntryKind::Regular;
    result.anyWriteBit = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0;
    result.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    return result;
}

// Access control lists are not read: the read-only attribute is the answer
// a sysop can change, and an open that is refused still fails the run.
// Windows runs a program as the one user who started it.
WriteAccess writeAccess(const std::string& path) noexcept {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return WriteAccess::Denied;
    const bool writable = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || (attributes & FILE_ATTRIBUTE_READONLY) == 0;
    return writable ? WriteAccess::Granted : WriteAccess::Denied;
}

// Windows has no root whose rights another user's directory could borrow.
std::optional<ChangeableStep> changeableStep(const std::string&) noexcept { return std::nullopt; }

NodeUser actAsNodeOwner() noexcept { return NodeUser::Own; }

std::int64_t currentUser() noexcept { return -1; }

std::string userName(std::int64_t) noexcept { return {}; }

bool hostTakesDosNames() noexcept { return true; }

ClockReading localClock() noexcept {
    // GetLocalTime cannot fail.
    SYSTEMTIME now {};
    ::GetLocalTime(&now);
    return ClockReading{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds / 10};
}

std::int64_t steadyMilliseconds() noexcept { return static_cast<std::int64_t>(::GetTickCount64()); }

void sleepMilliseconds(int milliseconds) noexcept { ::Sleep(static_cast<DWORD>(milliseconds)); }

}  // namespace kestran::sys
