// The executable's path, the current folder and simple file tests.

#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <shlobj.h>

#include <memory>
#include <string>

#include "support/platform.h"
#include "support/win32/wide_text.h"

namespace zephrant {

namespace {

constexpr const char* kConfigSubfolder = "Zephrant";
// Longest path the system hands out, in UTF-16 units, with room for the zero.
constexpr std::size_t kLongestPath = 32768;

struct TaskMemFree {
    void operator()(wchar_t* text) const { CoTaskMemFree(text); }
};

bool EndsInSeparator(const std::string& path) {
    return !path.empty() && (path.back() == '\\' || path.back() == '/');
}

std::string RoamingAppData() {
    wchar_t* raw = nullptr;
    const HRESULT result = SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &raw);
    const std::unique_ptr<wchar_t, TaskMemFree> folder(raw);
    if (SUCCEEDED(result) && folder) {
        return win32::Narrow(folder.get());
    }
    // No shell folder (a stripped-down system): the environment still knows.
    const DWORD needed = GetEnvironmentVariableW(L"APPDATA", nullptr, 0);
    if (needed == 0) {
        return {};
    }
    std::wstring value(needed, L'\0');
    const DWORD length = GetEnvironmentVariableW(L"APPDATA", value.data(), needed);
    value.resize(length < needed ? length : 0);
    return win32::Narrow(value);
}

}  // namespace

std::string ProgramPath() {
    // The path is cut to the buffer without any other sign, so grow the
    // buffer until the result leaves room.
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return {};
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            return win32::Narrow(buffer);
        }
        if (buffer.size() >= kLongestPath) {
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string ProgramFolder() {
    const std::string path = ProgramPath();
    const std::size_t separator = path.find_last_of("\\:");
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

bool SetCurrentFolder(const std::string& folder) {
    return !folder.empty() && SetCurrentDirectoryW(win32::Widen(folder).c_str()) != 0;
}

bool FileExists(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    const DWORD attributes = GetFileAttributesW(win32::Widen(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool FolderIsWritable(const std::string& folder) {
    if (folder.empty()) {
        return false;
    }
    // Access rights alone do not tell (read-only media, policies): try it.
    const std::string base = folder + (EndsInSeparator(folder) ? "" : "\\") + "~zephrant-probe-" +
                             std::to_string(GetCurrentProcessId()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring probe = win32::Widen(base + std::to_string(attempt) + ".tmp");
        const HANDLE file =
            CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS) {
            return false;
        }
    }
    return false;
}

std::string UserConfigFolder() {
    std::string base = RoamingAppData();
    if (base.empty()) {
        return {};
    }
    if (!EndsInSeparator(base)) {
        base += '\\';
    }
    return base + kConfigSubfolder + '\\';
}

bool MakeFolderOf(const std::string& path) {
    // The shell's call rather than std::filesystem, whose narrow paths bring
    // the C++ library's locales and streams into the program (0.8 MB).
    const std::size_t separator = path.find_last_of("\\/");
    if (separator == std::string::npos) {
        return true;  // the current folder
    }
    const std::wstring folder = win32::Widen(path.substr(0, separator));
    const int result = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    return result == ERROR_SUCCESS || result == ERROR_ALREADY_EXISTS || result == ERROR_FILE_EXISTS;
}

}  // namespace zephrant
