// Opening a target: programs are started directly, everything else is handed
// to the desktop's default application. No shell ever sees the text. GIO is
// loaded only when a target first goes to a default application.

#include <fcntl.h>
#include <gio/gio.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "support/platform.h"
#include "support/posix/shared_library.h"

namespace zephrant {

namespace {

class UniqueFd {
  public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return fd_; }
    void Reset() {
        if (fd_ >= 0) {
            close(fd_);
            fd_ = -1;
        }
    }

  private:
    int fd_;
};

// The functions of GIO (and the GLib it brings) that opening a target needs.
// The GObject and GLib functions come through GIO's handle, which sees the
// libraries it depends on.
struct Gio {
    static constexpr const char* kFileName = "libgio-2.0.so.0";

    decltype(&g_file_new_for_path) fileNewForPath = nullptr;
    decltype(&g_file_get_uri) fileGetUri = nullptr;
    decltype(&g_uri_peek_scheme) uriPeekScheme = nullptr;
    decltype(&g_app_info_launch_default_for_uri) launchDefaultForUri = nullptr;
    decltype(&g_object_unref) objectUnref = nullptr;
    decltype(&g_free) freeMemory = nullptr;
    decltype(&g_error_free) errorFree = nullptr;

    bool Resolve(const SharedLibrary& library) {
        return library.Resolve("g_file_new_for_path", fileNewForPath) &&
               library.Resolve("g_file_get_uri", fileGetUri) &&
               library.Resolve("g_uri_peek_scheme", uriPeekScheme) &&
               library.Resolve("g_app_info_launch_default_for_uri", launchDefaultForUri) &&
               library.Resolve("g_object_unref", objectUnref) &&
               library.Resolve("g_free", freeMemory) && library.Resolve("g_error_free", errorFree);
    }
};

struct GObjectUnref {
    const Gio* gio;
    void operator()(gpointer object) const { gio->objectUnref(object); }
};
struct GFree {
    const Gio* gio;
    void operator()(gpointer memory) const { gio->freeMemory(memory); }
};
struct GErrorFree {
    const Gio* gio;
    void operator()(GError* error) const { gio->errorFree(error); }
};

bool IsExecutableFile(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

// The path to execute for target, if target names a program: an executable
// file, or a bare name found on the search path. A bare name that exists in
// the current folder means that file, program or not.
std::optional<std::string> FindProgram(const std::string& target) {
    if (target.find('/') != std::string::npos) {
        return IsExecutableFile(target) ? std::optional(target) : std::nullopt;
    }
    struct stat status {};
    if (stat(target.c_str(), &status) == 0) {
        // "./" keeps a name such as "-x" from reading like an option to the
        // interpreter of a script, which is handed the path we execute.
        return IsExecutableFile(target) ? std::optional("./" + target) : std::nullopt;
    }
    const char* searchPath = std::getenv("PATH");
    std::string_view entries = searchPath != nullptr ? searchPath : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const std::size_t colon = entries.find(':');
        const std::string_view folder = entries.substr(0, colon);
        // An empty entry means the current folder, which has been searched.
        if (!folder.empty()) {
            std::string candidate(folder);
            candidate += '/';
            candidate += target;
            if (IsExecutableFile(candidate)) {
                return candidate;
            }
        }
        if (colon == std::string_view::npos) {
            return std::nullopt;
        }
        entries.remove_prefix(colon + 1);
    }
}

// Between fork and exec only async-signal-safe calls are allowed: the process
// may have other threads whose locks were copied in a locked state.
[[noreturn]] void ReportAndExit(int reportFd, int error) {
    while (write(reportFd, &error, sizeof error) < 0 && errno == EINTR) {
    }
    _exit(127);
}

[[noreturn]] void ExecProgram(const char* program, char* const argv[], int reportFd) {
    // Keep the report pipe clear of the standard descriptors we replace.
    if (reportFd <= STDERR_FILENO) {
        reportFd = fcntl(reportFd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        if (reportFd < 0) {
            _exit(127);
        }
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    for (int number = 1; number < NSIG; ++number) {
        sigaction(number, &defaultAction, nullptr);  // fails harmlessly for some
    }
    // Nothing to read, and its output goes where a desktop launcher's
    // programs' goes: not into the terminal we were started from.
    const int nothing = open("/dev/null", O_RDWR);
    if (nothing < 0) {
        ReportAndExit(reportFd, errno);
    }
    for (const int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (nothing != standard && dup2(nothing, standard) < 0) {
            ReportAndExit(reportFd, errno);
        }
    }
    if (nothing > STDERR_FILENO) {
        close(nothing);
    }
    // Descriptors of ours that lack the flag must not leak into the program.
    close_range(STDERR_FILENO + 1, ~0u, CLOSE_RANGE_CLOEXEC);
    execv(program, argv);
    ReportAndExit(reportFd, errno);
}

// Starts program in a session of its own, as a grandchild that init adopts,
// so that nothing is left for us to reap. Returns 0 once the program's image
// has replaced the child, otherwise the error that prevented it: the report
// pipe closes on a successful exec and carries errno on a failed one.
int StartDetached(const std::string& program, const std::string& argv0) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        return errno;
    }
    UniqueFd readEnd(ends[0]);
    UniqueFd writeEnd(ends[1]);
    std::string argument0 = argv0;
    char* const argv[] = {argument0.data(), nullptr};

    const pid_t child = fork();
    if (child < 0) {
        return errno;
    }
    if (child == 0) {
        setsid();
        const pid_t grandchild = fork();
        if (grandchild < 0) {
            ReportAndExit(writeEnd.Get(), errno);
        }
        if (grandchild > 0) {
            _exit(0);
        }
        ExecProgram(program.c_str(), argv, writeEnd.Get());
    }
    writeEnd.Reset();
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }

