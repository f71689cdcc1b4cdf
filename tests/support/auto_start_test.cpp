/*
 * Drives SetAutoStart and AutoStartSelf and inspects the desktop entries they write and remove.
 * AutoStartTest gives each case a temporary root and points XDG_CONFIG_HOME and HOME into it
 * before the calls, so the entries land there. A test then reads an entry back through ReadFile
 * and ParseEntry, and UnescapeValue and SingleExecArgument peel off the two layers of escaping, so
 * that the path handed in must come out unchanged. Validate puts the same file before
 * desktop-file-validate as a second judge.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "support/platform.h"

namespace zephrant {
namespace {

namespace fs = std::filesystem;

// Restores an environment variable when the test ends.
class ScopedEnv {
  public:
    // A value of nullopt unsets the variable, which differs from setting it to an empty string.
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        // The old value is copied before the change, since setenv and unsetenv may invalidate the
        // pointer that getenv returned.
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

  private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
    const char* name_;
    // Stays empty when the variable was unset, so the destructor unsets it again instead of
    // leaving an empty value.
    std::optional<std::string> old_;
};

// A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Key=value pairs of the [Desktop Entry] group, values still escaped.
std::map<std::string, std::string> ParseEntry(const std::string& text) {
    std::map<std::string, std::string> keys;
    std::istringstream lines(text);
    std::string line;
    bool inGroup = false;
    while (std::getline(lines, line)) {
        if (!line.empty() && line[0] == '[') {
            // Any other group header ends the entry's group, so its keys are not picked up.
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        const auto eq = line.find('=');
        if (inGroup && eq != std::string::npos) {
            // The split is at the first '=', so a value may hold more of them; a repeated key
            // keeps its last value.
            keys[line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    return keys;
}

// Undoes the string-value escapes of a desktop file.
std::string UnescapeValue(const std::string& value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is copied as it stands.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
            case 's':
                out += ' ';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '\\':
                out += '\\';
                break;
            default:
                // A backslash before a quote is no escape at this layer, so quoting whose
                // backslashes were not doubled fails here.
                throw std::runtime_error("bad string escape in " + value);
        }
    }
    return out;
}

// Reads an Exec value that must be exactly one quoted argument, as a launcher
// would: string escapes first, then the quoting, then "%%".
std::string SingleExecArgument(const std::string& exec) {
    const std::string unescaped = UnescapeValue(exec);
    // The size check keeps a lone quote from counting as both the opening and the closing one.
    if (unescaped.size() < 2 || unescaped.front() != '"' || unescaped.back() != '"') {
        throw std::runtime_error("not one quoted argument: " + exec);
    }
    std::string out;
    for (size_t i = 1; i + 1 < unescaped.size(); ++i) {
        char c = unescaped[i];
        if (c == '"' || c == '`' || c == '$') {
            throw std::runtime_error("unescaped reserved character in " + exec);
        }
        if (c == '\\') {
            // The loop stops before the closing quote, so one more character always follows and
            // the step stays in range.
            c = unescaped[++i];
            if (c != '"' && c != '`' && c != '$' && c != '\\') {
                throw std::runtime_error("bad quoting escape in " + exec);
            }
        } else if (c == '%') {
            // Of a doubled percent sign the second is skipped and c still holds the first, so
            // "50%%" gives "50%".
            if (unescaped[++i] != '%') {
                throw std::runtime_error("field code in " + exec);
            }
        }
        out += c;
    }
    return out;
}

// desktop-file-validate's verdict: empty when the file passes without a word.
std::string Validate(const fs::path& file) {
    // Single quotes keep the shell from touching backslashes in entry names; error output is
    // merged in so that it counts as a complaint too.
    const std::string command = "desktop-file-validate '" + file.string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return "cannot run desktop-file-validate";
    }
    std::string output;
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
        output.append(buffer, n);
    }
    const int status = ::pclose(pipe);
    // The shell exits with 127 when it cannot find the command.
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) {
        return "desktop-file-validate is missing (scripts/install-deps.sh installs it)";
    }
    // An empty result means a pass, so a silent failure needs a text of its own.
    if (WEXITSTATUS(status) != 0 && output.empty()) {
        output = "desktop-file-validate failed";
    }
    return output;
}

class AutoStartTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so this must be a writable array, read only after the
        // call.
        char pattern[] = "/tmp/zephrant-autostart-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        // Neither folder is created here; a test that needs one beforehand makes it itself.
        config_.emplace("XDG_CONFIG_HOME", (root_ / "config").string());
        home_.emplace("HOME", (root_ / "home").string());
    }
    void TearDown() override {
        // The variables are put back first; the error_code overloads below keep a failed cleanup
        // from throwing.
        config_.reset();
        home_.reset();
        std::error_code ignored;
        fs::permissions(root_, fs::perms::owner_all, ignored);
        fs::remove_all(root_, ignored);
    }

    fs::path Autostart() const { return root_ / "config" / "autostart"; }

    fs::path root_;
    std::optional<ScopedEnv> config_;
    std::optional<ScopedEnv> home_;
};

TEST_F(AutoStartTest, EntryIsValidAndGivesThePathBack) {
    const std::string paths[] = {
        "/opt/My Tool/zephrant",
        "/opt/say \"hi\"/`tick`/$HOME/a\\b/100%/%f/zephrant",
        "/opt/tab\there/new\nline/zephrant",
        "/opt/plain/zephrant",
    };
    // All four paths end in the same file name, so each pass replaces the entry of the one before.
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        SetAutoStart(path, true);
        const fs::path entry = Autostart() / "zephrant.desktop";
        ASSERT_TRUE(fs::is_regular_file(entry));
        EXPECT_EQ(Validate(entry), "");

        const std::string text = ReadFile(entry);
        // Searching backwards from position 0 can match only at the start, so the group header
        // must be the first bytes.
        EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
        auto keys = ParseEntry(text);
        EXPECT_EQ(keys["Type"], "Application");
        EXPECT_EQ(keys["Name"], "zephrant");
        EXPECT_EQ(keys["Terminal"], "false");
        EXPECT_EQ(SingleExecArgument(keys["Exec"]), path);
    }
}

TEST_F(AutoStartTest, ExecEscapingExample) {
    SetAutoStart("/a b/\"q\"/$x/c\\d/50%/e`f/zephrant", true);
    const auto keys = ParseEntry(ReadFile(Autostart() / "zephrant.desktop"));
    // Quoting puts a backslash before a quote, dollar sign, backtick or backslash, and value
    // escaping then doubles every backslash: a quote ends up behind two, and the single one in c\d
    // becomes four. The percent sign is doubled.
    EXPECT_EQ(keys.at("Exec"), R"("/a b/\\"q\\"/\\$x/c\\\\d/50%%/e\\`f/zephrant")");
}

TEST_F(AutoStartTest, EntryNameFromTheFileName) {
    struct Case {
        const char* path;
        const char* file;
        const char* name;
    };
    // Only the last extension of the file name goes, so tick.v2.run gives tick.v2. Dots in folders
    // do not count, a leading dot starts no extension, and without a slash the whole string is the
    // file name, backslashes included.
    const Case cases[] = {
        {"/opt/bin/zephrant", "zephrant.desktop", "zephrant"},
        {"/opt/bin/zephrant.AppImage", "zephrant.desktop", "zephrant"},
        {"/opt/my.tools.d/tick.v2.run", "tick.v2.desktop", "tick.v2"},
        {"/opt/v1.0/tick", "tick.desktop", "tick"},
        {"/opt/bin/.hidden", ".hidden.desktop", ".hidden"},
        {"C:\\Apps\\tick.exe", "C:\\Apps\\tick.desktop", "C:\\Apps\\tick"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        SetAutoStart(c.path, true);
        const fs::path entry = Autostart() / c.file;
        ASSERT_TRUE(fs::is_regular_file(entry));
        EXPECT_EQ(UnescapeValue(ParseEntry(ReadFile(entry))["Name"]), c.name);
        EXPECT_EQ(Validate(entry), "");
        SetAutoStart(c.path, false);
        EXPECT_FALSE(fs::exists(entry));
    }
    EXPECT_TRUE(fs::is_empty(Autostart()));
}

TEST_F(AutoStartTest, SecondCallReplacesTheEntry) {
    SetAutoStart("/old place/zephrant", true);
    SetAutoStart("/new place/zephrant", true);
    EXPECT_EQ(SingleExecArgument(ParseEntry(ReadFile(Autostart() / "zephrant.desktop"))["Exec"]),
              "/new place/zephrant");
    // One entry, no temporary files left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(Autostart()), fs::directory_iterator()), 1);
}

TEST_F(AutoStartTest, DisableRemovesOnlyThatEntry) {
    SetAutoStart("/opt/zephrant", true);
    SetAutoStart("/opt/other", true);
    // The entry is found by the name derived from the path, not by its Exec value, so zephrant.bin
    // in another folder removes what /opt/zephrant wrote.
    SetAutoStart("/somewhere/else/zephrant.bin", false);
    EXPECT_FALSE(fs::exists(Autostart() / "zephrant.desktop"));
    EXPECT_TRUE(fs::exists(Autostart() / "other.desktop"));
    // Removing what is not there is quiet, also without the folder.
    EXPECT_NO_THROW(SetAutoStart("/opt/zephrant", false));
    fs::remove_all(Autostart());
    EXPECT_NO_THROW(SetAutoStart("/opt/zephrant", false));
    // Disabling must not create the folder either.
    EXPECT_FALSE(fs::exists(Autostart()));
}

TEST_F(AutoStartTest, ConfigFolderFallsBackToHome) {
    for (const std::optional<std::string>& xdg :
         {std::optional<std::string>{}, std::optional<std::string>{""},
          std::optional<std::string>{"relative/config"}}) {
        SCOPED_TRACE(xdg.value_or("(unset)"));
        // Overrides the fixture's value for one pass and restores it at the end of the pass.
        ScopedEnv env("XDG_CONFIG_HOME", xdg);
        SetAutoStart("/opt/zephrant", true);
        const fs::path entry = root_ / "home" / ".config" / "autostart" / "zephrant.desktop";
        EXPECT_TRUE(fs::is_regular_file(entry));
        // Starting without the home folder makes the next pass prove that its own call wrote the
        // entry.
        fs::remove_all(root_ / "home");
    }
    EXPECT_FALSE(fs::exists(Autostart()));
    // A relative value that was used after all would have made this folder under the current
    // directory.
    EXPECT_FALSE(fs::exists("relative"));
}

TEST_F(AutoStartTest, FolderThatCannotBeCreatedIsQuiet) {
    // A regular file stands where the configuration folder should be.
    std::ofstream(root_ / "config") << "not a folder";
    EXPECT_NO_THROW(SetAutoStart("/opt/zephrant", true));
    EXPECT_TRUE(fs::is_regular_file(root_ / "config"));
}

TEST_F(AutoStartTest, FailedWriteNamesTheEntry) {
    fs::create_directories(Autostart());
    // Something that cannot be replaced by a file sits at the entry's place;
    // unlike permissions, this also holds for root.
    fs::create_directories(Autostart() / "zephrant.desktop" / "inside");
    try {
        SetAutoStart("/opt/zephrant.run", true);
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        // The message carries the entry's name, without the extension .run.
        EXPECT_STREQ(error.what(), "Failed to set data for 'zephrant'");
    }
    // Just the blocking folder is left, so the failed write leaves no temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(Autostart()), fs::directory_iterator()), 1);
}

TEST_F(AutoStartTest, SelfUsesTheProgramPath) {
    const std::string path = ProgramPath();
    std::string file = path.substr(path.rfind('/') + 1);
    // Derives the expected name by the same rule as the entries: the last extension is cut, but a
    // dot in first place is kept.
    if (const auto dot = file.rfind('.'); dot != std::string::npos && dot > 0) {
        file.resize(dot);
    }
    AutoStartSelf(true);
    const fs::path entry = Autostart() / (file + ".desktop");
    ASSERT_TRUE(fs::is_regular_file(entry));
    EXPECT_EQ(SingleExecArgument(ParseEntry(ReadFile(entry))["Exec"]), path);
    AutoStartSelf(false);
    EXPECT_FALSE(fs::exists(entry));
}

}  // namespace
}  // namespace zephrant
