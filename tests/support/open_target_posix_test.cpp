// OpenTarget for real: programs started directly and detached, the default
// application through GIO (in a probe process with XDG folders of its own),
// and texts that must never reach a shell.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/platform.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace zephrant {
namespace {

namespace fs = std::filesystem;
using testing::ShellQuote;
using testing::WaitForFile;
using testing::WriteScript;

// How long a text that must run nothing gets to show a wrong effect.
constexpr auto kGrace = std::chrono::milliseconds(500);

// True once we have no child process, running or ended, within a few
// seconds: a started program that has ended is reaped without the test's
// help (nothing here reaps it).
bool NoChildLeft() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        siginfo_t info{};
        if (waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) < 0 && errno == ECHILD) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Our threads, as the kernel counts them.
std::size_t ThreadCount() {
    const fs::directory_iterator tasks("/proc/self/task");
    return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

// Our child processes that have not been reaped, running or not.
std::vector<pid_t> Children() {
    std::vector<pid_t> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) {
            continue;
        }
        std::istringstream fields(line.substr(line.rfind(')') + 1));
        std::string state;
        long parent = 0;
        fields >> state >> parent;
        if (parent == getpid()) {
            children.push_back(static_cast<pid_t>(std::stol(entry.path().filename().string())));
        }
    }
    return children;
}

// Kills the children still running when it goes, pass or fail.
struct KillChildrenAtEnd {
    KillChildrenAtEnd() = default;
    ~KillChildrenAtEnd() {
        for (const pid_t child : Children()) {
            kill(child, SIGKILL);
        }
    }
    KillChildrenAtEnd(const KillChildrenAtEnd&) = delete;
    KillChildrenAtEnd& operator=(const KillChildrenAtEnd&) = delete;
};

// A script that records how it was started: $0, its standard input, output
// and error, its /proc stat line (for the session), how many
// of its descriptors refer to a file named leak-canary and the two variables
// of the environment test.
void WriteReportingScript(const fs::path& script, const fs::path& report) {
    const std::string quoted = ShellQuote(report.string());
    WriteScript(script,
                "out=$(readlink /proc/$$/fd/1); err=$(readlink /proc/$$/fd/2); "
                "{ printf '%s\\n' \"$0\"; readlink /proc/$$/fd/0; "
                "printf '%s\\n%s\\n' \"$out\" \"$err\"; "
                "cat /proc/$$/stat; ls -l /proc/$$/fd/ | grep -c leak-canary; "
                "echo \"${ZEPHRANT_TEST_OWN-unset}\" \"${ZEPHRANT_TEST_KEPT-unset}\"; } > " +
                    ShellQuote(report.string() + ".tmp") + " && mv " +
                    ShellQuote(report.string() + ".tmp") + " " + quoted);
}

// A script that only leaves a marker file.
void WriteMarkingScript(const fs::path& script, const fs::path& marker) {
    WriteScript(script, "echo started > " + ShellQuote(marker.string() + ".tmp") + " && mv " +
                            ShellQuote(marker.string() + ".tmp") + " " +
                            ShellQuote(marker.string()));
}

struct Report {
    std::string argv0;
    std::string input;
    std::string output;
    std::string errors;
    long session = 0;
    int canaries = 0;
    std::string own;
    std::string kept;
};

Report ParseReport(const std::string& text) {
    Report report;
    std::istringstream lines(text);
    std::string stat;
    std::getline(lines, report.argv0);
    std::getline(lines, report.input);
    std::getline(lines, report.output);
    std::getline(lines, report.errors);
    std::getline(lines, stat);
    lines >> report.canaries >> report.own >> report.kept;
    // After the command name in parentheses: state, parent, group, session.
    std::istringstream fields(stat.substr(stat.rfind(')') + 1));
    std::string state;
    long parent = 0;
    long group = 0;
    fields >> state >> parent >> group >> report.session;
    return report;
}

