// The order of the calls that make a save durable. This program puts its own
// write, fsync, rename, ftruncate and posix_fallocate in front of the C
// library's, so a test can see which file each call reached, and in which
// order: a save that skips the flush of its new file, or flushes another
// folder, loses the settings in a power cut though every file looks right
// afterwards. The same stand-ins can fail a call, as a full disk or a file
// system without extended attributes does.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "support/private_profile.h"
#include "tests/settings/fake_settings_view.h"
#include "tests/support/temp_folder.h"

namespace zephrant::testing {
namespace {

namespace fs = std::filesystem;

// Calls that reach files in one folder, while a trace lives: "write temp
// 600" (the file's mode at that moment), "fsync folder",
// "rename temp settings.ini". A save's temporary file reads as "temp".
class CallTrace {
  public:
    explicit CallTrace(const fs::path& folder) : folder_(folder) { Current() = this; }
    ~CallTrace() { Current() = nullptr; }
    CallTrace(const CallTrace&) = delete;
    CallTrace& operator=(const CallTrace&) = delete;

    static CallTrace*& Current() {
        static CallTrace* current = nullptr;
        return current;
    }

    void OnFile(const char* call, int fd, bool withMode) {
        const std::string name = NameOf(FdPath(fd));
        if (name.empty()) {
            return;
        }
        std::string entry = std::string(call) + " " + name;
        struct stat info {};
        if (withMode && ::fstat(fd, &info) == 0) {
            char mode[8];
            std::snprintf(mode, sizeof mode, " %03o", static_cast<unsigned>(info.st_mode & 0777));
            entry += mode;
        }
        calls.push_back(entry);
    }
    void OnRename(const char* from, const char* to) {
        const std::string a = NameOf(fs::absolute(from));
        const std::string b = NameOf(fs::absolute(to));
        if (!a.empty() || !b.empty()) {
            calls.push_back("rename " + a + " " + b);
        }
    }

    // The settings file's first write puts half its bytes, and the next
    // finds the disk full.
    bool fullDisk = false;
    bool halfWritten = false;
    // Every attribute call answers as a file system without extended
    // attributes does.
    bool noAttributes = false;
    // fchown and fsetxattr fail with these errors (0: they do not).
    int fchownError = 0;
    int fsetxattrError = 0;

    std::vector<std::string> calls;

    bool IsSettingsFile(int fd) const { return NameOf(FdPath(fd)) == "settings.ini"; }

  private:
    static fs::path FdPath(int fd) {
        std::error_code error;
        return fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
    }
    std::string NameOf(const fs::path& path) const {
        if (path == folder_) {
            return "folder";
        }
        if (path.parent_path() != folder_) {
            return {};
        }
        const std::string name = path.filename().string();
        return name.starts_with(".") && name.ends_with(".tmp") ? "temp" : name;
    }

