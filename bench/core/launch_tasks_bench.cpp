// What running targets cost the program in tasks: launches a program that
// keeps running many times over and prints the program's threads, its
// zombies, and how many launches start under a per-user process limit
// (run as root, the limit part runs as the user nobody, as the limit binds
// no root process).
//
//   launch_tasks_bench [launches, default 1000]

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/platform.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr int kLimit = 60;
constexpr int kLimitedLaunches = 100;

struct Task {
    pid_t pid;
    char state;
};

// Our children, and their states (Z for a zombie).
std::vector<Task> Children() {
    std::vector<Task> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) {
            continue;
        }
        std::istringstream fields(line.substr(line.rfind(')') + 1));
        char state = '?';
        long parent = 0;
        fields >> state >> parent;
        if (parent == getpid()) {
            children.push_back({static_cast<pid_t>(std::stol(entry.path().filename())), state});
        }
    }
    return children;
}

long Threads() {
    long count = 0;
    for ([[maybe_unused]] const auto& task : fs::directory_iterator("/proc/self/task")) {
        ++count;
    }
    return count;
}

// Tasks (threads of every process) of the user uid.
long TasksOf(uid_t uid) {
    long count = 0;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::error_code error;
        if (!std::isdigit(static_cast<unsigned char>(entry.path().filename().string()[0])) ||
            fs::status(entry.path(), error).type() == fs::file_type::not_found) {
            continue;
        }
        std::ifstream status(entry.path() / "status");
        std::string line;
        long processUid = -1, threads = 0;
        while (std::getline(status, line)) {
            std::istringstream fields(line);
            std::string key;
            fields >> key;
            if (key == "Uid:") {
                fields >> processUid;
            } else if (key == "Threads:") {
                fields >> threads;
            }
        }
        if (processUid == static_cast<long>(uid)) {
            count += threads;
        }
    }
    return count;
}

long Zombies() {
    long count = 0;
    for (const Task& child : Children()) {
        count += child.state == 'Z' ? 1 : 0;
    }
    return count;
}

void KillChildren() {
    for (const Task& child : Children()) {
        kill(child.pid, SIGKILL);
    }
}

// Waits up to five seconds for every child to be reaped; the children left.
std::size_t ChildrenLeftAfterKill() {
    KillChildren();
    for (int attempt = 0; attempt < 100 && !Children().empty(); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return Children().size();
}

void ManyLaunches(const std::string& program, int launches) {
    std::printf("threads before: %ld\n", Threads());
    const auto start = std::chrono::steady_clock::now();
    int started = 0;
    for (int launch = 0; launch < launches; ++launch) {
        started += zephrant::OpenTarget(program) ? 1 : 0;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::printf("launches: %d started in %.2f s; running children: %zu\n", started, seconds,
                Children().size());
    std::printf("threads with them running: %ld\n", Threads());
    std::printf("zombies with them running: %ld\n", Zombies());
    const std::size_t left = ChildrenLeftAfterKill();
    std::printf("after killing them all: %zu children left (zombies %ld), threads %ld\n", left,
                Zombies(), Threads());
}

// In a child process of the user nobody, with the process limit set.
void LimitedLaunches(const std::string& program) {
    const pid_t worker = fork();
    if (worker == 0) {
        if (getuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
            std::_Exit(2);
        }
        const rlimit limit{kLimit, kLimit};
        setrlimit(RLIMIT_NPROC, &limit);
        const long before = TasksOf(getuid());
        int started = 0;
        for (int launch = 0; launch < kLimitedLaunches; ++launch) {
            started += zephrant::OpenTarget(program) ? 1 : 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const long after = TasksOf(getuid());
        std::printf(
            "under a limit of %d tasks (uid %d, %ld tasks before): %d of %d launches "
            "started, %.2f tasks a target\n",
            kLimit, static_cast<int>(getuid()), before, started, kLimitedLaunches,
            started > 0 ? static_cast<double>(after - before) / started : 0.0);
        std::fflush(stdout);
        ChildrenLeftAfterKill();
        std::_Exit(0);
    }
    int status = 0;
    waitpid(worker, &status, 0);
}

}  // namespace

int main(int argc, char* argv[]) {
    const int launches = argc > 1 ? std::atoi(argv[1]) : 1000;
    char pattern[] = "/tmp/zephrant-launch-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        return 1;
    }
    const fs::path folder = pattern;
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    const fs::path program = folder / "runner";
    std::ofstream(program) << "#!/bin/sh\nexec sleep 600\n";
    fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    LimitedLaunches(program.string());
    ManyLaunches(program.string(), launches);
    fs::remove_all(folder);
    return 0;
}
