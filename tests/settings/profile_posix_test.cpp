// What the POSIX private-profile writer promises beyond the shared rules: the
// replaced file keeps its permissions, owner, group, ACL, extended attributes
// and symbolic link, a file that may not be written is not replaced, and a
// write that fails half-way leaves the old file whole.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <optional>

#include "settings/settings.h"
#include "support/private_profile.h"
#include "tests/settings/as_user_posix.h"
#include "tests/settings/fake_settings_view.h"
#include "tests/settings/file_size_limit_posix.h"
#include "tests/support/temp_folder.h"

namespace zephrant {
namespace {

namespace fs = std::filesystem;
using testing::ExitCodeAsUser;
using testing::FakeSettingsView;
using testing::FileSizeLimit;
using testing::ReadIfPresent;
using testing::TempFolder;
using testing::WriteFile;

TEST(ProfilePosixTest, ReplacedFileKeepsItsPermissions) {
    TempFolder folder;
    const std::string path = folder.File("test.ini");
    WriteFile(path, "[A]\nK=1\n");
    const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(path, mode);

    ProfileWriteString(path, "A", "K", "2");

    EXPECT_EQ(fs::status(path).permissions(), mode);
    EXPECT_EQ(ReadIfPresent(path), "[A]\nK=2\n");
}

TEST(ProfilePosixTest, WriteThroughSymbolicLinkKeepsTheLink) {
    TempFolder folder;
    const std::string target = folder.File("real.ini");
    const std::string link = folder.File("test.ini");
    WriteFile(target, "[A]\nK=1\n");
    fs::create_symlink(target, link);

    ProfileWriteString(link, "A", "K", "2");

    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadIfPresent(target), "[A]\nK=2\n");
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"real.ini", "test.ini"}));
}

// A link whose file is missing stays a link; the write makes the file where
// the link points, read from the link's own folder when it is relative.
TEST(ProfilePosixTest, WriteThroughDanglingLinkMakesItsFile) {
    for (const bool relative : {false, true}) {
        SCOPED_TRACE(relative ? "relative link" : "absolute link");
        TempFolder folder;
        fs::create_directory(folder / "sub");
        const std::string link = folder.File("sub/test.ini");
        fs::create_symlink(relative ? "../real.ini" : folder.File("real.ini"), link);

        ProfileWriteString(link, "A", "K", "2");

        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(ReadIfPresent(folder / "real.ini"), "[A]\nK=2\n");
        EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"real.ini", "sub"}));
    }
}

// How a write to path ends: "refused" when it raises the error for path.
std::string WriteOutcome(const std::string& path, bool wholeSave) {
    try {
        if (wholeSave) {
            TMySimpleTimer ticker(1000, [](TMySimpleTimer&) {});
            SaveSettings(FakeSettingsView(), ticker, path);
        } else {
            ProfileWriteString(path, "A", "K", "2");
        }
        return "written";
    } catch (const ProfileWriteError& error) {
        return error.what() == "Unable to write to " + path ? "refused" : error.what();
    }
}

TEST(ProfilePosixTest, ReadOnlyFileIsRefusedAndKeptAsItIs) {
    // A file that nobody may write is read-only, root included (who could
    // replace it, as the folder allows that): the user made it so on purpose.
    const auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    for (const bool wholeSave : {false, true}) {
        SCOPED_TRACE(wholeSave ? "SaveSettings" : "ProfileWriteString");
        TempFolder folder;
        const std::string path = folder.File("settings.ini");
        WriteFile(path, "[A]\nK=1\n", readOnly);

        EXPECT_EQ(WriteOutcome(path, wholeSave), "refused");

        EXPECT_EQ(ReadIfPresent(path), "[A]\nK=1\n");
        EXPECT_EQ(fs::status(path).permissions(), readOnly);
        EXPECT_EQ(folder.Entries(), std::vector<std::string>{"settings.ini"});
    }
}

TEST(ProfilePosixTest, FileTheUserMayNotWriteIsRefusedThoughTheFolderAllowsAReplace) {
    // Another user's file, readable but not writable for us, in a folder that
    // everyone may write to. The test needs root to be that other user.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to give the file to one user and write as another";
    }
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    TempFolder folder;
    fs::permissions(folder.Path(), fs::perms::all);
    const std::string path = folder.File("settings.ini");
    WriteFile(path, "[A]\nK=1\n",
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);

    for (const bool wholeSave : {false, true}) {
        SCOPED_TRACE(wholeSave ? "SaveSettings" : "ProfileWriteString");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // An ordinary user from here on.
            if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) {
                ::_exit(3);
            }
            const std::string outcome = WriteOutcome(path, wholeSave);
            ::_exit(outcome == "refused" ? 0 : outcome == "written" ? 1 : 2);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: written, 2: another error, 3: no setuid";
        EXPECT_EQ(ReadIfPresent(path), "[A]\nK=1\n");
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, 0u);
        EXPECT_EQ(folder.Entries(), std::vector<std::string>{"settings.ini"});
    }
}

