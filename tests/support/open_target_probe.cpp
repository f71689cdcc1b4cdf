// Calls OpenTarget on its first argument in a process of its own, so that a
// test can give it an environment of its own (GIO reads the XDG folders once
// per process); further arguments name the variables to leave out of the
// target's environment. Prints the result, whether any child process is
// left, whether its standard output and error are as they were (the same
// files, still closed on exec, as an X connection that landed there would
// be) and its session.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "support/platform.h"

namespace {

struct Descriptor {
    dev_t device = 0;
    ino_t inode = 0;
    int flags = -1;

    bool operator==(const Descriptor&) const = default;
};

Descriptor Describe(int fd) {
    struct stat status {};
    fstat(fd, &status);
    return {status.st_dev, status.st_ino, fcntl(fd, F_GETFD)};
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        return 2;
    }
    const std::vector<std::string> ownVariables(argv + 2, argv + argc);
    fcntl(STDOUT_FILENO, F_SETFD, FD_CLOEXEC);
    fcntl(STDERR_FILENO, F_SETFD, FD_CLOEXEC);
    const Descriptor output = Describe(STDOUT_FILENO);
    const Descriptor errors = Describe(STDERR_FILENO);

    const bool opened = zephrant::OpenTarget(argv[1], ownVariables);

    const bool kept = Describe(STDOUT_FILENO) == output && Describe(STDERR_FILENO) == errors;
    int status = 0;
    const bool childless = waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
    std::printf("%s\n%s\n%s\nsession %ld\n", opened ? "opened" : "failed",
                childless ? "childless" : "child left",
                kept ? "standard streams kept" : "standard streams changed",
                static_cast<long>(getsid(0)));
    return 0;
}