// Replaces the process's standard input while it lives.
class StandardInputFrom {
  public:
    explicit StandardInputFrom(const fs::path& file)
        : saved_(dup(STDIN_FILENO)), file_(open(file.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (saved_ < 0 || file_ < 0 || dup2(file_, STDIN_FILENO) < 0) {
            throw std::runtime_error("cannot replace standard input");
        }
    }
    ~StandardInputFrom() {
        dup2(saved_, STDIN_FILENO);
        close(saved_);
        close(file_);
    }
    StandardInputFrom(const StandardInputFrom&) = delete;
    StandardInputFrom& operator=(const StandardInputFrom&) = delete;

  private:
    int saved_;
    int file_;
};

class OpenTargetTest : public ::testing::Test {
  protected:
    testing::CurrentFolderGuard keepFolder_;
    testing::TempFolder folder_;
};

TEST_F(OpenTargetTest, StartsProgramDetachedWithoutShell) {
    const fs::path script = folder_ / "my program";
    const fs::path report = folder_ / "report";
    WriteReportingScript(script, report);

    {
        // Give the test a standard input of its own that the program must not inherit.
        const StandardInputFrom input(script);
        // A descriptor opened without close-on-exec must not leak either.
        testing::WriteFile(folder_ / "leak-canary", "x");
        const int canary = open((folder_ / "leak-canary").c_str(), O_RDONLY);
        ASSERT_GE(canary, 0);
        // A variable the program set for its own use stays ours.
        setenv("ZEPHRANT_TEST_OWN", "own", 1);
        setenv("ZEPHRANT_TEST_KEPT", "kept", 1);
        const bool opened = OpenTarget(script.string(), {"ZEPHRANT_TEST_OWN"});
        unsetenv("ZEPHRANT_TEST_OWN");
        unsetenv("ZEPHRANT_TEST_KEPT");
        close(canary);
        ASSERT_TRUE(opened);
    }
    ASSERT_TRUE(WaitForFile(report));
    const Report started = ParseReport(testing::ReadFile(report));
    EXPECT_EQ(started.argv0, script.string());
    EXPECT_EQ(started.input, "/dev/null");
    // Its output does not land in our terminal, as with a desktop launcher.
    EXPECT_EQ(started.output, "/dev/null");
    EXPECT_EQ(started.errors, "/dev/null");
    EXPECT_EQ(started.canaries, 0);
    EXPECT_EQ(started.own, "unset");
    EXPECT_EQ(started.kept, "kept");
    EXPECT_NE(started.session, static_cast<long>(getsid(0))) << "runs in a session of its own";
    EXPECT_TRUE(NoChildLeft()) << "no zombie once it has ended";
}

TEST_F(OpenTargetTest, RelativeNamesStartFromCurrentFolder) {
    fs::create_directory(folder_ / "sub dir");
    WriteMarkingScript(folder_ / "tool", folder_ / "bare marker");
    WriteMarkingScript(folder_ / "sub dir" / "tool", folder_ / "relative marker");
    ASSERT_TRUE(SetCurrentFolder(folder_.Path().string()));

    EXPECT_TRUE(OpenTarget("tool"));
    EXPECT_TRUE(OpenTarget("sub dir/tool"));
    EXPECT_TRUE(WaitForFile(folder_ / "bare marker"));
    EXPECT_TRUE(WaitForFile(folder_ / "relative marker"));
    EXPECT_TRUE(NoChildLeft());
}

TEST_F(OpenTargetTest, BareNameIsFoundOnSearchPath) {
    const fs::path bin = folder_ / "bin";
    fs::create_directory(bin);
    WriteMarkingScript(bin / "zephrant-path-tool", folder_ / "marker");
    const std::string savedPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    setenv("PATH", ("/nonexistent::" + bin.string() + ":" + savedPath).c_str(), 1);
    const bool opened = OpenTarget("zephrant-path-tool");
    setenv("PATH", savedPath.c_str(), 1);

    EXPECT_TRUE(opened);
    EXPECT_TRUE(WaitForFile(folder_ / "marker"));
}

TEST_F(OpenTargetTest, LeadingDashIsNoOption) {
    fs::create_directory(folder_ / "-tools");
    ASSERT_TRUE(SetCurrentFolder(folder_.Path().string()));
    for (const std::string target : {"--help", "-tools/run.sh"}) {
        const fs::path report = folder_ / "report";
        WriteReportingScript(folder_ / target, report);
        ASSERT_TRUE(OpenTarget(target)) << target;
        ASSERT_TRUE(WaitForFile(report)) << target;
        // The interpreter gets a path, not something that reads as an option.
        EXPECT_EQ(ParseReport(testing::ReadFile(report)).argv0, "./" + target);
        fs::remove(report);
    }
}

TEST_F(OpenTargetTest, ShellSyntaxNeverRunsAShell) {
    ASSERT_TRUE(SetCurrentFolder(folder_.Path().string()));
    std::vector<fs::path> markers;
    std::vector<std::string> texts;
    const auto marker = [&](const std::string& name) {
        markers.push_back(folder_ / name);
        return ShellQuote(markers.back().string());
    };
    texts.push_back("true; touch " + marker("semicolon"));
    texts.push_back("$(touch " + marker("substitution") + ")");
    texts.push_back("`touch " + marker("backticks") + "`");
    texts.push_back("true | touch " + marker("pipe"));
    texts.push_back("true && touch " + marker("and"));
    texts.push_back("touch " + marker("plain"));
    texts.push_back("sh -c 'touch " + (folder_ / "quoted").string() + "'");
    markers.push_back(folder_ / "quoted");
    for (const auto& text : texts) {
        EXPECT_FALSE(OpenTarget(text)) << text;
    }

    // A program whose name is shell syntax runs itself, and nothing else.
    WriteMarkingScript(folder_ / "run;touch evil", folder_ / "ran");
    EXPECT_TRUE(OpenTarget("run;touch evil"));
    EXPECT_TRUE(WaitForFile(folder_ / "ran"));
    markers.push_back(folder_ / "evil");

    std::this_thread::sleep_for(kGrace);
    for (const auto& path : markers) {
        EXPECT_FALSE(fs::exists(path)) << path;
    }
}

TEST_F(OpenTargetTest, MissingTargetsFail) {
    ASSERT_TRUE(SetCurrentFolder(folder_.Path().string()));
    const std::string targets[] = {
        "",         (folder_ / "missing").string(),      "missing", "sub/missing",
        "calc.exe", "zephrant-no-such-program-anywhere", "-x",
    };
    for (const auto& target : targets) {
        EXPECT_FALSE(OpenTarget(target)) << target;
    }
}

// Programs that keep running cost no thread each: one reaper waits for all of
// them, and reaps each as it ends; more of them than it watches through
// descriptors, so that those it looks at from time to time are reaped too.
TEST_F(OpenTargetTest, ManyRunningProgramsShareOneReaper) {
    const KillChildrenAtEnd killChildren;
    const fs::path program = folder_ / "long runner";
    WriteScript(program, "exec sleep 120");
    ASSERT_TRUE(OpenTarget(program.string()));
    const std::size_t threads = ThreadCount();
    constexpr int kPrograms = 300;
    for (int started = 1; started < kPrograms; ++started) {
        ASSERT_TRUE(OpenTarget(program.string()));
    }
    EXPECT_LE(ThreadCount(), threads);
    const std::vector<pid_t> children = Children();
    EXPECT_GE(children.size(), static_cast<std::size_t>(kPrograms)) << "all still run";
    for (const pid_t child : children) {
        kill(child, SIGKILL);
    }
    EXPECT_TRUE(NoChildLeft()) << "every ended program is reaped";
}

// A text file with the execute bit and no "#!" runs with /bin/sh, as execvp
// runs it; its path reaches the shell as the script to read, never as
// commands, whatever it looks like.
TEST_F(OpenTargetTest, ExecutableTextRunsWithShell) {
    ASSERT_TRUE(SetCurrentFolder(folder_.Path().string()));
    fs::create_directory(folder_ / "+dir");
    struct Case {
        std::string target;
        std::string argv0;  // the script's $0: the path the shell was given
    };
    const Case cases[] = {
        {"plain commands", "./plain commands"}, {"run;touch evil", "./run;touch evil"},
        {"$(touch evil)", "./$(touch evil)"},   {"-x", "./-x"},
        {"+dir/script", "+dir/script"},  // would read as options but for "--"
    };
    for (const Case& script : cases) {
        const fs::path report = folder_ / "report";
        testing::WriteFile(folder_ / script.target,
                           "printf '%s\\n' \"$0\" > " + ShellQuote(report.string()) + "\n",
                           fs::perms::owner_all);
        ASSERT_TRUE(OpenTarget(script.target)) << script.target;
        ASSERT_TRUE(WaitForFile(report)) << script.target;
        EXPECT_EQ(testing::ReadFile(report), script.argv0 + "\n");
        fs::remove(report);
    }
    std::this_thread::sleep_for(kGrace);
    EXPECT_FALSE(fs::exists(folder_ / "evil"));
    EXPECT_TRUE(NoChildLeft());
}

TEST_F(OpenTargetTest, FailedExecIsReported) {
    testing::WriteFile(folder_ / "broken", "#!/nonexistent/interpreter\n", fs::perms::owner_all);
    EXPECT_FALSE(OpenTarget((folder_ / "broken").string()));
    EXPECT_TRUE(NoChildLeft());
}

// The probe runs OpenTarget in a process whose XDG folders hold one handler
// application, the default for a test scheme, plain text, shell scripts and
// folders. It records the argument it is given, and prints on its standard
// output and error.
class DefaultApplicationTest : public ::testing::Test {
  protected:
    DefaultApplicationTest() {
        const fs::path applications = folder_ / "data" / "applications";
        fs::create_directories(applications);
        fs::create_directories(folder_ / "config");
        fs::create_directories(folder_ / "bin");
        const fs::path uri = folder_ / "uri";
        const fs::path how = folder_ / "how";
        // What it prints must not reach the probe's output, which the test
        // reads. It also records its session and the variables of the
        // environment test.
        WriteScript(folder_ / "bin" / "handler",
                    "echo handler output; echo handler errors >&2; "
                    "{ cut -d' ' -f6 /proc/$$/stat; echo \"${ZEPHRANT_TEST_OWN-unset}\"; "
                    "echo \"${ZEPHRANT_TEST_KEPT-unset}\"; } > " +
                        ShellQuote(how.string()) + "; printf '%s' \"$1\" > " +
                        ShellQuote(uri.string() + ".tmp") + " && mv " +
                        ShellQuote(uri.string() + ".tmp") + " " + ShellQuote(uri.string()));
        const std::string types =
            "x-scheme-handler/zephrant-probe;text/plain;application/x-shellscript;"
            "application/octet-stream;inode/directory;";
        testing::WriteFile(applications / "zephrant-probe.desktop",
                           "[Desktop Entry]\nType=Application\nName=Probe\nExec=\"" +
                               (folder_ / "bin" / "handler").string() + "\" %u\nMimeType=" + types +
                               "\n");
        std::string defaults = "[Default Applications]\n";
        std::istringstream list(types);
        for (std::string type; std::getline(list, type, ';');) {
            defaults += type + "=zephrant-probe.desktop\n";
        }
        testing::WriteFile(folder_ / "config" / "mimeapps.list", defaults);
    }

