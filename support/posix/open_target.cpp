// Opening a target: programs are started directly (a script without "#!"
// by /bin/sh, as execvp does), a trusted launcher (.desktop file) starts its
// application, everything else is handed to the desktop's default
// application. No shell ever parses the text. Every way, the target starts
// detached: in a session of its own (closing our terminal does not end it),
// reading and writing /dev/null, with no descriptor of ours, and with our
// environment less the variables the program set for its own use. GIO is
// loaded only when a target first goes to a default application or is a
// launcher.

#include <fcntl.h>
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "support/platform.h"
#include "support/posix/child_reaper.h"
#include "support/posix/launcher_trust.h"
#include "support/posix/shared_library.h"
#include "support/posix/unique_fd.h"

extern char** environ;

namespace zephrant {

namespace {

constexpr const char* kShell = "/bin/sh";

// The functions of GIO (and the GLib it brings) that opening a target needs.
// The GObject and GLib functions come through GIO's handle, which sees the
// libraries it depends on.
struct Gio {
    static constexpr const char* kFileName = "libgio-2.0.so.0";

    decltype(&g_file_new_for_path) fileNewForPath = nullptr;
    decltype(&g_file_new_for_uri) fileNewForUri = nullptr;
    decltype(&g_file_get_uri) fileGetUri = nullptr;
    decltype(&g_file_query_default_handler) queryDefaultHandler = nullptr;
    decltype(&g_uri_peek_scheme) uriPeekScheme = nullptr;
    decltype(&g_app_info_get_default_for_uri_scheme) defaultForUriScheme = nullptr;
    decltype(&g_desktop_app_info_get_type) desktopAppInfoType = nullptr;
    decltype(&g_type_check_instance_is_a) instanceIsA = nullptr;
    decltype(&g_app_launch_context_new) launchContextNew = nullptr;
    decltype(&g_app_launch_context_unsetenv) launchContextUnsetenv = nullptr;
    decltype(&g_desktop_app_info_launch_uris_as_manager_with_fds) launchWithFds = nullptr;
    decltype(&g_desktop_app_info_new_from_filename) desktopAppInfoFromFile = nullptr;
    decltype(&g_key_file_new) keyFileNew = nullptr;
    decltype(&g_key_file_load_from_file) keyFileLoad = nullptr;
    decltype(&g_key_file_get_string) keyFileGetString = nullptr;
    decltype(&g_key_file_free) keyFileFree = nullptr;
    decltype(&g_object_unref) objectUnref = nullptr;
    decltype(&g_free) freeMemory = nullptr;
    decltype(&g_error_free) errorFree = nullptr;

