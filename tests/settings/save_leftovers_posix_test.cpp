// Temporary files that killed saves leave beside the settings file: a later
// save removes the dead ones and nothing else, and never a file that a live
// save, in this process or another, still holds.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

#include "settings/settings.h"
#include "support/private_profile.h"
#include "tests/settings/fake_settings_view.h"
#include "tests/support/temp_folder.h"

namespace zephrant {
namespace {

namespace fs = std::filesystem;
using testing::FakeSettingsView;
using testing::ReadIfPresent;
using testing::TempFolder;
using testing::WriteFile;

// An open file description holding the lock that a live writer holds.
class HeldLock {
  public:
    explicit HeldLock(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (fd_ < 0 || ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            throw std::runtime_error("cannot lock " + path);
        }
    }
    ~HeldLock() { ::close(fd_); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

  private:
    int fd_;
};

void MakeStale(const std::string& path) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(2));
}

enum class Kind { File, Folder, Symlink, SecondLink };

struct LeftoverCase {
    const char* name;
    Kind kind;
    bool stale;
    bool locked;
    bool removed;
};

TEST(SaveLeftoversTest, SaveRemovesOnlyDeadTemporaryFilesOfItsOwnFile) {
    const LeftoverCase cases[] = {
        {".settings.ini.k1ll3d00.tmp", Kind::File, true, false, true},
        {".settings.ini.fresh000.tmp", Kind::File, false, false, false},
        {".settings.ini.a11ve000.tmp", Kind::File, true, true, false},
        {".other.ini.k1ll3d00.tmp", Kind::File, true, false, false},
        {"settings.ini.bak", Kind::File, true, false, false},
        {".settings.ini.UPPER000.tmp", Kind::File, true, false, false},
        {".settings.ini.short.tmp", Kind::File, true, false, false},
        {".settings.ini.k1ll3d00.tmp.bak", Kind::File, true, false, false},
        {".settings.ini.f01der00.tmp", Kind::Folder, true, false, false},
        {".settings.ini.11nk0000.tmp", Kind::Symlink, true, false, false},
        {".settings.ini.twice000.tmp", Kind::SecondLink, true, false, false},
    };
    TempFolder folder;
    const std::string path = folder.File("settings.ini");
    // The symbolic link points at a dead file, which must not be reached
    // through it; the second link's other name is a user's file.
    const std::string linked = folder.File("linked.txt");
    WriteFile(linked, "a user's file");
    MakeStale(linked);
    const std::string shared = folder.File("shared.txt");

    std::vector<std::unique_ptr<HeldLock>> locks;
    for (const LeftoverCase& c : cases) {
        const std::string file = folder.File(c.name);
        switch (c.kind) {
            case Kind::File:
                WriteFile(file, "[User]\nspnTime=5\n");
                break;
            case Kind::Folder:
                fs::create_directory(file);
                break;
            case Kind::Symlink:
                fs::create_symlink(linked, file);
                break;
            case Kind::SecondLink:
                WriteFile(shared, "a user's file");
                fs::create_hard_link(shared, file);
                break;
        }
        if (c.stale && c.kind != Kind::Symlink) {
            MakeStale(file);
        }
        if (c.locked) {
            locks.push_back(std::make_unique<HeldLock>(file));
        }
    }

    TMySimpleTimer ticker(1000, [](TMySimpleTimer&) {});
    FakeSettingsView view;
    SaveSettings(view, ticker, path);

    // The save itself leaves nothing behind but the file.
    std::vector<std::string> expected{"linked.txt", "settings.ini", "shared.txt"};
    for (const LeftoverCase& c : cases) {
        if (!c.removed) {
            expected.emplace_back(c.name);
        }
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder.Entries(), expected);
    EXPECT_EQ(ReadIfPresent(linked), "a user's file");
    EXPECT_EQ(ProfileReadString(path, "User", "edtPath", ""), "design target");
}

TEST(SaveLeftoversTest, LeftoversBesideTheFileALinkPointsToAreRemoved) {
    TempFolder folder;
    fs::create_directory(folder.Path() / "real");
    const std::string real = folder.File("real/settings.ini");
    const std::string link = folder.File("settings.ini");
    WriteFile(real, "[User]\nspnTime=5\n");
    fs::create_symlink(real, link);
    const std::string leftover = folder.File("real/.settings.ini.k1ll3d00.tmp");
    WriteFile(leftover, "[User]\n");
    MakeStale(leftover);

    TMySimpleTimer ticker(1000, [](TMySimpleTimer&) {});
    FakeSettingsView view;
    SaveSettings(view, ticker, link);

    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_TRUE(fs::is_symlink(link));
}

// A save in progress keeps its draft marked as in use, however long it takes:
// another program's clean-up must not take it for a leftover.
TEST(SaveLeftoversTest, DraftOfALiveSaveSurvivesCleanUpAfterEveryWrite) {
    TempFolder folder;
    const std::string path = folder.File("settings.ini");
    WriteFile(path, "[User]\nspnTime=5\n");

    ProfileDraft draft(path);
    for (const char* key : {"spnTime", "edtPath"}) {
        MakeStale(draft.Path());
        RemoveProfileLeftovers(path);
        ASSERT_TRUE(fs::exists(draft.Path())) << "before writing " << key;
        draft.WriteString("User", key, "7");
    }
    MakeStale(draft.Path());
    RemoveProfileLeftovers(path);
    ASSERT_TRUE(draft.Commit());

    EXPECT_EQ(ReadIfPresent(path), "[User]\nspnTime=7\nedtPath=7\n");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"settings.ini"});
}

}  // namespace
}  // namespace zephrant
