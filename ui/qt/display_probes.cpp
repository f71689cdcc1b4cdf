#include "ui/qt/display_probes.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stop_token>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace zephrant {

namespace {

// libxcb writes a refusing server's reason on stderr; the program says in
// its own one line what it makes of the refusal, or goes on to Wayland
// quietly. Its own lines go to the real stderr all the same.
class TQuietStderr {
  public:
    TQuietStderr() : saved_(::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0)) {
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) {
            ::dup2(null, STDERR_FILENO);
        }
        if (null >= 0) {
            ::close(null);
        }
    }
    ~TQuietStderr() {
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
    }
    TQuietStderr(const TQuietStderr&) = delete;
    TQuietStderr& operator=(const TQuietStderr&) = delete;

    // Where the program's own lines go meanwhile: the real stderr.
    int Descriptor() const { return saved_ >= 0 ? saved_ : STDERR_FILENO; }

  private:
    int saved_;
};

// One line written on a thread of its own once patience has run out, unless
// the notice ends first. The thread only waits and writes: what it writes is
// made beforehand, so that it allocates nothing.
class TWaitNotice {
  public:
    TWaitNotice(std::string line, int fd, std::chrono::milliseconds patience)
        : line_(std::move(line)) {
        try {
            thread_ = std::jthread([this, fd, patience](const std::stop_token& stop) {
                std::unique_lock lock(mutex_);
                stopped_.wait_for(lock, stop, patience, [] { return false; });
                if (!stop.stop_requested()) {
                    WriteAll(fd, line_);
                }
            });
        } catch (const std::system_error&) {
            // No thread to be had: the wait goes untold.
        }
    }
    TWaitNotice(const TWaitNotice&) = delete;
    TWaitNotice& operator=(const TWaitNotice&) = delete;

  private:
    static void WriteAll(int fd, const std::string& text) {
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return;
            }
            done += static_cast<std::size_t>(n);
        }
    }

    const std::string line_;
    std::mutex mutex_;
    std::condition_variable_any stopped_;
    std::jthread thread_;  // last: it stops and joins before the rest goes
};

TX11Answer AnswerOf(xcb_connection_t* connection) {
    switch (xcb_connection_has_error(connection)) {
        case 0:
            return TX11Answer::Accepted;
        case XCB_CONN_CLOSED_INVALID_SCREEN:
            return TX11Answer::NoSuchScreen;
        case XCB_CONN_CLOSED_PARSE_ERR:
            return TX11Answer::BadName;
        default:
            return TX11Answer::Refused;
    }
}

}  // namespace

void TX11Probe::TDisconnect::operator()(xcb_connection_t* connection) const {
    // xcb hands back an error object rather than null, and it too is freed
    // by xcb_disconnect.
    xcb_disconnect(connection);
}

TX11Probe::TX11Probe(const std::string& display, std::chrono::milliseconds patience) {
    const TQuietStderr quiet;
    {
        const TWaitNotice notice("zephrant is waiting for the X display " + display +
                                     ": its server took the connection and has not answered yet.\n",
                                 quiet.Descriptor(), patience);
        int screen = 0;  // asking for the screen makes xcb check that it exists
        connection_.reset(xcb_connect(display.c_str(), &screen));
    }
    answer_ = connection_ ? AnswerOf(connection_.get()) : TX11Answer::Refused;
}

bool WaylandListens(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        return false;  // the client library cannot name it either
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return false;
    }
    int result = 0;
    do {
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (result < 0 && errno == EINTR);
    // A full backlog (EAGAIN) still has a compositor behind it.
    const bool listens = result == 0 || errno == EAGAIN;
    ::close(fd);
    return listens;
}

bool IsSocketDescriptor(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode);
}

}  // namespace zephrant
