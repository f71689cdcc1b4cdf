#include "support/posix/child_reaper.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>

namespace zephrant {

namespace {

// Each watched child holds a descriptor. Past this many, further children are
// looked at once a second instead, so that a thousand running targets do not
// take the descriptors the program needs for itself.
constexpr std::size_t kMostWatched = 256;
constexpr int kLookIntervalMs = 1000;

// True once child has ended and is reaped, or is no child of ours any more.
bool Reaped(pid_t child) {
    while (true) {
        const pid_t result = waitpid(child, nullptr, WNOHANG);
        if (result == 0) {
            return false;
        }
        if (result < 0 && errno == EINTR) {
            continue;
        }
        return true;
    }
}

// glibc 2.36 declares pidfd_open without C linkage for C++; the system call
// is the same everywhere.
int PidfdOpen(pid_t child) {
    return static_cast<int>(syscall(SYS_pidfd_open, child, 0));
}

struct Watched {
    pid_t pid;
    UniqueFd pidfd;  // readable once the child has ended
};

}  // namespace

ChildReaper::ChildReaper() : wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ChildReaper::~ChildReaper() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    if (thread_.joinable()) {
        Wake();
        thread_.join();
    }
}

bool ChildReaper::Wake() const {
    const std::uint64_t one = 1;
    return write(wake_.Get(), &one, sizeof one) == sizeof one;
}

void ChildReaper::Adopt(pid_t child) {
    const std::lock_guard lock(mutex_);
    arrived_.push_back(child);
    if (!thread_.joinable() && wake_.Get() >= 0) {
        try {
            thread_ = std::thread(&ChildReaper::Run, this);
        } catch (const std::system_error&) {
            // No task to spare right now: the child waits, a zombie once it
            // ends, for the next adoption to try again.
            return;
        }
    }
    Wake();
}

void ChildReaper::Run() {
    std::vector<Watched> watched;
    std::vector<pid_t> looked;  // children without a descriptor of their own
    std::vector<pollfd> events;
    while (true) {
        {
            const std::lock_guard lock(mutex_);
            if (stopping_) {
                return;
            }
            for (const pid_t child : arrived_) {
                // A child we have not reaped keeps its pid, so the pidfd is
                // the child's even if it has ended already.
                UniqueFd pidfd(watched.size() < kMostWatched ? PidfdOpen(child) : -1);
                if (pidfd.Get() >= 0) {
                    watched.push_back({child, std::move(pidfd)});
                } else {
                    looked.push_back(child);
                }
            }
            arrived_.clear();
        }
        std::erase_if(looked, Reaped);

        events.assign(1, pollfd{wake_.Get(), POLLIN, 0});
        for (const Watched& child : watched) {
            events.push_back({child.pidfd.Get(), POLLIN, 0});
        }
        if (poll(events.data(), events.size(), looked.empty() ? -1 : kLookIntervalMs) < 0) {
            continue;  // EINTR; nothing else can fail with these arguments
        }
        if (events[0].revents != 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto drained = read(wake_.Get(), &count, sizeof count);
        }
        // Backwards, so that erasing keeps the indices of those still to look at.
        for (std::size_t index = watched.size(); index-- > 0;) {
            if (events[index + 1].revents != 0 && Reaped(watched[index].pid)) {
                watched.erase(watched.begin() + static_cast<std::ptrdiff_t>(index));
            }
        }
    }
}

ChildReaper& TheChildReaper() {
    static ChildReaper reaper;
    return reaper;
}

}  // namespace zephrant
