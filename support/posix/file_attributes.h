#pragma once

// What a file carries besides its bytes: owner, group, permission bits and
// extended attributes (a POSIX ACL is one, "system.posix_acl_access").

#include <sys/stat.h>

namespace zephrant {

// Gives the file open at to everything but the bytes of the file open at
// from, whose fstat is fromInfo; to's own extended attributes that from lacks
// go. False when anything cannot be carried over (the writer may not give a
// file away, is no member of its group, may not set an attribute): to may
// then hold part of it and must not take from's place.
bool CarryAttributes(int from, const struct stat& fromInfo, int to);

// The permission bits a file the writer creates gets: 0666 less the umask.
mode_t NewFileMode();

}  // namespace zephrant