    // Opens target in the probe, which leaves ownVariables out of the
    // target's environment; returns the argument the handler got, if any.
    std::optional<std::string> Open(const std::string& target, bool expectOpened,
                                    const std::string& searchPath = "/usr/bin:/bin",
                                    const std::vector<std::string>& ownVariables = {}) {
        EXPECT_EQ(RunProbe(target, searchPath, ownVariables), expectOpened) << target;
        if (!expectOpened || !WaitForFile(folder_ / "uri")) {
            return std::nullopt;
        }
        const std::string uri = testing::ReadFile(folder_ / "uri");
        fs::remove(folder_ / "uri");
        return uri;
    }

    // Runs OpenTarget on target in the probe; true when it reports success.
    bool RunProbe(const std::string& target, const std::string& searchPath = "/usr/bin:/bin",
                  const std::vector<std::string>& ownVariables = {}) {
        std::vector<std::string> environment = {
            "XDG_DATA_HOME=" + (folder_ / "data").string(),
            "XDG_DATA_DIRS=" + (folder_ / "data").string() + ":/usr/share",
            "XDG_CONFIG_HOME=" + (folder_ / "config").string(),
            "XDG_CONFIG_DIRS=" + (folder_ / "config").string(),
            "PATH=" + searchPath,
            "ZEPHRANT_TEST_OWN=own",
            "ZEPHRANT_TEST_KEPT=kept"};
        if (!libraryPath_.empty()) {
            environment.push_back("LD_LIBRARY_PATH=" + libraryPath_);
        }
        std::vector<std::string> argv = {ZEPHRANT_OPEN_TARGET_PROBE, target};
        argv.insert(argv.end(), ownVariables.begin(), ownVariables.end());
        const auto result = testing::RunChild(argv, environment, folder_.Path());
        std::istringstream lines(result.output);
        std::string opened, children, streams, session;
        std::getline(lines, opened);
        std::getline(lines, children);
        std::getline(lines, streams);
        lines >> session >> probeSession_;
        EXPECT_EQ(children, "childless") << target;
        // Never swapped for a moment, which would also have cleared their
        // close-on-exec flag.
        EXPECT_EQ(streams, "standard streams kept") << target;
        return opened == "opened";
    }

