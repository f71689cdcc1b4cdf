#include "support/posix/file_attributes.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zephrant {
namespace {

constexpr const char* kAccessAcl = "system.posix_acl_access";
constexpr const char* kDefaultAcl = "system.posix_acl_default";

// What the system answers when a file system keeps no extended attributes,
// or none of that kind.
bool NoAttributes(int error) {
    return error == ENOTSUP || error == ENODATA;
}

CarryResult RefusedOrFailed(int error) {
    return (error == EPERM || error == EACCES || error == ENOTSUP) ? CarryResult::AttributeRefused
                                                                   : CarryResult::Failed;
}

// The names of fd's extended attributes; nothing when they cannot be listed
// (errno says why). A file system without them lists none.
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
    errno = ERANGE;
    return std::nullopt;
}

// Nothing when fd has no such attribute or it cannot be read; errno says
// which.
std::optional<std::string> AttributeValue(int fd, const char* name) {
    std::string value;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t size = ::fgetxattr(fd, name, nullptr, 0);
        if (size < 0) {
            return std::nullopt;
        }
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::fgetxattr(fd, name, value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return value;
        }
        if (errno != ERANGE) {
            return std::nullopt;
        }
    }
    errno = ERANGE;
    return std::nullopt;
}

// Sets to's attribute name to from's, unless to holds that already: a
// security label the new file has needs no privilege to keep, but setting
// it again might. An attribute from has lost since it was listed is skipped.
CarryResult CarryAttribute(int from, int to, const std::string& name) {
    const std::optional<std::string> value = AttributeValue(from, name.c_str());
    if (!value) {
        return NoAttributes(errno) ? CarryResult::Carried : CarryResult::Failed;
    }
    if (AttributeValue(to, name.c_str()) == value ||
        ::fsetxattr(to, name.c_str(), value->data(), value->size(), 0) == 0) {
        return CarryResult::Carried;
    }
    return RefusedOrFailed(errno);
}

bool IsMember(gid_t group) {
    if (::getegid() == group) {
        return true;
    }
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) {
        return false;
    }
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = ::getgroups(count, groups.data());
    return got > 0 &&
           std::ranges::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

// The permission bits a file the writer creates gets: 0666 less the umask.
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

// The access ACL that a file made with mode gets from a folder's default
// ACL (the kernel's form: a 4-byte version, then 8-byte entries of tag,
// permission and id, little-endian): the owner's, the others' and the mask's
// entry (the owning group's when there is no mask) keep only what mode grants
// them; named entries stay. Nothing when acl is not in that form.
std::optional<std::string> AclOfNewFile(std::string acl, mode_t mode) {
    constexpr std::size_t kHeader = 4;
    constexpr std::size_t kEntry = 8;
    constexpr std::uint16_t kUserObj = 0x01;
    constexpr std::uint16_t kGroupObj = 0x04;
    constexpr std::uint16_t kMask = 0x10;
    constexpr std::uint16_t kOther = 0x20;
    if (acl.size() < kHeader || (acl.size() - kHeader) % kEntry != 0) {
        return std::nullopt;
    }
    const auto at16 = [&acl](std::size_t at) {
        return static_cast<std::uint16_t>(static_cast<unsigned char>(acl[at]) |
                                          (static_cast<unsigned char>(acl[at + 1]) << 8));
    };
    bool hasMask = false;
    for (std::size_t at = kHeader; at < acl.size(); at += kEntry) {
        hasMask = hasMask || at16(at) == kMask;
    }
    for (std::size_t at = kHeader; at < acl.size(); at += kEntry) {
        const std::uint16_t tag = at16(at);
        unsigned granted = 0;
        if (tag == kUserObj) {
            granted = (mode >> 6) & 7;
        } else if (tag == kOther) {
            granted = mode & 7;
        } else if (tag == kMask || (tag == kGroupObj && !hasMask)) {
            granted = (mode >> 3) & 7;
        } else {
            continue;
        }
        const auto perm = static_cast<std::uint16_t>(at16(at + 2) & (granted | ~7u));
        acl[at + 2] = static_cast<char>(perm & 0xff);
        acl[at + 3] = static_cast<char>(perm >> 8);
    }
    return acl;
}

}  // namespace

bool MayHandOver(const struct stat& info) {
    return ::geteuid() == 0 || (::geteuid() == info.st_uid && IsMember(info.st_gid));
}

CarryResult CarryOwnerAndAttributes(int from, const struct stat& fromInfo, int to) {
    struct stat toInfo {};
    if (::fstat(to, &toInfo) != 0) {
        return CarryResult::Failed;
    }
    if (toInfo.st_uid != fromInfo.st_uid || toInfo.st_gid != fromInfo.st_gid) {
        if (::fchown(to, fromInfo.st_uid, fromInfo.st_gid) != 0) {
            // EINVAL: an owner this user namespace cannot name.
            return (errno == EPERM || errno == EINVAL) ? CarryResult::NotOwner
                                                       : CarryResult::Failed;
        }
    }
    const std::optional<std::vector<std::string>> wanted = AttributeNames(from);
    if (!wanted) {
        return CarryResult::Failed;
    }
    const std::optional<std::vector<std::string>> present = AttributeNames(to);
    if (!present) {
        return CarryResult::Failed;
    }
    // What the new file got by itself (an ACL from the folder's default one)
    // would change who may use it.
    for (const std::string& name : *present) {
        if (std::ranges::find(*wanted, name) == wanted->end() &&
            ::fremovexattr(to, name.c_str()) != 0 && !NoAttributes(errno)) {
            return RefusedOrFailed(errno);
        }
    }
    for (const std::string& name : *wanted) {
        if (name == kAccessAcl) {
            continue;  // with the mode, once the bytes are in
        }
        if (const CarryResult result = CarryAttribute(from, to, name);
            result != CarryResult::Carried) {
            return result;
        }
    }
    return CarryResult::Carried;
}

CarryResult CarryAccess(int from, const struct stat& fromInfo, int to) {
    // The access ACL sets the permission bits it maps to; the mode that
    // follows matches it, as both come from the same file. A change of owner
    // has cleared the set-id bits, which the mode restores.
    if (const CarryResult result = CarryAttribute(from, to, kAccessAcl);
        result != CarryResult::Carried) {
        return result;
    }
    return ::fchmod(to, fromInfo.st_mode & 07777) == 0 ? CarryResult::Carried : CarryResult::Failed;
}

bool GiveNewFileAccess(const char* folder, int to) {
    // By name: the folder may be one the writer can enter but not read.
    std::string inherited(256, '\0');
    ssize_t size = 0;
    for (int attempt = 0; attempt < 8; ++attempt) {
        size = ::getxattr(folder, kDefaultAcl, inherited.data(), inherited.size());
        if (size >= 0 || errno != ERANGE) {
            break;
        }
        inherited.resize(inherited.size() * 4);
    }
    if (size < 0) {
        return NoAttributes(errno) && ::fchmod(to, NewFileMode()) == 0;
    }
    inherited.resize(static_cast<std::size_t>(size));
    const std::optional<std::string> acl = AclOfNewFile(std::move(inherited), 0666);
    return acl && ::fsetxattr(to, kAccessAcl, acl->data(), acl->size(), 0) == 0;
}

}  // namespace zephrant
