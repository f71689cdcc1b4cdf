// The executable's path, the current folder and simple file tests.

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "support/platform.h"

namespace zephrant {

namespace {

constexpr const char* kConfigSubfolder = "zephrant";

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        return home;
    }
    // No HOME: fall back to the password database.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr) {
        return found->pw_dir;
    }
    return {};
}

// Folders of installed programs. They belong to the package manager, so the
// program keeps no files there, not even when root runs it and could.
bool IsSystemProgramFolder(const std::string& folder) {
    static constexpr std::array<std::string_view, 8> kSystemFolders = {
        "/bin",       "/sbin",          "/usr/bin",        "/usr/sbin",
        "/usr/games", "/usr/local/bin", "/usr/local/sbin", "/usr/local/games"};
    const std::string plain =
        WithoutTrailingSlashes(std::filesystem::path(folder).lexically_normal().string());
    return std::find(kSystemFolders.begin(), kSystemFolders.end(), plain) != kSystemFolders.end();
}

}  // namespace

std::string ProgramPath() {
    std::error_code error;
    const std::filesystem::path self("/proc/self/exe");
    std::filesystem::path path = std::filesystem::canonical(self, error);
    if (error) {
        // A deleted or replaced executable: the link text is still its path.
        path = std::filesystem::read_symlink(self, error);
        if (error) {
            return {};
        }
    }
    return path.string();
}

std::string ProgramFolder() {
    const std::string path = ProgramPath();
    const std::size_t separator = path.rfind('/');
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

bool SetCurrentFolder(const std::string& folder) {
    return !folder.empty() && chdir(folder.c_str()) == 0;
}

bool FileExists(const std::string& path) {
    struct stat status {};
    return !path.empty() && stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool FolderIsWritable(const std::string& folder) {
    struct stat status {};
    return !folder.empty() && !IsSystemProgramFolder(folder) &&
           stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           access(folder.c_str(), W_OK | X_OK) == 0;
}

std::string UserConfigFolder() {
    // A relative XDG_CONFIG_HOME is invalid and must be ignored.
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else {
        base = HomeFolder() + "/.config";
    }
    base = WithoutTrailingSlashes(std::move(base));
    if (base != "/") {
        base += '/';
    }
    return base + kConfigSubfolder + '/';
}

bool MakeFolderOf(const std::string& path) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::filesystem::create_directories(folder, error);
    return !error && std::filesystem::is_directory(folder, error);
}

}  // namespace zephrant