    testing::TempFolder folder_;
    std::string libraryPath_;  // LD_LIBRARY_PATH of the probe, when not empty
    long probeSession_ = 0;    // the session of the probe's last run
};

// The application gets a session of its own, so that closing the terminal
// we were started from does not end it, and none of the variables the
// program set for its own use.
TEST_F(DefaultApplicationTest, ApplicationStartsDetachedWithoutOwnVariables) {
    testing::WriteFile(folder_ / "notes.txt", "hello\n");
    ASSERT_TRUE(Open("notes.txt", true, "/usr/bin:/bin", {"ZEPHRANT_TEST_OWN"}));
    std::istringstream how(testing::ReadFile(folder_ / "how"));
    long session = 0;
    std::string own, kept;
    how >> session >> own >> kept;
    EXPECT_NE(session, 0);
    EXPECT_NE(session, probeSession_);
    EXPECT_EQ(own, "unset");
    EXPECT_EQ(kept, "kept");
}

TEST_F(DefaultApplicationTest, UrlGoesToItsHandlerVerbatim) {
    EXPECT_EQ(Open("zephrant-probe://item/42?a=1&b=$(x)", true),
              "zephrant-probe://item/42?a=1&b=$(x)");
    EXPECT_EQ(Open("zephrant-unhandled:item", false), std::nullopt);
}

// A file that is no library, under GIO's name and found first, fails to load
// as a missing GIO would: then no target has a default application.
TEST_F(DefaultApplicationTest, WithoutGioNothingOpens) {
    const fs::path broken = folder_ / "broken library";
    fs::create_directory(broken);
    testing::WriteFile(broken / "libgio-2.0.so.0", "no library\n");
    testing::WriteFile(folder_ / "notes.txt", "hello\n");
    libraryPath_ = broken.string();
    EXPECT_EQ(Open("zephrant-probe://item/42", false), std::nullopt);
    EXPECT_EQ(Open("notes.txt", false), std::nullopt);
}

// A local target goes to GIO as a file URI of its absolute path, which the
// handler gets back as that path: a name starting with "-" cannot pass for an
// option.
TEST_F(DefaultApplicationTest, DocumentGoesByAbsolutePath) {
    const fs::path folder = fs::canonical(folder_.Path());
    testing::WriteFile(folder / "-notes.txt", "hello\n");
    EXPECT_EQ(Open("-notes.txt", true), (folder / "-notes.txt").string());

    fs::create_directory(folder / "a folder");
    EXPECT_EQ(Open("a folder", true), (folder / "a folder").string());

    EXPECT_EQ(Open("missing.txt", false), std::nullopt);
}

// A document in the current folder wins over a program of the same name on
// the search path.
TEST_F(DefaultApplicationTest, DocumentInCurrentFolderBeforeSearchPath) {
    const fs::path marker = folder_ / "marker";
    fs::create_directory(folder_ / "tools");
    WriteScript(folder_ / "tools" / "agenda", "touch " + ShellQuote(marker.string()));
    testing::WriteFile(folder_ / "agenda", "9:00 standup\n");

    EXPECT_EQ(Open("agenda", true, (folder_ / "tools").string() + ":/usr/bin:/bin"),
              (fs::canonical(folder_.Path()) / "agenda").string());
    std::this_thread::sleep_for(kGrace);
    EXPECT_FALSE(fs::exists(marker));
}

// Executable bits on something that is no program, which exec refuses, leave
// it a document for the default application: binary data (as on a stick whose
// files all have the bit), or a script whose "#!" names a folder.
// Neither goes to a shell.
TEST_F(DefaultApplicationTest, ExecutableNonProgramGoesToDefaultApplication) {
    const fs::path marker = folder_ / "marker";
    const std::string commands = "touch " + ShellQuote(marker.string()) + "\n";
    testing::WriteFile(folder_ / "blob", std::string("\0\1\2\3 binary\n", 12) + commands,
                       fs::perms::owner_all);
    testing::WriteFile(folder_ / "odd script", "#!/usr/bin\n" + commands, fs::perms::owner_all);
    for (const std::string name : {"blob", "odd script"}) {
        EXPECT_EQ(Open(name, true), (fs::canonical(folder_.Path()) / name).string());
    }
    std::this_thread::sleep_for(kGrace);
    EXPECT_FALSE(fs::exists(marker));
}

// A launcher (a .desktop file) starts its application as the desktop's menus
// do, with the field codes of its Exec line, detached like every target. It
// is trusted as file managers trust one: in an applications folder of the XDG
// data folders, or executable and ours (or root's). It never reaches a shell,
// executable as it may be.
class LauncherTest : public DefaultApplicationTest {
  protected:
    LauncherTest() {
        WriteScript(folder_ / "bin" / "app",
                    "{ printf '%s\\n' \"$#\" \"$@\"; readlink /proc/$$/fd/0; "
                    "cut -d' ' -f6 /proc/$$/stat; echo \"${ZEPHRANT_TEST_OWN-unset}\"; } > " +
                        ShellQuote((folder_ / "launched.tmp").string()) + " && mv " +
                        ShellQuote((folder_ / "launched.tmp").string()) + " " +
                        ShellQuote((folder_ / "launched").string()));
    }

