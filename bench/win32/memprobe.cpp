// Prints the memory figures Windows keeps for the process that owns the
// first top-level window whose title begins with the given text:
//   pid <pid> peak_working_set <bytes> working_set <bytes> private <bytes>
// Exit status 1 when no such window is there or the process cannot be read.
//
//   memprobe.exe TITLE-PREFIX

#include <windows.h>
// after windows.h, which it needs
#include <psapi.h>

#include <cstdio>
#include <cwchar>

namespace {

struct Search {
    const wchar_t* prefix;
    HWND found;
};

BOOL CALLBACK Match(HWND window, LPARAM parameter) {
    auto& search = *reinterpret_cast<Search*>(parameter);
    wchar_t title[256];
    const int length = GetWindowTextW(window, title, 256);
    if (length > 0 && std::wcsncmp(title, search.prefix, std::wcslen(search.prefix)) == 0) {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: memprobe TITLE-PREFIX\n");
        return 2;
    }
    Search search{argv[1], nullptr};
    EnumWindows(Match, reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr) {
        return 1;
    }
    DWORD pid = 0;
    GetWindowThreadProcessId(search.found, &pid);
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    if (process == nullptr) {
        return 1;
    }
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    const BOOL read = GetProcessMemoryInfo(
        process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters);
    CloseHandle(process);
    if (!read) {
        return 1;
    }
    std::printf("pid %lu peak_working_set %llu working_set %llu private %llu\n", pid,
                static_cast<unsigned long long>(counters.PeakWorkingSetSize),
                static_cast<unsigned long long>(counters.WorkingSetSize),
                static_cast<unsigned long long>(counters.PrivateUsage));
    return 0;
}