    fs::path folder_;
};

template <typename Function>
Function* Next(const char* name) {
    return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

}  // namespace
}  // namespace zephrant::testing

using zephrant::testing::CallTrace;
using zephrant::testing::Next;

extern "C" {

ssize_t write(int fd, const void* data, size_t size) {
    static const auto next = Next<ssize_t(int, const void*, size_t)>("write");
    if (CallTrace* trace = CallTrace::Current()) {
        trace->OnFile("write", fd, true);
        if (trace->fullDisk && trace->IsSettingsFile(fd)) {
            if (!trace->halfWritten) {
                trace->halfWritten = true;
                return next(fd, data, size / 2);
            }
            errno = ENOSPC;
            return -1;
        }
    }
    return next(fd, data, size);
}

int posix_fallocate(int fd, off_t offset, off_t length) {
    static const auto next = Next<int(int, off_t, off_t)>("posix_fallocate");
    if (CallTrace* trace = CallTrace::Current()) {
        trace->OnFile("reserve", fd, false);
    }
    return next(fd, offset, length);
}

ssize_t flistxattr(int fd, char* list, size_t size) {
    static const auto next = Next<ssize_t(int, char*, size_t)>("flistxattr");
    if (CallTrace* trace = CallTrace::Current(); trace != nullptr && trace->noAttributes) {
        errno = ENOTSUP;
        return -1;
    }
    return next(fd, list, size);
}

ssize_t fgetxattr(int fd, const char* name, void* value, size_t size) {
    static const auto next = Next<ssize_t(int, const char*, void*, size_t)>("fgetxattr");
    if (CallTrace* trace = CallTrace::Current(); trace != nullptr && trace->noAttributes) {
        errno = ENOTSUP;
        return -1;
    }
    return next(fd, name, value, size);
}

ssize_t getxattr(const char* path, const char* name, void* value, size_t size) {
    static const auto next = Next<ssize_t(const char*, const char*, void*, size_t)>("getxattr");
    if (CallTrace* trace = CallTrace::Current(); trace != nullptr && trace->noAttributes) {
        errno = ENOTSUP;
        return -1;
    }
    return next(path, name, value, size);
}

int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
    static const auto next = Next<int(int, const char*, const void*, size_t, int)>("fsetxattr");
    if (CallTrace* trace = CallTrace::Current();
        trace != nullptr && (trace->noAttributes || trace->fsetxattrError != 0)) {
        errno = trace->noAttributes ? ENOTSUP : trace->fsetxattrError;
        return -1;
    }
    return next(fd, name, value, size, flags);
}

int fchown(int fd, uid_t owner, gid_t group) {
    static const auto next = Next<int(int, uid_t, gid_t)>("fchown");
    if (CallTrace* trace = CallTrace::Current(); trace != nullptr && trace->fchownError != 0) {
        errno = trace->fchownError;
        return -1;
    }
    return next(fd, owner, group);
}

int fremovexattr(int fd, const char* name) {
    static const auto next = Next<int(int, const char*)>("fremovexattr");
    if (CallTrace* trace = CallTrace::Current(); trace != nullptr && trace->noAttributes) {
        errno = ENOTSUP;
        return -1;
    }
    return next(fd, name);
}

int fsync(int fd) {
    static const auto next = Next<int(int)>("fsync");
    if (CallTrace* trace = CallTrace::Current()) {
        trace->OnFile("fsync", fd, false);
    }
    return next(fd);
}

// Enough for a file's bytes too; a save that used it for them shows as one.
int fdatasync(int fd) {
    static const auto next = Next<int(int)>("fdatasync");
    if (CallTrace* trace = CallTrace::Current()) {
        trace->OnFile("fsync", fd, false);
    }
    return next(fd);
}

int ftruncate(int fd, off_t length) {
    static const auto next = Next<int(int, off_t)>("ftruncate");
    if (CallTrace* trace = CallTrace::Current()) {
        trace->OnFile("ftruncate", fd, false);
    }
    return next(fd, length);
}

int rename(const char* from, const char* to) {
    static const auto next = Next<int(const char*, const char*)>("rename");
    if (CallTrace* trace = CallTrace::Current()) {
        trace->OnRename(from, to);
    }
    return next(from, to);
}

}  // extern "C"

