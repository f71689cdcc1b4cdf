#pragma once

// Runs part of a test as another user: root forks a child that takes the
// user's ids and runs the part, whose result comes back as the exit code.

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

namespace zephrant::testing {

struct UserIds {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;  // the supplementary ones
};

// The exit code of part run as user; 125 when the ids could not be taken,
// -1 when the child did not exit. Only root can take another user's ids.
inline int ExitCodeAsUser(const UserIds& user, const std::function<int()>& part) {
    const pid_t child = ::fork();
    if (child < 0) {
        return -1;
    }
    if (child == 0) {
        if (::setgroups(user.groups.size(), user.groups.data()) != 0 || ::setgid(user.gid) != 0 ||
            ::setuid(user.uid) != 0) {
            ::_exit(125);
        }
        ::_exit(part());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

}  // namespace zephrant::testing
