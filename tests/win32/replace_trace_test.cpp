// The order of the calls that make a save durable. This program stands its
// own functions in for the system's FlushFileBuffers, ReplaceFileW and
// MoveFileExW (through the import pointers the linker would otherwise take
// from the system's import library), so a test can see which file each call
// reached, and in which order: a save that moves its copy into place before
// its bytes are on the disk loses the settings in a power cut, though every
// file looks right afterwards. Stand-ins for GetFileAttributesW and
// CreateFileW also show the save a symbolic link, or an ACL that denies it
// the file, which this system (Wine) neither makes nor enforces.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/settings.h"
#include "support/private_profile.h"
#include "support/win32/wide_text.h"
#include "tests/settings/fake_settings_view.h"
#include "tests/support/temp_folder.h"

namespace zephrant::testing {
namespace {

// Calls in one folder while a trace lives, e.g. "flush temp",
// "replace settings.ini temp". A save's copy reads as "temp".
class CallTrace {
  public:
    explicit CallTrace(std::wstring folder) : folder_(std::move(folder)) { Current() = this; }
    ~CallTrace() { Current() = nullptr; }
    CallTrace(const CallTrace&) = delete;
    CallTrace& operator=(const CallTrace&) = delete;

    static CallTrace*& Current() {
        static CallTrace* current = nullptr;
        return current;
    }

    // The file's name in the folder, "temp" for a copy, empty elsewhere.
    std::string NameOf(std::wstring path) const {
        for (wchar_t& c : path) {
            c = c == L'/' ? L'\\' : c;
        }
        const std::size_t slash = path.rfind(L'\\');
        if (slash == std::wstring::npos ||
            CompareStringOrdinal(path.c_str(), static_cast<int>(slash), folder_.c_str(),
                                 static_cast<int>(folder_.size()), TRUE) != CSTR_EQUAL) {
            return {};
        }
        const std::wstring name = path.substr(slash + 1);
        return name.ends_with(L".tmp") ? "temp" : win32::Narrow(name);
    }
    std::string NameOf(HANDLE file) const {
        wchar_t path[MAX_PATH * 2];
        const DWORD length = GetFinalPathNameByHandleW(file, path, MAX_PATH * 2,
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0 || length >= MAX_PATH * 2) {
            return {};
        }
        std::wstring name(path, length);
        if (name.starts_with(L"\\\\?\\")) {
            name.erase(0, 4);
        }
        return NameOf(name);
    }

    // settings.ini shows as a symbolic link to this file of the folder.
    std::wstring linkTo;
    // Opening settings.ini for writing fails with this error (0: it does not).
    DWORD writeOpenError = 0;

    std::vector<std::string> calls;

    std::wstring InFolder(const std::wstring& name) const { return folder_ + L"\\" + name; }

  private:
    std::wstring folder_;
};

template <typename Function>
Function* System(const char* name) {
    return reinterpret_cast<Function*>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name)));
}

BOOL WINAPI TracedFlushFileBuffers(HANDLE file) {
    static const auto system = System<BOOL WINAPI(HANDLE)>("FlushFileBuffers");
    if (CallTrace* trace = CallTrace::Current()) {
        trace->calls.push_back("flush " + trace->NameOf(file));
    }
    return system(file);
}

BOOL WINAPI TracedReplaceFileW(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags,
                               LPVOID exclude, LPVOID reserved) {
    static const auto system =
        System<BOOL WINAPI(LPCWSTR, LPCWSTR, LPCWSTR, DWORD, LPVOID, LPVOID)>("ReplaceFileW");
    if (CallTrace* trace = CallTrace::Current()) {
        trace->calls.push_back("replace " + trace->NameOf(replaced) + " " +
                               trace->NameOf(replacement));
    }
    return system(replaced, replacement, backup, flags, exclude, reserved);
}

BOOL WINAPI TracedMoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
    static const auto system = System<BOOL WINAPI(LPCWSTR, LPCWSTR, DWORD)>("MoveFileExW");
    if (CallTrace* trace = CallTrace::Current()) {
        trace->calls.push_back("move " + trace->NameOf(from) + " " + trace->NameOf(to));
    }
    return system(from, to, flags);
}

DWORD WINAPI TracedGetFileAttributesW(LPCWSTR name) {
    static const auto system = System<DWORD WINAPI(LPCWSTR)>("GetFileAttributesW");
    const DWORD attributes = system(name);
    CallTrace* trace = CallTrace::Current();
    if (trace != nullptr && !trace->linkTo.empty() && attributes != INVALID_FILE_ATTRIBUTES &&
        trace->NameOf(name) == "settings.ini") {
        return attributes | FILE_ATTRIBUTE_REPARSE_POINT;
    }
    return attributes;
}