namespace zephrant::testing {
namespace {

// The bytes reach the disk under the temporary name, then the name, then the
// folder that holds it; the new file is the writer's alone until then. A file
// written in place (it has a second name) gets the room for its new text
// before its first byte, no temporary file, and is flushed after its last
// byte. A file system without extended attributes has none to carry: its
// files are replaced all the same.
TEST(DurableTraceTest, SaveFlushesTheFileBeforeTheRenameAndTheFolderAfterIt) {
    const std::vector<std::string> replaced{"write temp 600", "fsync temp",
                                            "rename temp settings.ini", "fsync folder"};
    struct Case {
        const char* name;
        const char* existing;  // nullptr: no file yet
        bool secondName;
        std::vector<std::string> calls;
        fs::perms mode;
        bool noAttributes = false;
    };
    const fs::perms ownerRead = fs::perms::owner_read | fs::perms::owner_write;
    const Case cases[] = {
        {"new file", nullptr, false, replaced,
         ownerRead | fs::perms::group_read | fs::perms::others_read},
        {"existing file", "[A]\nK=1\n", false, replaced, ownerRead | fs::perms::group_read},
        {"file with a second name",
         "[A]\nK=1\n",
         true,
         {"reserve settings.ini", "write settings.ini 640", "ftruncate settings.ini",
          "fsync settings.ini"},
         ownerRead | fs::perms::group_read},
        {"existing file, no extended attributes", "[A]\nK=1\n", false, replaced,
         ownerRead | fs::perms::group_read, true},
        {"new file, no extended attributes", nullptr, false, replaced,
         ownerRead | fs::perms::group_read | fs::perms::others_read, true},
    };
    const mode_t previousMask = ::umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = folder.File("settings.ini");
        if (c.existing != nullptr) {
            WriteFile(path, c.existing, ownerRead | fs::perms::group_read);
        }
        if (c.secondName) {
            fs::create_directory(folder / "sub");
            fs::create_hard_link(path, folder / "sub" / "other.ini");
        }
        TMySimpleTimer ticker(1000, [](TMySimpleTimer&) {});
        std::vector<std::string> calls;
        {
            CallTrace trace(folder.Path());
            trace.noAttributes = c.noAttributes;
            SaveSettings(FakeSettingsView(), ticker, path);
            calls = trace.calls;
        }
        // One write for the whole file; more would show as repeats.
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(fs::status(path).permissions(), c.mode);
        EXPECT_EQ(ProfileReadString(path, "User", "edtPath", ""), "design target");
        if (c.secondName) {
            EXPECT_EQ(ReadIfPresent(path), ReadIfPresent(folder / "sub" / "other.ini"));
        }
    }
    ::umask(previousMask);
}

// A disk that fills up half-way through the text written in place: the save
// is refused and the file, under both its names, holds its old text whole.
TEST(DurableTraceTest, InPlaceWriteCutShortPutsTheOldTextBack) {
    TempFolder folder;
    const std::string path = folder.File("settings.ini");
    const std::string old = "[User]\nspnTime=5\nedtPath=old target\n";
    WriteFile(path, old);
    fs::create_directory(folder / "sub");
    fs::create_hard_link(path, folder / "sub" / "other.ini");
    TMySimpleTimer ticker(1000, [](TMySimpleTimer&) {});
    bool refused = false;
    {
        CallTrace trace(folder.Path());
        trace.fullDisk = true;
        try {
            SaveSettings(FakeSettingsView(), ticker, path);
        } catch (const ProfileWriteError&) {
            refused = true;
        }
        ASSERT_TRUE(trace.halfWritten) << "the text never reached the file";
    }
    EXPECT_TRUE(refused);
    EXPECT_EQ(ReadIfPresent(path), old);
    EXPECT_EQ(ReadIfPresent(folder / "sub" / "other.ini"), old);
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"settings.ini", "sub"}));
}

// A new file that cannot be given all the old one carries, though the writer
// expected it could: a refusal by the system sends the save in place, before
// a byte goes into the new file; any other failure refuses the save and
// leaves the file as it was.
TEST(DurableTraceTest, WhatTheNewFileCannotTakeDecidesBetweenInPlaceAndRefusal) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to give the file another owner";
    }
    const std::vector<std::string> inPlace{"reserve settings.ini", "write settings.ini 600",
                                           "ftruncate settings.ini", "fsync settings.ini"};
    struct Case {
        const char* name;
        int fchownError;
        int fsetxattrError;
        bool written;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"the owner may not be given", EPERM, 0, true, inPlace},
        {"an attribute the system refuses", 0, EPERM, true, inPlace},
        {"the owner cannot be given for another reason", EIO, 0, false, {}},
        {"an attribute that cannot be set for another reason", 0, EIO, false, {}},
    };
    const std::string old = "[A]\nK=1\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = folder.File("settings.ini");
        WriteFile(path, old);
        ASSERT_EQ(::chown(path.c_str(), 2001, 2001), 0);
        if (::setxattr(path.c_str(), "user.origin", "mine", 4, 0) != 0) {
            GTEST_SKIP() << "the file system under " << folder.Text() << " takes no attributes";
        }
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        TMySimpleTimer ticker(1000, [](TMySimpleTimer&) {});
        std::vector<std::string> calls;
        bool refused = false;
        {
            CallTrace trace(folder.Path());
            trace.fchownError = c.fchownError;
            trace.fsetxattrError = c.fsetxattrError;
            try {
                SaveSettings(FakeSettingsView(), ticker, path);
            } catch (const ProfileWriteError&) {
                refused = true;
            }
            calls = trace.calls;
        }
        EXPECT_EQ(refused, !c.written);
        EXPECT_EQ(calls, c.calls);
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, 2001u);
        EXPECT_EQ(ProfileReadString(path, "User", "edtPath", "none"),
                  c.written ? "design target" : "none");
        EXPECT_EQ(folder.Entries(), std::vector<std::string>{"settings.ini"});
    }
}

}  // namespace
}  // namespace zephrant::testing
