/*
 * Checks, without needing a display, how an environment is turned into a Qt platform or into a
 * line that says why there is none. The table-driven part hands each DisplayCase to ChooseDisplay
 * together with kProbes, canned answers in place of X servers, sockets and descriptors, and passes
 * a failed choice on to NoDisplayLine. The tests at the end use no canned answers: they run
 * WaylandListens and IsSocketDescriptor on sockets, files and pipes that they create themselves.
 */
#include "ui/qt/display_choice.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "tests/support/temp_folder.h"

namespace zephrant {
namespace {

// One row of the table. The text in what is printed on failure and also becomes the test's name
// through CaseName, so two rows must differ in more than blanks and punctuation: "a b" and "a-b"
// would both be named "AB".
struct DisplayCase {
    const char* what;
    // Rows fill this by position: the user's platform choice, DISPLAY, WAYLAND_DISPLAY,
    // WAYLAND_SOCKET, XDG_RUNTIME_DIR. A value one place off still compiles but tests another
    // variable.
    TDisplayEnvironment env;
    // The platform Qt is given; none where no display can be opened, and
    // then what the line about it names.
    std::optional<std::string> platform;
    const char* says = "";
};

// The name a failure prints, instead of the case's bytes.
void PrintTo(const DisplayCase& c, std::ostream* out) {
    *out << c.what;
}

// Keeps letters and digits alone, since GoogleTest refuses blanks and hyphens in a test name. Each
// dropped character except the apostrophe makes the next letter a capital: "a handed-over
// connection" becomes "AHandedOverConnection".
std::string CaseName(const ::testing::TestParamInfo<DisplayCase>& info) {
    std::string name;
    bool upper = true;
    for (const char* p = info.param.what; *p != '\0'; ++p) {
        // The character functions are undefined for negative values, which a plain char can hold.
        const unsigned char ch = static_cast<unsigned char>(*p);
        if (ch == '\'') {
            continue;  // "user's" reads as "Users"
        }
        if (std::isalnum(ch) != 0) {
            name += static_cast<char>(upper ? std::toupper(ch) : ch);
            upper = false;
        } else {
            upper = true;
        }
    }
    return name;
}

// The sockets a compositor listens on; wayland-7 is one left behind.
const std::set<std::string> kListening = {"/run/user/1000/wayland-0", "/run/user/1000/wayland-1",
                                          "/tmp/compositor.sock"};
// What the X servers make of us: :93 has no server, or one whose
// authorization the session's XAUTHORITY does not hold.
const std::map<std::string, TX11Answer> kXServers = {{":0", TX11Answer::Accepted},
                                                     {":0.7", TX11Answer::NoSuchScreen},
                                                     {"junk", TX11Answer::BadName}};
// The one descriptor that is a socket; 8 is open but a pipe.
constexpr int kHandedOver = 7;

// A display missing from kXServers counts as refused, which is how :93 gets its answer. The socket
// probe compares whole paths, so wayland-1 with the folder /run/user/1000 has to arrive as
// /run/user/1000/wayland-1 to be found listening.
const TDisplayProbes kProbes{[](const std::string& display) {
                                 const auto found = kXServers.find(display);
                                 return found == kXServers.end() ? TX11Answer::Refused
                                                                 : found->second;
                             },
                             [](const std::string& path) { return kListening.count(path) > 0; },
                             [](int fd) { return fd == kHandedOver; }};

class ChooseDisplayTest : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(ChooseDisplayTest, PicksTheSessionsDisplayOrSaysWhyNone) {
    const DisplayCase& c = GetParam();
    const TDisplayChoice choice = ChooseDisplay(c.env, kProbes);
    // Whether platform holds a value picks the branch, not its text: a row expects TNoDisplay only
    // through std::nullopt.
    if (c.platform) {
        // ASSERT leaves the test body on a mismatch, so the std::get after it cannot throw.
        ASSERT_TRUE(std::holds_alternative<TDisplayFound>(choice));
        EXPECT_EQ(std::get<TDisplayFound>(choice).platform, *c.platform);
    } else {
        ASSERT_TRUE(std::holds_alternative<TNoDisplay>(choice));
        // Only a fragment is looked for, so the rest of the line may be reworded as long as it
        // still names the variable, display or path expected here.
        EXPECT_NE(NoDisplayLine(c.env, std::get<TNoDisplay>(choice)).find(c.says),
                  std::string::npos)
            << NoDisplayLine(c.env, std::get<TNoDisplay>(choice));
    }
}

// Rows with both DISPLAY and wayland-1 pin the order: an accepting X server wins, and Wayland gets
// its turn after a failed one. The number 4294967303 is 2^32 + 7; cut to 32 bits it would become
// 7, the descriptor the probe accepts, so that row catches a conversion without a range check. In
// the same way 7x catches a parser that stops at the first character that is no digit.
INSTANTIATE_TEST_SUITE_P(
    Sessions, ChooseDisplayTest,
    ::testing::Values(
        DisplayCase{"X11", {"", ":0", "", "", "/run/user/1000"}, "xcb"},
        DisplayCase{"Wayland with XWayland keeps X11",
                    {"", ":0", "wayland-1", "", "/run/user/1000"},
                    "xcb"},
        DisplayCase{"Wayland alone", {"", "", "wayland-1", "", "/run/user/1000"}, "wayland"},
        DisplayCase{"the default socket", {"", "", "", "", "/run/user/1000"}, "wayland"},
        DisplayCase{"an absolute socket path", {"", "", "/tmp/compositor.sock", "", ""}, "wayland"},
        DisplayCase{"a handed-over connection", {"", "", "", "7", ""}, "wayland"},
        DisplayCase{
            "a handed-over connection as strtol reads it", {"", "", "", " +7", ""}, "wayland"},
        DisplayCase{"the user's own choice stands", {"offscreen", "", "", "", ""}, ""},
        DisplayCase{"the user's own choice stands over a refusing X server",
                    {"xcb", ":93", "", "", ""},
                    ""},
        DisplayCase{"a refusing X server gives way to Wayland",
                    {"", ":93", "wayland-1", "", "/run/user/1000"},
                    "wayland"},
        DisplayCase{"a refusing X server gives way to a handed-over connection",
                    {"", ":93", "", "7", ""},
                    "wayland"},
        DisplayCase{"a missing screen gives way to Wayland",
                    {"", ":0.7", "wayland-1", "", "/run/user/1000"},
                    "wayland"},
        DisplayCase{"a refusing X server and a socket left behind",
                    {"", ":93", "wayland-7", "", "/run/user/1000"},
                    std::nullopt,
                    "the X display :93 refused"},
        DisplayCase{"a refusing X server alone",
                    {"", ":93", "", "", ""},
                    std::nullopt,
                    "the X display :93 refused"},
        DisplayCase{"a missing screen alone",
                    {"", ":0.7", "", "", ""},
                    std::nullopt,
                    ":0.7 has no such screen"},
        DisplayCase{
            "a display name that is none", {"", "junk", "", "", ""}, std::nullopt, "DISPLAY=junk"},
        DisplayCase{"a socket left behind",
                    {"", "", "wayland-7", "", "/run/user/1000"},
                    std::nullopt,
                    "/run/user/1000/wayland-7"},
        DisplayCase{"the default socket left behind",
                    {"", "", "", "", "/tmp/session"},
                    std::nullopt,
                    "/tmp/session/wayland-0"},
        DisplayCase{"no runtime folder",
                    {"", "", "wayland-1", "", ""},
                    std::nullopt,
                    "wayland-1 is looked for in XDG_RUNTIME_DIR"},
        DisplayCase{"nothing at all", {"", "", "", "", ""}, std::nullopt, "DISPLAY is not set"},
        DisplayCase{"a handed-over connection that is no number",
                    {"", "", "", "junk", ""},
                    std::nullopt,
                    "WAYLAND_SOCKET=junk"},
        DisplayCase{"a handed-over number with a tail",
                    {"", "", "", "7x", ""},
                    std::nullopt,
                    "WAYLAND_SOCKET=7x"},
        DisplayCase{"a negative handed-over number",
                    {"", "", "", "-7", ""},
                    std::nullopt,
                    "WAYLAND_SOCKET=-7"},
        DisplayCase{"a handed-over number past the descriptors",
                    {"", "", "", "4294967303", ""},
                    std::nullopt,
                    "WAYLAND_SOCKET=4294967303"},
        DisplayCase{"a handed-over descriptor that is no socket",
                    {"", "", "", "8", ""},
                    std::nullopt,
                    "WAYLAND_SOCKET=8"},
        // The client library then fails without looking at WAYLAND_DISPLAY.
        DisplayCase{"a bad handed-over connection beside a listening socket",
                    {"", ":93", "wayland-1", "junk", "/run/user/1000"},
                    std::nullopt,
                    "WAYLAND_SOCKET=junk"}),
    CaseName);

// A Unix socket bound at path; listening, or closed again at once as a
// compositor that has gone leaves it.
class BoundSocket {
  public:
    // Closing a Unix socket does not remove its file, so with listening false the path stays on
    // disk with no server behind it. The path must not exist beforehand, or bind fails.
    BoundSocket(const std::string& path, bool listening)
        : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address is zeroed and the copy stops one byte short of the array, so the path stays
        // terminated. A longer path would be cut and bound under another name.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        const bool bound =
            ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        // EXPECT rather than ASSERT, because ASSERT returns from the function, which a constructor
        // does not allow.
        EXPECT_TRUE(bound) << path << ": " << std::strerror(errno);
        if (listening) {
            // The kernel completes connections into this queue, so a client can connect although
            // nothing here calls accept.
            EXPECT_EQ(::listen(fd_, 4), 0);
        } else {
            ::close(fd_);
            // Keeps the destructor from closing the number again, when it may already belong to
            // another descriptor.
            fd_ = -1;
        }
    }
    ~BoundSocket() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    // Two copies would close the same descriptor twice.
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;

