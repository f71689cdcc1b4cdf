// The floor of the time-up benchmark: the least a program does to open a
// target at the end of each interval. A precise one-second timer (timerfd,
// absolute ticks) counts down INTERVAL seconds and then starts the target,
// detached as the product starts it: a session of its own, standard streams
// on /dev/null, no descriptor of ours. A program is started with posix_spawn;
// with --document the target goes to its default application through the
// same GIO launch call the product makes. After every tick it prints
// "title NANOSECONDS ...0d:0h:0m:Ns" (CLOCK_MONOTONIC at the wake-up, then
// the seconds left), so that the benchmark reads its ticks as it reads the
// product's title changes. It ends after COUNT time-ups.
//
//   time_up [--document] INTERVAL COUNT TARGET

#include <fcntl.h>
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <spawn.h>
#include <sys/timerfd.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

std::int64_t Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

bool SpawnProgram(const char* target) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&actions, 0, 1);
    posix_spawn_file_actions_adddup2(&actions, 0, 2);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    char* const argv[] = {const_cast<char*>(target), nullptr};
    pid_t child = 0;
    const int error = posix_spawn(&child, target, &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0;
}

void NewSession(gpointer) {
    setsid();
}

bool LaunchDocument(const char* target, int nothing) {
    GFile* file = g_file_new_for_path(target);
    GAppInfo* handler = g_file_query_default_handler(file, nullptr, nullptr);
    bool launched = false;
    if (handler != nullptr && G_IS_DESKTOP_APP_INFO(handler)) {
        GList uris{};
        char* uri = g_file_get_uri(file);
        uris.data = uri;
        launched = g_desktop_app_info_launch_uris_as_manager_with_fds(
            G_DESKTOP_APP_INFO(handler), &uris, nullptr, G_SPAWN_SEARCH_PATH, NewSession, nullptr,
            nullptr, nullptr, nothing, nothing, nothing, nullptr);
        g_free(uri);
    }
    if (handler != nullptr) {
        g_object_unref(handler);
    }
    g_object_unref(file);
    return launched;
}

}  // namespace

int main(int argc, char* argv[]) {
    int first = 1;
    const bool document = argc > 1 && std::strcmp(argv[1], "--document") == 0;
    first += document ? 1 : 0;
    if (argc != first + 3) {
        std::fputs("usage: time_up [--document] INTERVAL COUNT TARGET\n", stderr);
        return 2;
    }
    const int interval = std::atoi(argv[first]);
    const int count = std::atoi(argv[first + 1]);
    const char* target = argv[first + 2];
    const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
    const int timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    if (interval < 1 || nothing < 0 || timer < 0) {
        return 1;
    }
    itimerspec period{};
    clock_gettime(CLOCK_MONOTONIC, &period.it_value);
    period.it_value.tv_sec += 1;
    period.it_interval.tv_sec = 1;
    timerfd_settime(timer, TFD_TIMER_ABSTIME, &period, nullptr);

    int elapsed = 0;
    for (int done = 0; done < count;) {
        std::uint64_t expirations = 0;
        if (read(timer, &expirations, sizeof expirations) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return 1;
        }
        const std::int64_t woke = Now();
        if (++elapsed >= interval) {
            elapsed = 0;
            ++done;
            if (!(document ? LaunchDocument(target, nothing) : SpawnProgram(target))) {
                std::fprintf(stderr, "time_up: could not start %s\n", target);
            }
        }
        std::printf("title %lld 0d:0h:0m:%ds\n", static_cast<long long>(woke), interval - elapsed);
        std::fflush(stdout);
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
    }
    return 0;
}
