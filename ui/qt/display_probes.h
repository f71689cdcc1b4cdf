#pragma once

// The trial connections the display choice rests on: Qt aborts on a display
// it cannot open, so a display counts only once a connection to it has
// succeeded.

#include <chrono>
#include <memory>
#include <string>

struct xcb_connection_t;

namespace zephrant {

// What an X server made of our connection.
enum class TX11Answer {
    Accepted,
    Refused,       // no server there, or one that refuses our authorization
    NoSuchScreen,  // the server has no screen of DISPLAY's number
    BadName,       // DISPLAY is no X display name
};

// A trial connection to the X server of a display, held until the probe is
// dropped: a server started with -terminate ends when its last client
// leaves, so the trial must outlast the moment Qt makes its own connection.
class TX11Probe {
  public:
    // Connects with the authorization of XAUTHORITY, honouring the screen
    // number, and waits as long as the server takes to answer, as every X
    // client does (a slow server at login or over a slow link is no reason
    // to give up); one that has not answered within patience is named in one
    // line on stderr meanwhile.
    TX11Probe(const std::string& display, std::chrono::milliseconds patience);

    TX11Answer Answer() const { return answer_; }

  private:
    struct TDisconnect {
        void operator()(xcb_connection_t* connection) const;
    };
    std::unique_ptr<xcb_connection_t, TDisconnect> connection_;
    TX11Answer answer_ = TX11Answer::Refused;
};

// Whether a Wayland compositor takes connections at the socket path: one
// that has gone leaves its socket behind, which refuses them.
bool WaylandListens(const std::string& path);

// Whether fd is an open socket, as a connection handed over in
// WAYLAND_SOCKET must be.
bool IsSocketDescriptor(int fd);

}  // namespace zephrant
