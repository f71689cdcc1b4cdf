/*
 * Judges a .desktop file by its name, status and place. The status check comes first; only when
 * mode and owner do not settle the matter are the XDG folders worked out, afresh on each call, and
 * compared with the file's resolved path. An error on the way to a yes counts as no.
 */
#include "support/posix/launcher_trust.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

namespace zephrant {

namespace {

namespace fs = std::filesystem;

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The applications folders, as the desktop's menus take them from the XDG
// data folders (with their documented defaults).
std::vector<fs::path> ApplicationsFolders() {
    std::vector<fs::path> folders;
    std::string home = Variable("XDG_DATA_HOME");
    if (home.empty() && !Variable("HOME").empty()) {
        home = Variable("HOME") + "/.local/share";
    }
    if (!home.empty()) {
        folders.push_back(fs::path(home) / "applications");
    }
    std::string list = Variable("XDG_DATA_DIRS");
    if (list.empty()) {
        list = "/usr/local/share:/usr/share";
    }
    // "/a::/b" gives /a/applications and /b/applications: an empty entry would otherwise become a
    // path relative to the current folder.
    for (std::string_view rest = list; !rest.empty();) {
        const std::size_t colon = rest.find(':');
        if (const std::string_view entry = rest.substr(0, colon); !entry.empty()) {
            folders.push_back(fs::path(entry) / "applications");
        }
        // Without the npos case, npos + 1 would wrap to 0 and the last entry would repeat forever.
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    return folders;
}

// Expects file to be canonical already. Whole path components are compared, so
// /usr/share/applications does not hold /usr/share/applications-old/a.desktop. A folder that
// cannot be resolved holds nothing.
bool IsInside(const fs::path& file, const fs::path& folder) {
    std::error_code error;
    const fs::path real = fs::canonical(folder, error);
    if (error) {
        return false;
    }
    const auto [end, unused] = std::mismatch(real.begin(), real.end(), file.begin(), file.end());
    return end == real.end();
}

}  // namespace

bool HasLauncherName(const std::string& path) {
    constexpr std::string_view kSuffix = ".desktop";
    // Strictly longer, so a path that is just ".desktop" does not count.
    return path.size() > kSuffix.size() &&
           std::equal(kSuffix.rbegin(), kSuffix.rend(), path.rbegin(), [](char wanted, char got) {
               return wanted == std::tolower(static_cast<unsigned char>(got));
           });
}

bool IsTrustedLauncher(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    // stat follows links, so this is the owner of the file a link leads to.
    if (access(path.c_str(), X_OK) == 0 && (status.st_uid == geteuid() || status.st_uid == 0)) {
        return true;
    }
    std::error_code error;
    const fs::path real = fs::canonical(path, error);
    if (error) {
        return false;
    }
    const std::vector<fs::path> folders = ApplicationsFolders();
    return std::any_of(folders.begin(), folders.end(),
                       [&real](const fs::path& folder) { return IsInside(real, folder); });
}

}  // namespace zephrant
