// What running targets cost the program in tasks: launches a program that
// keeps running many times over and prints the program's threads, its
// zombies, and how many launches start under a per-user process limit
// (run as root, the limit part runs as the user nobody, as the limit binds
// no root process). With --json the figures are also written to FILE, for
// bench/report.py.
//
//   launch_tasks_bench [--json FILE] [launches, default 1000]

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/platform.h"

namespace {

namespace fs = std::filesystem;

// Runs the same launches twice over a small script that keeps sleeping. main writes the script to
// a temporary folder, then LimitedLaunches forks a worker that drops root, caps its own tasks and
// sends its figures back through a pipe. After that ManyLaunches starts the targets from the main
// process, counts, kills them and counts again. Both read their counts from /proc, so a figure is
// a scan of a moving system and not one snapshot. Everything gathers in one Figures, which main
// hands to WriteJson when a file was named.
constexpr uid_t kNobody = 65534;
constexpr int kLimit = 60;
// More launches than kLimit has room for, so the limit is reached even if a target costs a single
// task.
constexpr int kLimitedLaunches = 100;

// The figures of both parts; what the limited part found comes back from its
// worker process through a pipe, as plain bytes of this struct.
struct Limited {
    // Keep this struct trivially copyable: LimitedLaunches writes and reads it as raw memory, so a
    // std::string or a pointer here would arrive meaningless.
    long tasksBefore;
    long tasksAfter;
    int uid;
    int started;
    double tasksPerTarget;
};

struct Figures {
    int launches = 0;
    int started = 0;
    double seconds = 0;
    long threadsBefore = 0;
    std::size_t runningChildren = 0;
    long threadsRunning = 0;
    long zombiesRunning = 0;
    std::size_t childrenLeft = 0;
    long zombiesAfter = 0;
    long threadsAfter = 0;
    // Empty when the worker did not deliver a whole Limited; WriteJson then writes null.
    std::optional<Limited> limited;
};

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
        // Entries of /proc that are no process have no such line, and a process may end between
        // the listing and the read; both are passed over.
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) {
            continue;
        }
        // The command name stands in parentheses and may itself hold spaces or a ')', so parsing
        // starts after the last one: "42 (a) b) S 7 ..." leaves " S 7 ...", which gives state S
        // and parent 7.
        std::istringstream fields(line.substr(line.rfind(')') + 1));
        char state = '?';
        long parent = 0;
        fields >> state >> parent;
        if (parent == getpid()) {
            // std::stol throws on a name such as "self", but that entry describes this process,
            // which is not its own parent, so it does not get here.
            children.push_back({static_cast<pid_t>(std::stol(entry.path().filename())), state});
        }
    }
    return children;
}

long Threads() {
    long count = 0;
    // The kernel keeps one directory here for each thread of the calling process, the main thread
    // included.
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
        // Only numeric names are processes; without this test "self" would count this process a
        // second time.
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
                // The line lists the real, effective, saved and file system ids; only the first is
                // taken, as RLIMIT_NPROC counts by real user.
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
    // Signals direct children only and does not wait for them; zombies are in the list too, and
    // the signal changes nothing for them.
    for (const Task& child : Children()) {
        kill(child.pid, SIGKILL);
    }
}