HANDLE WINAPI TracedCreateFileW(LPCWSTR name, DWORD access, DWORD share,
                                LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                                HANDLE templateFile) {
    static const auto system =
        System<HANDLE WINAPI(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE)>(
            "CreateFileW");
    CallTrace* trace = CallTrace::Current();
    if (trace != nullptr && trace->NameOf(name) == "settings.ini") {
        // Opened without FILE_FLAG_OPEN_REPARSE_POINT, a link opens the file
        // it leads to.
        if (!trace->linkTo.empty() && (flags & FILE_FLAG_OPEN_REPARSE_POINT) == 0) {
            return system(trace->InFolder(trace->linkTo).c_str(), access, share, security,
                          disposition, flags, templateFile);
        }
        if (trace->writeOpenError != 0 && (access & GENERIC_WRITE) != 0) {
            SetLastError(trace->writeOpenError);
            return INVALID_HANDLE_VALUE;
        }
    }
    return system(name, access, share, security, disposition, flags, templateFile);
}

}  // namespace
}  // namespace zephrant::testing

// The import pointers every call of these functions goes through.
extern "C" {
decltype(&zephrant::testing::TracedGetFileAttributesW) __imp_GetFileAttributesW =
    zephrant::testing::TracedGetFileAttributesW;
decltype(&zephrant::testing::TracedCreateFileW) __imp_CreateFileW =
    zephrant::testing::TracedCreateFileW;
decltype(&zephrant::testing::TracedFlushFileBuffers) __imp_FlushFileBuffers =
    zephrant::testing::TracedFlushFileBuffers;
decltype(&zephrant::testing::TracedReplaceFileW) __imp_ReplaceFileW =
    zephrant::testing::TracedReplaceFileW;
decltype(&zephrant::testing::TracedMoveFileExW) __imp_MoveFileExW =
    zephrant::testing::TracedMoveFileExW;
}

namespace zephrant::testing {
namespace {

// The copy's bytes reach the disk before it takes the file's place; an
// existing file is replaced, so that it keeps its ACL and attributes, a new
// one moved into place.
TEST(ReplaceTrace, TheCopyIsFlushedBeforeItTakesTheFilesPlace) {
    struct Case {
        const char* name;
        bool existing;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"new file", false, {"flush temp", "move temp settings.ini"}},
        {"existing file", true, {"flush temp", "replace settings.ini temp"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = folder.File("settings.ini");
        if (c.existing) {
            WriteFile(PathOfText(path), "[A]\r\nK=1\r\n");
        }
        TMySimpleTimer ticker(1000, [](TMySimpleTimer&) {});
        std::vector<std::string> calls;
        {
            const CallTrace trace(win32::Widen(folder.Text()));
            SaveSettings(FakeSettingsView(), ticker, path);
            calls = trace.calls;
        }
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(ProfileReadString(path, "User", "edtPath", ""), "design target");
        EXPECT_EQ(folder.Entries(), std::vector<std::string>{"settings.ini"});
    }
}

// What a save does with a file that is not a plain one it may write: through
// a symbolic link it replaces the file the link leads to and keeps the link;
// a link that leads nowhere, or a file whose ACL denies writing, is refused
// with nothing written; a file another program holds open is no refusal.
TEST(ReplaceTrace, ALinkLeadsTheSaveAndAnAclThatDeniesWritingStopsIt) {
    struct Case {
        const char* name;
        const wchar_t* linkTo;
        bool realExists;
        DWORD writeOpenError;
        bool written;
        std::vector<std::string> calls;
        std::vector<std::string> entries;
    };
    const std::vector<std::string> both{"real.ini", "settings.ini"};
    const Case cases[] = {
        {"a link", L"real.ini", true, 0, true, {"flush temp", "replace real.ini temp"}, both},
        {"a link that leads nowhere", L"real.ini", false, 0, false, {}, {"settings.ini"}},
        {"an ACL that denies writing", L"", true, ERROR_ACCESS_DENIED, false, {}, both},
        {"a file another program holds open",
         L"",
         true,
         ERROR_SHARING_VIOLATION,
         true,
         {"flush temp", "replace settings.ini temp"},
         both},
    };
    const std::string old = "[A]\r\nK=1\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = folder.File("settings.ini");
        // Where a link stands in the folder, the link's own bytes.
        WriteFile(PathOfText(path), old);
        if (c.realExists) {
            WriteFile(PathOfText(folder.File("real.ini")), old);
        }
        const std::string written = c.linkTo[0] != L'\0' ? folder.File("real.ini") : path;
        TMySimpleTimer ticker(1000, [](TMySimpleTimer&) {});
        std::vector<std::string> calls;
        bool refused = false;
        {
            CallTrace trace(win32::Widen(folder.Text()));
            trace.linkTo = c.linkTo;
            trace.writeOpenError = c.writeOpenError;
            try {
                SaveSettings(FakeSettingsView(), ticker, path);
            } catch (const ProfileWriteError&) {
                refused = true;
            }
            calls = trace.calls;
        }
        EXPECT_EQ(refused, !c.written);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(ProfileReadString(written, "User", "edtPath", "none"),
                  c.written ? "design target" : "none");
        if (written != path) {
            EXPECT_EQ(ReadFile(PathOfText(path)), old) << "the link itself was written";
        }
        EXPECT_EQ(folder.Entries(), c.entries);
    }
}

}  // namespace
}  // namespace zephrant::testing
