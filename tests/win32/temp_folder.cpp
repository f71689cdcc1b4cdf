/*
 * Makes scratch folders for tests and lists, writes and reads files in them. Paths are held as
 * narrow strings, widened by Native for each filesystem call and narrowed again on the way out.
 * The constructor, the listing and the write throw on failure, while ReadFileBytes gives an empty
 * string for a file it cannot open.
 */
#include "tests/win32/temp_folder.h"

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "support/win32/wide_text.h"

namespace zephrant::testing {

namespace {

std::filesystem::path Native(const std::string& path) {
    return std::filesystem::path(win32::Widen(path));
}

}  // namespace

TempFolder::TempFolder() {
    wchar_t base[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, base);
    // On success the length leaves out the terminator; a longer result is the size needed, with
    // base not filled.
    if (length == 0 || length > MAX_PATH) {
        throw std::runtime_error("no temporary folder");
    }
    // CreateDirectoryW fails on an existing folder, so none is shared: while one object holds
    // "-0", the next in this process gets "-1".
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::wstring candidate = std::wstring(base, length) + L"zephrant-test-" +
                                       std::to_wstring(GetCurrentProcessId()) + L"-" +
                                       std::to_wstring(attempt);
        if (CreateDirectoryW(candidate.c_str(), nullptr)) {
            path_ = win32::Narrow(candidate);
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // Read-only files left by a test would stop the removal.
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(Native(path_), ignored)) {
        SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    std::filesystem::remove_all(Native(path_), ignored);
}

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Native(folder))) {
        names.push_back(win32::Narrow(entry.path().filename().wstring()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(Native(path), std::ios::binary | std::ios::trunc);
    out << bytes;
    // Flushing here makes a failed open or write show up as an exception; the stream's destructor
    // would drop it silently.
    if (!out.flush()) {
        throw std::runtime_error("cannot write " + path);
    }
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(Native(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace zephrant::testing
