#pragma once

// The one ReadFile of the Windows files, with the test copy's read fault.

#include <windows.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace kestran::sys {

#ifdef KESTRAN_READ_FAULT_HOOK
// Built into a test copy of the program only (tests/windows), never into
// kestran.exe, which reads no environment: the reads through the file whose
// name ends in KESTRAN_FAIL_READ_PATH fail as a failing disk or network
// share fails them, after KESTRAN_FAIL_READ_SKIP of them went through. No
// Windows test could make a read fail otherwise.
inline bool readFaultAsked(const std::string& path) {
    static int matching = 0;
    char wanted[MAX_PATH] = "";
    char skip[16] = "0";
    if (::GetEnvironmentVariableA("KESTRAN_FAIL_READ_PATH", wanted, sizeof wanted) == 0) return false;
    ::GetEnvironmentVariableA("KESTRAN_FAIL_READ_SKIP", skip, sizeof skip);
    const std::string_view tail(wanted);
    if (path.size() < tail.size() || path.compare(path.size() - tail.size(), tail.size(), tail) != 0) return false;
    return matching++ >= std::atoi(skip);
}
#endif

/// ReadFile, or under the test copy's hook a read that fails as asked.
inline BOOL readFile(HANDLE file, char* buffer, DWORD size, DWORD* got, OVERLAPPED* from, const std::string& path) {
#ifdef KESTRAN_READ_FAULT_HOOK
    if (from == nullptr && readFaultAsked(path)) {
        ::SetLastError(ERROR_IO_DEVICE);
        return FALSE;
    }
#else
    (void)path;
#endif
    return ::ReadFile(file, buffer, size, got, from);
}

}  // namespace kestran::sys
