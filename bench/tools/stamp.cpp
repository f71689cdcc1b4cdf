// A target for the time-up benchmark: appends the moment it started running
// (CLOCK_MONOTONIC, nanoseconds) to the file named by ZEPHRANT_BENCH_STAMP.

#include <time.h>

#include <cstdio>
#include <cstdlib>

int main() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const char* path = std::getenv("ZEPHRANT_BENCH_STAMP");
    if (path == nullptr) {
        return 2;
    }
    std::FILE* log = std::fopen(path, "a");
    if (log == nullptr) {
        return 1;
    }
    std::fprintf(log, "%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    return std::fclose(log) == 0 ? 0 : 1;
}
