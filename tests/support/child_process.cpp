/*
 * Starts a program with posix_spawn, its standard output joined to a pipe, and gathers the output
 * before it collects the exit status. The argument and environment strings are copied into local
 * vectors first, because the spawn call takes arrays of writable pointers into them. Failing to
 * create the pipe or to start the program throws; a program that starts and then fails is reported
 * through the exit code.
 */
#include "tests/support/child_process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace zephrant::testing {

namespace {

std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extra) {
    std::vector<std::string> merged;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const auto& override : extra) {
            // The "=" keeps a name from matching a longer one: an extra PATHS=x leaves PATH alone.
            replaced = replaced || override.starts_with(name + "=");
        }
        if (!replaced) {
            merged.push_back(text);
        }
    }
    merged.insert(merged.end(), extra.begin(), extra.end());
    return merged;
}

// The pointers borrow from texts, which must outlive them and stay unchanged; the null at the end
// marks where the array stops.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

ChildResult RunChild(const std::vector<std::string>& argv,
                     const std::vector<std::string>& extraEnvironment,
                     const std::filesystem::path& folder) {
    int ends[2];
    if (pipe(ends) != 0) {
        throw std::runtime_error("pipe failed");
    }
    std::vector<std::string> arguments = argv;
    std::vector<std::string> environment = MergedEnvironment(extraEnvironment);
    auto argumentPointers = Pointers(arguments);
    auto environmentPointers = Pointers(environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    posix_spawn_file_actions_addclose(&actions, ends[1]);
    if (!folder.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    }
    pid_t pid = -1;
    const int error = posix_spawn(&pid, arguments[0].c_str(), &actions, nullptr,
                                  argumentPointers.data(), environmentPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    // Our copy of the write end has to go before the loop below, or read would never report the
    // end of the output.
    close(ends[1]);
    // posix_spawn returns its error number and need not set errno.
    if (error != 0) {
        close(ends[0]);
        throw std::runtime_error("cannot start " + arguments[0] + ": " + std::strerror(error));
    }

    ChildResult result;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(ends[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        result.output.append(buffer, static_cast<std::size_t>(got));
    }
    // Waiting only after the output has ended avoids a deadlock: a child blocked on a full pipe
    // could never exit.
    close(ends[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace zephrant::testing
