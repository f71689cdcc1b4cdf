#pragma once

// What a file carries besides its bytes: owner, group, permission bits and
// extended attributes (a POSIX ACL is one, "system.posix_acl_access").

#include <sys/stat.h>

namespace zephrant {

// How handing a file's attributes to the new file that is to take its place
// went. Anything but Carried leaves the new file holding part of them: it
// must not take the old one's place.
enum class CarryResult {
    Carried,
    // The writer may not give the new file the old one's owner or group.
    NotOwner,
    // The system refuses the writer one of the old file's attributes (a
    // security label that needs a privilege, a kind the file system takes
    // only on files that already have it).
    AttributeRefused,
    // A call failed for another reason (fstat, an I/O error).
    Failed,
};

// Whether the writer may give a new file info's owner and group: it is root,
// or it is the owner and a member of the group.
bool MayHandOver(const struct stat& info);

// The first half, done while the new file open at to is still empty and the
// writer's alone: the owner and group of the file open at from (whose fstat
// is fromInfo) and every extended attribute but the access ACL; to's own
// attributes that from lacks go. A file system without extended attributes
// has none to carry.
CarryResult CarryOwnerAndAttributes(int from, const struct stat& fromInfo, int to);

// The second half, once to holds its bytes: the access ACL and the mode,
// which open to to whoever from is open to.
CarryResult CarryAccess(int from, const struct stat& fromInfo, int to);

// Gives the new file open at to, in folder, what a file made there with mode
// 0666 gets: the folder's default ACL when it has one (the umask does not
// apply then), 0666 less the umask otherwise.
bool GiveNewFileAccess(const char* folder, int to);

}  // namespace zephrant