    bool Resolve(const SharedLibrary& library) {
        return library.Resolve("g_file_new_for_path", fileNewForPath) &&
               library.Resolve("g_file_new_for_uri", fileNewForUri) &&
               library.Resolve("g_file_get_uri", fileGetUri) &&
               library.Resolve("g_file_query_default_handler", queryDefaultHandler) &&
               library.Resolve("g_uri_peek_scheme", uriPeekScheme) &&
               library.Resolve("g_app_info_get_default_for_uri_scheme", defaultForUriScheme) &&
               library.Resolve("g_desktop_app_info_get_type", desktopAppInfoType) &&
               library.Resolve("g_type_check_instance_is_a", instanceIsA) &&
               library.Resolve("g_app_launch_context_new", launchContextNew) &&
               library.Resolve("g_app_launch_context_unsetenv", launchContextUnsetenv) &&
               library.Resolve("g_desktop_app_info_launch_uris_as_manager_with_fds",
                               launchWithFds) &&
               library.Resolve("g_desktop_app_info_new_from_filename", desktopAppInfoFromFile) &&
               library.Resolve("g_key_file_new", keyFileNew) &&
               library.Resolve("g_key_file_load_from_file", keyFileLoad) &&
               library.Resolve("g_key_file_get_string", keyFileGetString) &&
               library.Resolve("g_key_file_free", keyFileFree) &&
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
struct GKeyFileFree {
    const Gio* gio;
    void operator()(GKeyFile* keys) const { gio->keyFileFree(keys); }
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
    // "./" keeps a relative name such as "-x" or "-tools/run" from reading
    // like an option to the interpreter of a script, which is handed the
    // path we execute.
    const std::string local = target.front() == '-' ? "./" + target : target;
    if (target.find('/') != std::string::npos) {
        return IsExecutableFile(local) ? std::optional(local) : std::nullopt;
    }
    struct stat status {};
    if (stat(target.c_str(), &status) == 0) {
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

// Our environment less the variables named in leaveOut, as the list of
// entries (ending in null) that a new process is given. The entries are
// environ's own: nothing changes the environment once the program runs.
std::vector<char*> ChildEnvironment(const std::vector<std::string>& leaveOut) {
    std::vector<char*> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const std::string_view name = text.substr(0, text.find('='));
        if (std::find(leaveOut.begin(), leaveOut.end(), name) == leaveOut.end()) {
            entries.push_back(*entry);
        }
    }
    entries.push_back(nullptr);
    return entries;
}

// How the target's process is set up: a session of its own, standard
// streams on /dev/null, nothing else open, signals as a new program expects
// them.
class SpawnSetup {
  public:
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions_);
        posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDWR, 0);
        posix_spawn_file_actions_adddup2(&actions_, STDIN_FILENO, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions_, STDIN_FILENO, STDERR_FILENO);
        posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
        posix_spawnattr_init(&attributes_);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes_, &none);
        sigset_t all;
        sigfillset(&all);
        posix_spawnattr_setsigdefault(&attributes_, &all);
        posix_spawnattr_setflags(
            &attributes_, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSetup() {
        posix_spawnattr_destroy(&attributes_);
        posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    const posix_spawn_file_actions_t* Actions() const { return &actions_; }
    const posix_spawnattr_t* Attributes() const { return &attributes_; }

  private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

// Starts program detached with the arguments argv (argv[0] first). Returns 0
// once the program's image has replaced its process, otherwise the error that
// prevented it. posix_spawn shares our memory until the exec (as vfork does),
// so the start does not copy our page tables and its cost does not grow with
// our size. The program is our child for as long as it runs, reaped by the
// one reaper of all our children. A go-between process that init would adopt
// costs two more hand-offs between processes on every start, a millisecond or
// more on a busy machine.
int StartDetached(const std::string& program, std::vector<std::string> argv,
                  const std::vector<std::string>& ownVariables) {
    std::vector<char*> arguments;
    for (std::string& argument : argv) {
        arguments.push_back(argument.data());
    }
    arguments.push_back(nullptr);
    const std::vector<char*> environment = ChildEnvironment(ownVariables);
    const SpawnSetup setup;
    pid_t child = -1;
    const int error = posix_spawn(&child, program.c_str(), setup.Actions(), setup.Attributes(),
                                  arguments.data(), environment.data());
    if (error != 0) {
        return error;  // posix_spawn has reaped the child whose exec failed
    }
    TheChildReaper().Adopt(child);
    return 0;
}

// Whether a file that exec refuses is a script for the shell: text, with no
// NUL byte in its first block, as bash tells a script from binary data.
bool LooksLikeText(const std::string& path) {
    const UniqueFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.Get() < 0) {
        return false;
    }
    char block[4096];
    const ssize_t length = read(file.Get(), block, sizeof block);
    return length >= 0 && std::find(block, block + length, '\0') == block + length;
}

void NewSession(gpointer) {
    setsid();
}

// The default application for a file, or for a URI as GIO's own launch of
// the default application finds it: the handler of its scheme, or else of
// the file it names.
GAppInfo* DefaultHandler(const Gio& gio, GFile* file) {
    GError* rawError = nullptr;
    GAppInfo* handler = gio.queryDefaultHandler(file, nullptr, &rawError);
    const std::unique_ptr<GError, GErrorFree> error(rawError, GErrorFree{&gio});
    return handler;
}

GAppInfo* DefaultHandler(const Gio& gio, const std::string& uri) {
    if (const char* scheme = gio.uriPeekScheme(uri.c_str())) {
        if (GAppInfo* handler = gio.defaultForUriScheme(scheme)) {
            return handler;
        }
    }
    const std::unique_ptr<GFile, GObjectUnref> file(gio.fileNewForUri(uri.c_str()),
                                                    GObjectUnref{&gio});
    return DefaultHandler(gio, file.get());
}

// Starts application with uris (none when null) as its launcher's Exec line
// says, detached like the programs we start ourselves: GIO's spawn reaps it
// through a go-between, the set-up gives it a session of its own, and its
// standard streams are /dev/null. Only a desktop file's application can be
// given those; the desktop's own implementation gives no other kind.
bool LaunchApplication(const Gio& gio, GAppInfo* application, GList* uris,
                       const std::vector<std::string>& ownVariables) {
    if (application == nullptr ||
        !gio.instanceIsA(reinterpret_cast<GTypeInstance*>(application), gio.desktopAppInfoType())) {
        return false;
    }
    const std::unique_ptr<GAppLaunchContext, GObjectUnref> context(gio.launchContextNew(),
                                                                   GObjectUnref{&gio});
    for (const std::string& name : ownVariables) {
        gio.launchContextUnsetenv(context.get(), name.c_str());
    }
    const UniqueFd nothing(open("/dev/null", O_RDWR | O_CLOEXEC));
    if (nothing.Get() < 0) {
        return false;
    }
    GError* rawError = nullptr;
    const bool launched =
        gio.launchWithFds(reinterpret_cast<GDesktopAppInfo*>(application), uris, context.get(),
                          G_SPAWN_SEARCH_PATH, NewSession, nullptr, nullptr, nullptr, nothing.Get(),
                          nothing.Get(), nothing.Get(), &rawError);
    const std::unique_ptr<GError, GErrorFree> error(rawError, GErrorFree{&gio});
    return launched;
}

// The desktop's default application for a URI.
bool OpenUri(const Gio& gio, std::string uri, const std::vector<std::string>& ownVariables) {
    const std::unique_ptr<GAppInfo, GObjectUnref> handler(DefaultHandler(gio, uri),
                                                          GObjectUnref{&gio});
    GList uris{};
    uris.data = uri.data();
    return LaunchApplication(gio, handler.get(), &uris, ownVariables);
}

// The desktop's default application for an existing local path (as a file
// URI, so that no name is taken for an option) or for a text with a URI
// scheme. GIO fails when no application is registered for it; without GIO
// there is no default application at all.
bool OpenWithDefaultApplication(const std::string& target,
                                const std::vector<std::string>& ownVariables) {
    const Gio* gio = LoadOnFirstUse<Gio>();
    if (gio == nullptr) {
        return false;
    }
    struct stat status {};
    if (stat(target.c_str(), &status) != 0) {
        return gio->uriPeekScheme(target.c_str()) != nullptr && OpenUri(*gio, target, ownVariables);
    }
    const std::unique_ptr<GFile, GObjectUnref> file(gio->fileNewForPath(target.c_str()),
                                                    GObjectUnref{gio});
    const std::unique_ptr<char, GFree> fileUri(gio->fileGetUri(file.get()), GFree{gio});
    GList uris{};
    uris.data = fileUri.get();
    const std::unique_ptr<GAppInfo, GObjectUnref> handler(DefaultHandler(*gio, file.get()),
                                                          GObjectUnref{gio});
    return LaunchApplication(*gio, handler.get(), &uris, ownVariables);
}

// A trusted launcher starts its application with its own Exec line (given
// no files), or, for a link, opens its URL. It is never run as a program,
// executable as it may be: its lines would read as commands to a shell.
bool OpenLauncher(const std::string& launcher, const std::vector<std::string>& ownVariables) {
    if (!IsTrustedLauncher(launcher)) {
        return false;
    }
    const Gio* gio = LoadOnFirstUse<Gio>();
    if (gio == nullptr) {
        return false;
    }
    // Absolute, for the location that the Exec line's %k hands over.
    std::error_code unused;
    const std::string file = std::filesystem::absolute(launcher, unused).string();
    const std::unique_ptr<GDesktopAppInfo, GObjectUnref> application(
        gio->desktopAppInfoFromFile(file.c_str()), GObjectUnref{gio});
    if (application != nullptr) {
        return LaunchApplication(*gio, reinterpret_cast<GAppInfo*>(application.get()), nullptr,
                                 ownVariables);
    }
    const std::unique_ptr<GKeyFile, GKeyFileFree> keys(gio->keyFileNew(), GKeyFileFree{gio});
    GError* rawError = nullptr;
    gio->keyFileLoad(keys.get(), file.c_str(), G_KEY_FILE_NONE, &rawError);
    const std::unique_ptr<GError, GErrorFree> loadError(rawError, GErrorFree{gio});
    if (rawError != nullptr) {
        return false;
    }
    const auto value = [&](const char* key) {
        GError* rawKeyError = nullptr;
        const std::unique_ptr<char, GFree> text(
            gio->keyFileGetString(keys.get(), "Desktop Entry", key, &rawKeyError), GFree{gio});
        const std::unique_ptr<GError, GErrorFree> keyError(rawKeyError, GErrorFree{gio});
        return std::string(text != nullptr ? text.get() : "");
    };
    const std::string url = value("URL");
    return value("Type") == "Link" && gio->uriPeekScheme(url.c_str()) != nullptr &&
           OpenUri(*gio, url, ownVariables);
}

}  // namespace

bool OpenTarget(const std::string& path, const std::vector<std::string>& ownVariables) {
    if (path.empty()) {
        return false;
    }
    const auto program = FindProgram(path);
    if (const std::string& file = program ? *program : path; HasLauncherName(file)) {
        struct stat status {};
        if (stat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
            return OpenLauncher(file, ownVariables);
        }
    }
    if (program) {
        int error = StartDetached(*program, {path}, ownVariables);
        // A script without "#!" is the shell's, as execvp has it. The shell
        // gets its path as the file to read: "--" ends the options, so no
        // name reads as one, and nothing of the path is parsed as commands.
        if (error == ENOEXEC && LooksLikeText(*program)) {
            error = StartDetached(kShell, {kShell, "--", *program}, ownVariables);
        }
        if (error == 0) {
            return true;
        }
        // Executable bits on something that is no program (binary data on a
        // FAT stick, a noexec mount, a "#!" naming a folder): let its default
        // application have it. A "#!" naming a missing interpreter fails.
        if (error != ENOEXEC && error != EACCES) {
            return false;
        }
    }
    return OpenWithDefaultApplication(path, ownVariables);
}

}  // namespace zephrant