TEST(ProfilePosixTest, FailedWriteLeavesOldFileWholeAndNoTemporaryFile) {
    TempFolder folder;
    const std::string path = folder.File("test.ini");
    const std::string old = "[A]\nK=1\nL=2\n";
    WriteFile(path, old);

    {
        const FileSizeLimit limit(old.size() + 8);
        try {
            ProfileWriteString(path, "A", "K", std::string(100, 'x'));
            ADD_FAILURE() << "the write went through";
        } catch (const ProfileWriteError& error) {
            EXPECT_STREQ(error.what(), ("Unable to write to " + path).c_str());
        }
    }

    EXPECT_EQ(ReadIfPresent(path), old);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"test.ini"});
}

std::optional<std::string> Attribute(const std::string& path, const char* name) {
    std::string value(256, '\0');
    const ssize_t size = ::getxattr(path.c_str(), name, value.data(), value.size());
    if (size < 0) {
        return std::nullopt;
    }
    value.resize(static_cast<std::size_t>(size));
    return value;
}

// An ACL in the kernel's form, with one named user besides the owner, the
// group, the mask and the others.
std::string AclGrantingUser(std::uint32_t user, std::uint16_t owner, std::uint16_t named,
                            std::uint16_t group, std::uint16_t mask, std::uint16_t other) {
    std::string acl;
    const auto put32 = [&acl](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            acl += static_cast<char>((v >> (8 * i)) & 0xff);
        }
    };
    const auto entry = [&](std::uint16_t tag, std::uint16_t perm, std::uint32_t id) {
        acl += static_cast<char>(tag & 0xff);
        acl += static_cast<char>(tag >> 8);
        acl += static_cast<char>(perm & 0xff);
        acl += static_cast<char>(perm >> 8);
        put32(id);
    };
    put32(2);  // version
    entry(0x01, owner, ~0u);
    entry(0x02, named, user);
    entry(0x04, group, ~0u);
    entry(0x10, mask, ~0u);
    entry(0x20, other, ~0u);
    return acl;
}

// Owner rw, user 2002 rw, group r, mask rw, others r (mode 0664 with one
// named entry).
std::string AclGrantingUser2002() {
    return AclGrantingUser(2002, 6, 6, 4, 6, 4);
}

// Gives folder a default ACL that lets user 65534 read and write every new
// file; false when its file system keeps no ACLs.
bool GiveDefaultAcl(const TempFolder& folder) {
    const std::string acl = AclGrantingUser(65534, 7, 6, 5, 7, 5);
    return ::setxattr(folder.Text().c_str(), "system.posix_acl_default", acl.data(), acl.size(),
                      0) == 0;
}

// Restores the process's umask at the end of a scope.
class UmaskGuard {
  public:
    explicit UmaskGuard(mode_t mask) : saved_(::umask(mask)) {}
    ~UmaskGuard() { ::umask(saved_); }
    UmaskGuard(const UmaskGuard&) = delete;
    UmaskGuard& operator=(const UmaskGuard&) = delete;

  private:
    mode_t saved_;
};

// The first save into a folder with a default ACL gives the file what any
// program's new file gets there, whatever the umask: the default ACL, which
// the umask does not narrow.
TEST(ProfilePosixTest, NewFileGetsTheFoldersDefaultAcl) {
    for (const mode_t mask : {022, 077}) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        TempFolder folder;
        if (!GiveDefaultAcl(folder)) {
            GTEST_SKIP() << "the file system under " << folder.Text() << " takes no ACLs";
        }
        const UmaskGuard umask(mask);
        const std::string touched = folder.File("touched");
        const int fd = ::open(touched.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        ASSERT_GE(fd, 0);
        ::close(fd);
        const std::optional<std::string> given = Attribute(touched, "system.posix_acl_access");
        ASSERT_TRUE(given.has_value());

        const std::string path = folder.File("settings.ini");
        EXPECT_EQ(WriteOutcome(path, true), "written");

        EXPECT_EQ(Attribute(path, "system.posix_acl_access"), given);
        EXPECT_EQ(fs::status(path).permissions(), fs::status(touched).permissions());
    }
}

