/*
 * Passes a signal's number as one byte through a socket pair, from a handler that may interrupt
 * any code to a notifier in the event loop, whose Drain emits Raised.
 */
#include "ui/qt/quit_signals.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <stdexcept>

namespace zephrant {
namespace {

constexpr std::array kQuitSignals = {SIGTERM, SIGINT, SIGHUP};

// The handler may only write to a descriptor; this is the one it writes to.
volatile std::sig_atomic_t writeFd = -1;

extern "C" void OnQuitSignal(int number) {
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(number);
    // The socket is non-blocking, so with a full buffer the write fails instead of hanging the
    // interrupted thread.
    [[maybe_unused]] const auto ignored = ::write(writeFd, &byte, 1);
    errno = saved;
}

}  // namespace

TQuitSignals::TQuitSignals(QObject* parent) : QObject(parent) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds_) != 0) {
        throw std::runtime_error("cannot create the signal socket pair");
    }
    // Set before the handlers are installed, so that the first signal already finds an open
    // socket.
    writeFd = fds_[1];
    notifier_ = std::make_unique<QSocketNotifier>(fds_[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &TQuitSignals::Drain);

    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : kQuitSignals) {
        ::sigaction(number, &action, nullptr);
    }
}

TQuitSignals::~TQuitSignals() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    // The handlers go before the sockets close, as a closed descriptor's number can be reused.
    for (int number : kQuitSignals) {
        ::sigaction(number, &action, nullptr);
    }
    writeFd = -1;
    notifier_.reset();
    ::close(fds_[0]);
    ::close(fds_[1]);
}

void TQuitSignals::Drain() {
    unsigned char byte = 0;
    // Ends once the non-blocking socket is empty; SIGTERM and then SIGINT waiting together give
    // Raised(15), then Raised(2).
    while (::read(fds_[0], &byte, 1) == 1) {
        emit Raised(byte);
    }
}

}  // namespace zephrant