    int error = 0;
    ssize_t got = 0;
    while ((got = read(readEnd.Get(), &error, sizeof error)) < 0 && errno == EINTR) {
    }
    if (got == 0) {
        return 0;
    }
    return got == static_cast<ssize_t>(sizeof error) && error != 0 ? error : EIO;
}

// While it lives, this process's standard output and error go to /dev/null,
// so that the programs GIO starts (which inherit them) do not write into the
// terminal we were started from. GIO offers no other way to choose them for
// the default application, whichever way that is launched.
class OutputToNothing {
  public:
    OutputToNothing()
        : output_(fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1)),
          errors_(fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1)) {
        const UniqueFd nothing(open("/dev/null", O_WRONLY | O_CLOEXEC));
        if (nothing.Get() < 0) {
            return;
        }
        if (output_.Get() >= 0) {
            dup2(nothing.Get(), STDOUT_FILENO);
        }
        if (errors_.Get() >= 0) {
            dup2(nothing.Get(), STDERR_FILENO);
        }
    }
    ~OutputToNothing() {
        if (output_.Get() >= 0) {
            dup2(output_.Get(), STDOUT_FILENO);
        }
        if (errors_.Get() >= 0) {
            dup2(errors_.Get(), STDERR_FILENO);
        }
    }
    OutputToNothing(const OutputToNothing&) = delete;
    OutputToNothing& operator=(const OutputToNothing&) = delete;

  private:
    UniqueFd output_;
    UniqueFd errors_;
};

// The desktop's default application for an existing local path (as a file
// URI, so that no name is taken for an option) or for a text with a URI
// scheme. GIO fails when no application is registered for it; without GIO
// there is no default application at all.
bool OpenWithDefaultApplication(const std::string& target) {
    const Gio* gio = LoadOnFirstUse<Gio>();
    if (gio == nullptr) {
        return false;
    }
    std::string uri;
    struct stat status {};
    if (stat(target.c_str(), &status) == 0) {
        const std::unique_ptr<GFile, GObjectUnref> file(gio->fileNewForPath(target.c_str()),
                                                        GObjectUnref{gio});
        const std::unique_ptr<char, GFree> fileUri(gio->fileGetUri(file.get()), GFree{gio});
        uri = fileUri.get();
    } else if (gio->uriPeekScheme(target.c_str()) != nullptr) {
        uri = target;
    } else {
        return false;
    }
    GError* rawError = nullptr;
    const bool launched = [&] {
        const OutputToNothing quiet;
        return gio->launchDefaultForUri(uri.c_str(), nullptr, &rawError);
    }();
    const std::unique_ptr<GError, GErrorFree> error(rawError, GErrorFree{gio});
    return launched;
}

}  // namespace

bool OpenTarget(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    if (const auto program = FindProgram(path)) {
        const int error = StartDetached(*program, path);
        if (error == 0) {
            return true;
        }
        // Executable bits on something that is no program (a document on a
        // FAT stick, a noexec mount): let its default application have it.
        if (error != ENOEXEC && error != EACCES) {
            return false;
        }
    }
    return OpenWithDefaultApplication(path);
}

}  // namespace zephrant