// The replacing file gets an ACL from the folder's default when it is made;
// the file it replaces had none, so it must not keep it.
TEST(ProfilePosixTest, ReplacedFileDropsTheAclItsNewFileGotFromTheFolder) {
    TempFolder folder;
    const std::string path = folder.File("settings.ini");
    const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    WriteFile(path, "[A]\nK=1\n", mode);
    if (!GiveDefaultAcl(folder)) {
        GTEST_SKIP() << "the file system under " << folder.Text() << " takes no ACLs";
    }

    EXPECT_EQ(WriteOutcome(path, true), "written");

    EXPECT_EQ(Attribute(path, "system.posix_acl_access"), std::nullopt);
    EXPECT_EQ(fs::status(path).permissions(), mode);
}

TEST(ProfilePosixTest, ReplacedFileKeepsItsAclAndExtendedAttributes) {
    TempFolder folder;
    const std::string path = folder.File("settings.ini");
    WriteFile(path, "[A]\nK=1\n");
    const std::string acl = AclGrantingUser2002();
    if (::setxattr(path.c_str(), "user.origin", "mine", 4, 0) != 0 ||
        ::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
        GTEST_SKIP() << "the file system under " << folder.Text()
                     << " takes no user attributes or ACLs";
    }
    const auto mode = fs::status(path).permissions();

    for (const bool wholeSave : {false, true}) {
        SCOPED_TRACE(wholeSave ? "SaveSettings" : "ProfileWriteString");
        EXPECT_EQ(WriteOutcome(path, wholeSave), "written");
        EXPECT_EQ(Attribute(path, "user.origin"), "mine");
        EXPECT_EQ(Attribute(path, "system.posix_acl_access"), acl);
        EXPECT_EQ(fs::status(path).permissions(), mode);
    }
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"settings.ini"});
}

// Two users share a file through its group: a save by the one who does not
// own it keeps owner, group and mode (it cannot hand a new file to the
// owner), so the owner can still save afterwards. The member writes the file
// in place, which needs no right to its folder.
TEST(ProfilePosixTest, SaveByAGroupMemberKeepsOwnerGroupAndMode) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to give the file to one user and write as another";
    }
    constexpr uid_t kOwner = 2001;
    constexpr uid_t kMember = 2002;
    constexpr gid_t kShared = 3000;
    const auto shared = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                        fs::perms::group_write | fs::perms::others_read;
    const auto readable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                          fs::perms::others_read | fs::perms::others_exec;
    for (const bool groupMayWriteFolder : {true, false}) {
        SCOPED_TRACE(groupMayWriteFolder ? "folder shared too" : "folder only the owner's");
        TempFolder folder;
        const std::string path = folder.File("settings.ini");
        WriteFile(path, "[A]\nK=1\n");
        fs::permissions(path, shared);
        fs::permissions(folder.Path(),
                        groupMayWriteFolder ? readable | fs::perms::group_write : readable);
        ASSERT_EQ(::chown(folder.Text().c_str(), kOwner, kShared), 0);
        ASSERT_EQ(::chown(path.c_str(), kOwner, kShared), 0);

        for (const bool wholeSave : {false, true}) {
            SCOPED_TRACE(wholeSave ? "SaveSettings" : "ProfileWriteString");
            for (const uid_t user : {kMember, kOwner}) {
                SCOPED_TRACE(user == kOwner ? "by the owner" : "by the group member");
                const int code = ExitCodeAsUser({user, user, {kShared}}, [&] {
                    const std::string outcome = WriteOutcome(path, wholeSave);
                    return outcome == "written" ? 0 : outcome == "refused" ? 1 : 2;
                });
                EXPECT_EQ(code, 0) << "1: refused, 2: another error, 125: no setuid";
                struct stat info {};
                ASSERT_EQ(::stat(path.c_str(), &info), 0);
                EXPECT_EQ(info.st_uid, kOwner);
                EXPECT_EQ(info.st_gid, kShared);
                EXPECT_EQ(fs::status(path).permissions(), shared);
                EXPECT_EQ(folder.Entries(), std::vector<std::string>{"settings.ini"});
            }
        }
        EXPECT_EQ(ProfileReadString(path, "A", "K", ""), "2");
    }
}

}  // namespace
}  // namespace zephrant