    // A launcher of the app at file, with the permissions given. Its one
    // extra line is an assignment and a command to a shell that reads it.
    void WriteLauncher(const fs::path& file, fs::perms permissions) {
        fs::create_directories(file.parent_path());
        testing::WriteFile(file,
                           "[Desktop Entry]\nType=Application\nName=Test App\nExec=\"" +
                               (folder_ / "bin" / "app").string() +
                               "\" --name %c --from %k %f %U\nX-Note=1; touch " +
                               ShellQuote((folder_ / "shell ran").string()) + "\n",
                           permissions);
    }

    // What the app recorded, once it has run; empty when it never ran.
    std::vector<std::string> Launched(bool expectRun) {
        if (!expectRun) {
            std::this_thread::sleep_for(kGrace);
        }
        if (!fs::exists(folder_ / "launched") &&
            (!expectRun || !WaitForFile(folder_ / "launched"))) {
            return {};
        }
        std::vector<std::string> lines;
        std::istringstream text(testing::ReadFile(folder_ / "launched"));
        for (std::string line; std::getline(text, line);) {
            lines.push_back(line);
        }
        fs::remove(folder_ / "launched");
        return lines;
    }
};

TEST_F(LauncherTest, TrustedLauncherStartsItsApplication) {
    constexpr auto kExecutable = fs::perms::owner_all;
    constexpr auto kPlain = fs::perms::owner_read | fs::perms::owner_write;
    const fs::path canonical = fs::canonical(folder_.Path());
    struct Case {
        std::string target;  // relative to the folder
        fs::perms permissions;
    };
    const Case cases[] = {
        {"My App.desktop", kExecutable},
        {"data/applications/app.desktop", kPlain},
        {"data/applications/sub folder/app.DESKTOP", kPlain},
    };
    for (const Case& launcher : cases) {
        WriteLauncher(folder_ / launcher.target, launcher.permissions);
        ASSERT_TRUE(RunProbe(launcher.target, "/usr/bin:/bin", {"ZEPHRANT_TEST_OWN"}))
            << launcher.target;
        const std::vector<std::string> launched = Launched(true);
        ASSERT_EQ(launched.size(), 8U) << launcher.target;
        EXPECT_EQ(launched[0], "4") << "no file was given for %f and %U";
        EXPECT_EQ(launched[1], "--name");
        EXPECT_EQ(launched[2], "Test App");
        EXPECT_EQ(launched[3], "--from");
        EXPECT_EQ(fs::canonical(launched[4]), canonical / launcher.target);
        EXPECT_EQ(launched[5], "/dev/null");
        EXPECT_NE(std::stol(launched[6]), probeSession_) << "a session of its own";
        EXPECT_EQ(launched[7], "unset");
    }
    EXPECT_FALSE(fs::exists(folder_ / "shell ran"));
}

TEST_F(LauncherTest, UntrustedLauncherIsNotStarted) {
    // Not executable, outside the applications folders: as downloaded.
    WriteLauncher(folder_ / "downloaded.desktop", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(RunProbe("downloaded.desktop"));
    // Executable, but someone else's, who could have changed it.
    WriteLauncher(folder_ / "planted.desktop", fs::perms::owner_all | fs::perms::others_all);
    if (geteuid() == 0) {
        ASSERT_EQ(chown((folder_ / "planted.desktop").c_str(), 65534, 65534), 0);
        EXPECT_FALSE(RunProbe("planted.desktop"));
    }
    EXPECT_TRUE(Launched(false).empty());
    EXPECT_FALSE(fs::exists(folder_ / "shell ran"));
}

// A launcher that is no valid entry starts nothing, and a link launcher
// opens its URL with the URL's default application.
TEST_F(LauncherTest, OtherLaunchers) {
    testing::WriteFile(folder_ / "broken.desktop",
                       "touch " + ShellQuote((folder_ / "shell ran").string()) + "\n",
                       fs::perms::owner_all);
    EXPECT_FALSE(RunProbe("broken.desktop"));
    testing::WriteFile(folder_ / "no exec.desktop", "[Desktop Entry]\nType=Application\nName=X\n",
                       fs::perms::owner_all);
    EXPECT_FALSE(RunProbe("no exec.desktop"));
    testing::WriteFile(folder_ / "link.desktop",
                       "[Desktop Entry]\nType=Link\nName=Item\nURL=zephrant-probe://item/7\n",
                       fs::perms::owner_all);
    EXPECT_EQ(Open("link.desktop", true), "zephrant-probe://item/7");
    EXPECT_TRUE(Launched(false).empty());
    EXPECT_FALSE(fs::exists(folder_ / "shell ran"));
}

}  // namespace
}  // namespace zephrant
