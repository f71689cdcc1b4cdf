// A file that is written over in place (it has a second name) holds its old
// text or its new one, whole, whatever the disk or another writer does: the
// room for the new text is claimed before the old text is touched, and a
// save never writes while another writer holds the file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "support/private_profile.h"
#include "tests/settings/fake_settings_view.h"
#include "tests/settings/file_size_limit_posix.h"
#include "tests/support/temp_folder.h"

namespace zephrant {
namespace {

namespace fs = std::filesystem;
using testing::FakeSettingsView;
using testing::FileSizeLimit;
using testing::ReadIfPresent;
using testing::TempFolder;
using testing::WriteFile;

constexpr std::size_t kPage = 4096;

// A settings file of some 2,900 bytes: the keys a save writes and 22 more.
std::string OldText() {
    std::string text =
        "[WindowState]\nLeft=1\nTop=2\nWidth=3\nHeight=4\nMaximized=0\n[User]\nspnTime=60\n"
        "edtPath=old\n[Extra]\n";
    for (int key = 10; key < 32; ++key) {
        text += "Key" + std::to_string(key) + "=" + std::string(110, 'v') + "\n";
    }
    return text;
}

// A save whose text needs one page more than the old one.
FakeSettingsView GrowingView() {
    FakeSettingsView view;
    view.target = std::string(2500, 't');
    return view;
}

// "written" or "refused".
std::string Save(const FakeSettingsView& view, const std::string& path) {
    TMySimpleTimer ticker(1000, [](TMySimpleTimer&) {});
    try {
        SaveSettings(view, ticker, path);
        return "written";
    } catch (const ProfileWriteError&) {
        return "refused";
    }
}

// Writes into file until the file system holding it is full.
void FillUp(const std::string& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const std::string chunk(kPage, 'f');
    while (fd >= 0 && ::write(fd, chunk.data(), chunk.size()) > 0) {
    }
    ::close(fd);
}

// The exit code of part, run in a child of its own with a 64 KiB tmpfs at
// folder that no other process sees; 125 when no such mount can be made.
int ExitCodeOnSmallTmpfs(const std::string& folder, const std::function<int()>& part) {
    const pid_t child = ::fork();
    if (child < 0) {
        return -1;
    }
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k,mode=700") != 0) {
            ::_exit(125);
        }
        ::_exit(part());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

// A settings file with a second name on a disk with little room left:
// either the room for the new text is there and the save writes it whole, or
// it is not and the old text stays whole. Two pages hold a copy of the new
// text beside the old one, which a save that wrote one first would take.
TEST(InPlaceTest, AFullDiskLeavesTheOldTextOrTheNewOneWhole) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to mount a small file system of its own";
    }
    TempFolder reference;
    const std::string expected = reference.File("settings.ini");
    WriteFile(expected, OldText());
    ASSERT_EQ(Save(GrowingView(), expected), "written");
    const std::string newText = *ReadIfPresent(expected);
    ASSERT_GT(newText.size(), kPage);
    ASSERT_LE(newText.size(), 2 * kPage);

    struct Case {
        const char* name;
        std::size_t freePages;
        const char* outcome;
        bool newTextKept;
    };
    const Case cases[] = {
        {"room for the new text", 2, "written", true},
        {"no room at all", 0, "refused", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder mountPoint;
        const int code = ExitCodeOnSmallTmpfs(mountPoint.Text(), [&] {
            const std::string path = mountPoint.File("settings.ini");
            const std::string filler = mountPoint.File("filler");
            WriteFile(path, OldText());
            fs::create_hard_link(path, mountPoint / "other.ini");
            FillUp(filler);
            fs::resize_file(filler, fs::file_size(filler) - c.freePages * kPage);
            if (Save(GrowingView(), path) != c.outcome) {
                return 1;
            }
            const std::optional<std::string> text = ReadIfPresent(path);
            if (text != (c.newTextKept ? newText : OldText())) {
                return 2;
            }
            if (ReadIfPresent(mountPoint / "other.ini") != text) {
                return 3;
            }
            const std::vector<std::string> entries{"filler", "other.ini", "settings.ini"};
            return mountPoint.Entries() == entries ? 0 : 4;
        });
        if (code == 125) {
            GTEST_SKIP() << "this system lets no test mount a file system of its own";
        }
        EXPECT_EQ(code, 0) << "1: another outcome, 2: the text is neither whole, 3: the names "
                              "differ, 4: a file left beside it";
    }
}

// The same under a file-size limit, which any user can set: the room for the
// new text is refused before the old text is touched.
TEST(InPlaceTest, AFileSizeLimitLeavesTheOldTextWhole) {
    TempFolder folder;
    const std::string path = folder.File("settings.ini");
    WriteFile(path, OldText());
    fs::create_hard_link(path, folder / "other.ini");
    {
        const FileSizeLimit limit(OldText().size() + 100);
        EXPECT_EQ(Save(GrowingView(), path), "refused");
    }
    EXPECT_EQ(ReadIfPresent(path), OldText());
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"other.ini", "settings.ini"}));
}

// Another writer in place holds the file's lock: the save waits for it a
// while, then gives up without a byte written.
TEST(InPlaceTest, ASaveDoesNotWriteWhileAnotherWriterHoldsTheFile) {
    TempFolder folder;
    const std::string path = folder.File("settings.ini");
    WriteFile(path, OldText());
    fs::create_hard_link(path, folder / "other.ini");
    const int held = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    EXPECT_EQ(Save(FakeSettingsView(), path), "refused");
    ::close(held);

    EXPECT_EQ(ReadIfPresent(path), OldText());
    EXPECT_EQ(Save(FakeSettingsView(), path), "written");
}

}  // namespace
}  // namespace zephrant
