// Calls OpenTarget on its first argument in a process of its own, so that a
// test can give it an environment of its own (GIO reads the XDG folders once
// per process). Prints the result and whether any child process is left.

#include <sys/wait.h>

#include <cerrno>
#include <cstdio>

#include "support/platform.h"

int main(int argc, char* argv[]) {
    if (argc != 2) {
        return 2;
    }
    const bool opened = zephrant::OpenTarget(argv[1]);
    int status = 0;
    const bool childless = waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
    std::printf("%s\n%s\n", opened ? "opened" : "failed", childless ? "childless" : "child left");
    return 0;
}
