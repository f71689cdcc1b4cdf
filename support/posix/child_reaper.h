#pragma once

// Waits for the end of the programs we start, so that none is left a zombie:
// one thread for all of them, however many run, instead of one each (a
// thread is a task of its own under a per-user process limit).

#include <sys/types.h>

#include <mutex>
#include <thread>
#include <vector>

#include "support/posix/unique_fd.h"

namespace zephrant {

class ChildReaper {
  public:
    ChildReaper();
    // Stops the thread; children still running are left to whoever adopts
    // them once we end.
    ~ChildReaper();
    ChildReaper(const ChildReaper&) = delete;
    ChildReaper& operator=(const ChildReaper&) = delete;

    // Reaps child, a child process of ours that nobody else waits for, once it
    // ends. May be called from any thread.
    void Adopt(pid_t child);

  private:
    void Run();
    bool Wake() const;

    std::mutex mutex_;
    std::vector<pid_t> arrived_;  // adopted, not yet taken by the thread
    bool stopping_ = false;
    UniqueFd wake_;  // an eventfd: a child arrived, or we stop
    std::thread thread_;
};

// The process's one reaper, made on first use: children are the process's,
// not any object's.
ChildReaper& TheChildReaper();

}  // namespace zephrant