  private:
    int fd_;
};

// The folder is declared first and so destroyed last: the listening socket is closed before the
// files are removed.
TEST(WaylandListensTest, OnlyASocketWithAServerBehindIt) {
    const zephrant::testing::TempFolder folder;
    const BoundSocket compositor(folder.File("wayland-1"), true);
    const BoundSocket leftBehind(folder.File("wayland-2"), false);
    // The temporary stream is closed at the end of this statement, so the plain file is complete
    // before the checks.
    std::ofstream(folder / "wayland-3") << "not a socket";
    EXPECT_TRUE(WaylandListens(folder.File("wayland-1")));
    EXPECT_FALSE(WaylandListens(folder.File("wayland-2")));
    EXPECT_FALSE(WaylandListens(folder.File("wayland-3")));
    EXPECT_FALSE(WaylandListens(folder.File("wayland-4")));
    // A name of 200 characters does not fit into sun_path, 108 bytes on Linux, so no socket can be
    // reached at this path as it stands.
    EXPECT_FALSE(WaylandListens(folder.Text() + "/" + std::string(200, 'w')));
}

TEST(IsSocketDescriptorTest, OnlyAnOpenSocket) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    // One end of a connected pair will do: what counts is the kind of descriptor, not whether it
    // listens.
    EXPECT_TRUE(IsSocketDescriptor(pair[0]));
    EXPECT_FALSE(IsSocketDescriptor(pipe[0]));
    for (const int fd : {pair[0], pair[1], pipe[0], pipe[1]}) {
        ::close(fd);
    }
    // The number was a socket a moment ago and is now closed. Nothing may open a descriptor
    // between the loop and this check, since the system hands out the lowest free number again.
    EXPECT_FALSE(IsSocketDescriptor(pair[0]));
    EXPECT_FALSE(IsSocketDescriptor(-1));
}

}  // namespace
}  // namespace zephrant