// Waits up to five seconds for every child to be reaped; the children left.
std::size_t ChildrenLeftAfterKill() {
    KillChildren();
    // Nothing here reaps: a killed child stays in Children() as a zombie until it is waited for
    // elsewhere in the process, so the loop ends early only when all have been reaped. 100 rounds
    // of 50 ms make the five seconds.
    for (int attempt = 0; attempt < 100 && !Children().empty(); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return Children().size();
}

void ManyLaunches(const std::string& program, int launches, Figures& figures) {
    figures.launches = launches;
    figures.threadsBefore = Threads();
    std::printf("threads before: %ld\n", figures.threadsBefore);
    const auto start = std::chrono::steady_clock::now();
    for (int launch = 0; launch < launches; ++launch) {
        figures.started += zephrant::OpenTarget(program) ? 1 : 0;
    }
    figures.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The clock has already been read, so this pause for the new processes to settle is not part
    // of seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Zombies count as children here as well, so a target that died unreaped raises both this
    // figure and zombiesRunning.
    figures.runningChildren = Children().size();
    figures.threadsRunning = Threads();
    figures.zombiesRunning = Zombies();
    std::printf("launches: %d started in %.2f s; running children: %zu\n", figures.started,
                figures.seconds, figures.runningChildren);
    std::printf("threads with them running: %ld\n", figures.threadsRunning);
    std::printf("zombies with them running: %ld\n", figures.zombiesRunning);
    figures.childrenLeft = ChildrenLeftAfterKill();
    figures.zombiesAfter = Zombies();
    figures.threadsAfter = Threads();
    std::printf("after killing them all: %zu children left (zombies %ld), threads %ld\n",
                figures.childrenLeft, figures.zombiesAfter, figures.threadsAfter);
}

// In a child process of the user nobody, with the process limit set; its
// figures, or none when the worker could not become that user.
std::optional<Limited> LimitedLaunches(const std::string& program) {
    int channel[2];
    // Close-on-exec, so that no target holds the pipe open.
    if (pipe2(channel, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    // The change of user and the limit cannot be undone by the process that makes them, so they
    // happen in a child and the later ManyLaunches runs unaffected.
    const pid_t worker = fork();
    if (worker == 0) {
        close(channel[0]);
        // The order matters: setgroups and setgid need the root rights that setuid gives up. On
        // failure the worker exits without writing, and the parent reads end of file.
        if (getuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
            std::_Exit(2);
        }
        const rlimit limit{kLimit, kLimit};
        setrlimit(RLIMIT_NPROC, &limit);
        // The count before includes the worker itself and whatever else the user already runs, all
        // of which uses up part of the limit.
        Limited found{TasksOf(getuid()), 0, static_cast<int>(getuid()), 0, 0.0};
        for (int launch = 0; launch < kLimitedLaunches; ++launch) {
            found.started += zephrant::OpenTarget(program) ? 1 : 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        found.tasksAfter = TasksOf(getuid());
        // With 1 task before, 59 after and 29 started, this gives 58 / 29 = 2.00 tasks a target;
        // with none started it stays 0 instead of dividing by zero.
        found.tasksPerTarget =
            found.started > 0
                ? static_cast<double>(found.tasksAfter - found.tasksBefore) / found.started
                : 0.0;
        std::printf(
            "under a limit of %d tasks (uid %d, %ld tasks before): %d of %d launches "
            "started, %.2f tasks a target\n",
            kLimit, found.uid, found.tasksBefore, found.started, kLimitedLaunches,
            found.tasksPerTarget);
        // std::_Exit does not flush stdio, so text still buffered would be lost.
        std::fflush(stdout);
        [[maybe_unused]] const ssize_t written = write(channel[1], &found, sizeof found);
        // Comes after the write, so the figures are on their way before the clean-up, which may
        // take seconds.
        ChildrenLeftAfterKill();
        std::_Exit(0);
    }
    // The parent must drop its own write end, or the read below would never see end of file when
    // the worker exits without writing.
    close(channel[1]);
    Limited found{};
    std::size_t got = 0;
    // A failed fork leaves worker at -1: the loop is skipped, got stays 0 and the result is empty.
    while (worker > 0 && got < sizeof found) {
        const ssize_t n =
            read(channel[0], reinterpret_cast<char*>(&found) + got, sizeof found - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    close(channel[0]);
    int status = 0;
    if (worker > 0) {
        // Reaps the worker, which would otherwise show up among the Children() that ManyLaunches
        // counts. It also waits until the worker has finished killing its targets.
        waitpid(worker, &status, 0);
    }
    // A partly filled struct is dropped, not returned.
    return got == sizeof found ? std::optional<Limited>(found) : std::nullopt;
}

bool WriteJson(const std::string& path, const Figures& f) {
    std::ofstream out(path);
    out << "{\"launches\": " << f.launches << ", \"started\": " << f.started
        << ", \"seconds\": " << f.seconds << ", \"threads_before\": " << f.threadsBefore
        << ", \"running_children\": " << f.runningChildren
        << ", \"threads_running\": " << f.threadsRunning
        << ", \"zombies_running\": " << f.zombiesRunning
        << ", \"children_left\": " << f.childrenLeft << ", \"zombies_after\": " << f.zombiesAfter
        << ", \"threads_after\": " << f.threadsAfter << ", \"limited\": ";
    if (f.limited) {
        out << "{\"limit\": " << kLimit << ", \"launches\": " << kLimitedLaunches
            << ", \"uid\": " << f.limited->uid << ", \"tasks_before\": " << f.limited->tasksBefore
            << ", \"tasks_after\": " << f.limited->tasksAfter
            << ", \"started\": " << f.limited->started
            << ", \"tasks_per_target\": " << f.limited->tasksPerTarget << "}";
    } else {
        out << "null";
    }
    out << "}\n";
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char* argv[]) {
    std::string json;
    int launches = 1000;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // A --json without a file name after it fails this test and, not starting with a digit,
        // ends in the usage message.
        if (argument == "--json" && i + 1 < argc) {
            json = argv[++i];
        } else if (std::isdigit(static_cast<unsigned char>(argument[0]))) {
            launches = std::atoi(argv[i]);
        } else {
            std::fprintf(stderr, "usage: %s [--json FILE] [launches]\n", argv[0]);
            return 2;
        }
    }
    char pattern[] = "/tmp/zephrant-launch-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        return 1;
    }
    const fs::path folder = pattern;
    // mkdtemp makes the folder for its owner alone; the worker running as nobody must be able to
    // enter it to start the script.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    const fs::path program = folder / "runner";
    // The exec turns the shell into sleep, so each target is one process and the killed pid is the
    // sleeper itself. The temporary stream closes at the end of the statement, so the script is
    // complete before it is run.
    std::ofstream(program) << "#!/bin/sh\nexec sleep 600\n";
    fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    // Line buffering also when stdout is a file or pipe, so the worker's line and the parent's
    // come out in order.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Figures figures;
    // Goes first, so the fork happens before this process has launched any target.
    figures.limited = LimitedLaunches(program.string());
    ManyLaunches(program.string(), launches, figures);
    fs::remove_all(folder);
    if (!json.empty() && !WriteJson(json, figures)) {
        std::fprintf(stderr, "cannot write %s\n", json.c_str());
        return 1;
    }
    return 0;
}
