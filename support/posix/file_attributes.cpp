#include "support/posix/file_attributes.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace zephrant {
namespace {

// The names of fd's extended attributes; nothing when they cannot be listed.
std::optional<std::vector<std::string>> AttributeNames(int fd) {
    std::vector<char> list;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0) {
            if (errno == ENOTSUP) {
                return std::vector<std::string>{};
            }
            return std::nullopt;
        }
        list.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::flistxattr(fd, list.data(), list.size());
        if (got >= 0) {
            list.resize(static_cast<std::size_t>(got));
            std::vector<std::string> names;
            for (std::size_t at = 0; at < list.size();) {
                names.emplace_back(list.data() + at);
                at += names.back().size() + 1;
            }
            return names;
        }
        if (errno != ERANGE) {
            return std::nullopt;
        }
        // The list grew between the two calls: ask again.
    }
    return std::nullopt;
}

std::optional<std::string> AttributeValue(int fd, const std::string& name) {
    std::string value;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size < 0) {
            return std::nullopt;
        }
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return value;
        }
        if (errno != ERANGE) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

bool CarryExtendedAttributes(int from, int to) {
    const std::optional<std::vector<std::string>> wanted = AttributeNames(from);
    const std::optional<std::vector<std::string>> present = AttributeNames(to);
    if (!wanted || !present) {
        return false;
    }
    // What the new file got by itself (an ACL from the folder's default one)
    // would change who may use it.
    for (const std::string& name : *present) {
        if (std::ranges::find(*wanted, name) == wanted->end() &&
            ::fremovexattr(to, name.c_str()) != 0) {
            return false;
        }
    }
    for (const std::string& name : *wanted) {
        const std::optional<std::string> value = AttributeValue(from, name);
        if (!value) {
            return false;
        }
        // A security label the new file already has needs no privilege to
        // keep; setting it again might.
        if (AttributeValue(to, name) == value) {
            continue;
        }
        if (::fsetxattr(to, name.c_str(), value->data(), value->size(), 0) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool CarryAttributes(int from, const struct stat& fromInfo, int to) {
    struct stat toInfo {};
    if (::fstat(to, &toInfo) != 0) {
        return false;
    }
    // Owner and group first: a change of owner clears the set-id bits, which
    // the mode then restores.
    if ((toInfo.st_uid != fromInfo.st_uid || toInfo.st_gid != fromInfo.st_gid) &&
        ::fchown(to, fromInfo.st_uid, fromInfo.st_gid) != 0) {
        return false;
    }
    // The access ACL sets the permission bits it maps to; the mode that
    // follows matches it, as both come from the same file.
    return CarryExtendedAttributes(from, to) && ::fchmod(to, fromInfo.st_mode & 07777) == 0;
}

mode_t NewFileMode() {
    // Read, not set and set back: umask() changes the whole process, and
    // another thread may create a file in between.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("Umask:")) {
            try {
                return 0666 & ~static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
            } catch (const std::exception&) {
                break;
            }
        }
    }
    return 0644;  // the common umask 022
}

}  // namespace zephrant
