// INI files through the system's private-profile routines. Reads go straight
// to them; each write is made on a copy beside the file, which is flushed to
// disk and then replaces the file in one step, so a crash never leaves half a
// file behind. The replace keeps the file's ACL, attributes and streams. A
// draft is such a copy that takes several writes before it replaces the file.
// A symbolic link or junction stays: the file it leads to is written, and a
// link that leads nowhere is refused.
//
// Around the routines, the rules every edition shares: a line break in a name
// or value becomes a blank, names are trimmed, names that could not be read
// back are refused, a repeated key is listed once, and a file too large to be
// a settings file reads as missing and is not rewritten.

#include "support/private_profile.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/profile_names.h"
#include "support/win32/wide_text.h"

namespace zephrant {

namespace {

using win32::Narrow;
using win32::Widen;

// The system reads the whole file for every call; a file this large is not a
// settings file, so it is neither read nor rewritten.
constexpr ULONGLONG kMaxProfileFileSize = 16 * 1024 * 1024;

bool TooLarge(const std::wstring& file) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data)) {
        return false;
    }
    const ULONGLONG size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return size > kMaxProfileFileSize;
}

bool SameName(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// The routines look for a bare file name in the Windows folder; resolve every
// name against the current folder instead, as a file name means elsewhere.
std::wstring FullPath(const std::string& path) {
    const std::wstring name = Widen(path);
    if (name.empty()) {
        return name;
    }
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) {
            return name;
        }
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);  // the size needed, zero included
    }
}

// A handle that closes itself.
class OpenFile {
  public:
    explicit OpenFile(HANDLE handle) : handle_(handle) {}
    ~OpenFile() {
        if (Valid()) {
            CloseHandle(handle_);
        }
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return handle_; }

  private:
    HANDLE handle_;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The system names a file it found as "\\?\C:\..." or "\\?\UNC\server\...";
// the profile routines take the plain form.
std::wstring WithoutLongPrefix(std::wstring path) {
    constexpr std::wstring_view kLong = L"\\\\?\\";
    constexpr std::wstring_view kLongUnc = L"\\\\?\\UNC\\";
    if (path.starts_with(kLongUnc)) {
        return L"\\\\" + path.substr(kLongUnc.size());
    }
    if (path.starts_with(kLong) && path.size() > kLong.size() + 1 &&
        path[kLong.size() + 1] == L':') {
        return path.substr(kLong.size());
    }
    return path;
}

// The file a write should replace: the one a symbolic link or junction at
// file leads to, so that the link stays; file itself otherwise. Empty for a
// link that leads nowhere: a plain file must not take its place.
std::wstring ReplacedFile(const std::wstring& file) {
    const DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return file;
    }
    // Opened without FILE_FLAG_OPEN_REPARSE_POINT, the handle is the end of
    // the chain of links.
    const OpenFile end(CreateFileW(file.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!end.Valid()) {
        return {};
    }
    std::wstring resolved(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(end.Get(), resolved.data(),
                                                       static_cast<DWORD>(resolved.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) {
            return {};
        }
        if (length < resolved.size()) {
            resolved.resize(length);
            return WithoutLongPrefix(std::move(resolved));
        }
        resolved.resize(length);  // the size needed, zero included
    }
}

// A copy of the settings file beside it, removed unless it replaced the file.
class SideFile {
  public:
    explicit SideFile(const std::wstring& target) {
        const std::wstring base = target + L"." + std::to_wstring(GetCurrentProcessId()) + L"-";
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::wstring name = base + std::to_wstring(attempt) + L".tmp";
            const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file != INVALID_HANDLE_VALUE) {
                CloseHandle(file);
                path_ = std::move(name);
                return;
            }
            if (GetLastError() != ERROR_FILE_EXISTS) {
                return;
            }
        }
    }
    SideFile(const SideFile&) = delete;
    SideFile& operator=(const SideFile&) = delete;
    ~SideFile() {
        if (!path_.empty()) {
            SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(path_.c_str());
        }
    }

    bool Made() const { return !path_.empty(); }
    const std::wstring& Path() const { return path_; }

    // Puts this file in target's place; afterwards there is nothing to
    // remove. An existing target is replaced by the system's routine for it,
    // which gives this file target's ACL, attributes and streams; a move
    // would bring this file's own.
    bool Replace(const std::wstring& target) {
        if (!Flush()) {
            return false;
        }
        const bool replaced =
            GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES
                ? MoveFileExW(path_.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != FALSE
                : ReplaceFileW(target.c_str(), path_.c_str(), nullptr, 0, nullptr, nullptr) !=
                      FALSE;
        if (!replaced) {
            return false;
        }
        path_.clear();
        return true;
    }

  private:
    // The bytes go to the disk before the new name does; else a power cut
    // could leave the file under its name with its bytes missing.
    bool Flush() const {
        const HANDLE file = CreateFileW(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return false;
        }
        const BOOL flushed = FlushFileBuffers(file);
        CloseHandle(file);
        return flushed != FALSE;
    }

    std::wstring path_;
};

// Whether the user may write file by its ACL. Replacing it needs only the
// folder's permission, so the file's own is asked by opening it for writing,
// which changes nothing. A file another program holds open is no refusal.
bool AclAllowsWriting(const std::wstring& file) {
    const OpenFile opened(CreateFileW(file.c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return opened.Valid() || GetLastError() != ERROR_ACCESS_DENIED;
}

// A file that a write may replace: not read-only by its attribute or its ACL,
// not a folder, not too large to be a settings file. A missing one may be
// made.
bool MayReplace(const std::wstring& file) {
    const DWORD attributes = GetFileAttributesW(file.c_str());
    return attributes == INVALID_FILE_ATTRIBUTES ||
           ((attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) == 0 &&
            !TooLarge(file) && AclAllowsWriting(file));
}

// The file a write of path replaces, or ProfileWriteError for path when it
// may not be replaced.
std::wstring FileToReplace(const std::string& path) {
    const std::wstring file = ReplacedFile(FullPath(path));
    if (file.empty() || !MayReplace(file)) {
        throw ProfileWriteError(path);
    }
    return file;
}

// A copy of file beside it, or of nothing when it is missing.
bool CopyInto(const SideFile& copy, const std::wstring& file) {
    return copy.Made() && (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES ||
                           CopyFileW(file.c_str(), copy.Path().c_str(), FALSE));
}

// The names of a write, or ProfileWriteError for path.
ProfileWriteNames NamesOfWrite(const std::string& path, std::string_view section,
                               std::string_view key) {
    std::optional<ProfileWriteNames> names = WritableProfileNames(section, key);
    if (!names) {
        throw ProfileWriteError(path);
    }
    return std::move(*names);
}

// Writes key=value into the copy in place. False when the system fails, which
// may have left the copy cut short: the routines rewrite the whole file.
bool WriteInto(const SideFile& copy, const ProfileWriteNames& names, std::string_view value) {
    return WritePrivateProfileStringW(Widen(names.section).c_str(), Widen(names.key).c_str(),
                                      Widen(WithoutLineBreaks(value)).c_str(),
                                      copy.Path().c_str()) != FALSE;
}

// Lets go of the system's cached copy of the file before it moves.
void ReleaseCache(const SideFile& copy) {
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, copy.Path().c_str());
}

// A value cut at the cap may end in half a surrogate pair; drop that half.
std::string NarrowCut(const wchar_t* text, std::size_t length) {
    if (length > 0 && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF) {
        --length;
    }
    return Narrow(std::wstring_view(text, length));
}

}  // namespace

std::string ProfileReadString(const std::string& path, std::string_view section,
                              std::string_view key, std::string_view fallback) {
    const std::wstring file = FullPath(path);
    if (TooLarge(file)) {
        return std::string(fallback);
    }
    // The system trims blanks off the end of a default; a value never holds a
    // line break, so this default tells a missing key and the caller's
    // fallback is returned as it was given.
    constexpr std::wstring_view kMissing = L"\n#";
    std::vector<wchar_t> buffer(kProfileValueMax + 1);
    const DWORD length =
        GetPrivateProfileStringW(Widen(section).c_str(), Widen(key).c_str(), kMissing.data(),
                                 buffer.data(), static_cast<DWORD>(buffer.size()), file.c_str());
    if (std::wstring_view(buffer.data(), length) == kMissing) {
        return std::string(fallback);
    }
    return NarrowCut(buffer.data(), length);
}

std::vector<std::string> ProfileReadKeys(const std::string& path, std::string_view section) {
    const std::wstring file = FullPath(path);
    if (TooLarge(file)) {
        return {};
    }
    const std::wstring name = Widen(section);
    // With no key name the routine lists the keys, each ended by a zero; a
    // result of size - 2 means the list did not fit.
    std::vector<wchar_t> buffer(4096);
    DWORD length = 0;
    for (;;) {
        length = GetPrivateProfileStringW(name.c_str(), nullptr, L"", buffer.data(),
                                          static_cast<DWORD>(buffer.size()), file.c_str());
        if (length + 2 < buffer.size()) {
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    // A repeated key hides behind its first spelling, so it is listed once.
    std::vector<std::wstring_view> listed;
    std::vector<std::string> keys;
    for (std::size_t start = 0; start < length;) {
        const std::wstring_view key(buffer.data() + start);
        start += key.size() + 1;
        bool seen = key.empty();  // never a key that can be read
        for (const std::wstring_view earlier : listed) {
            seen = seen || SameName(earlier, key);
        }
        if (!seen) {
            listed.push_back(key);
            keys.push_back(Narrow(key));
        }
    }
    return keys;
}

void ProfileWriteString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value) {
    const ProfileWriteNames names = NamesOfWrite(path, section, key);
    const std::wstring file = FileToReplace(path);
    SideFile copy(file);
    if (!CopyInto(copy, file) || !WriteInto(copy, names, value)) {
        throw ProfileWriteError(path);
    }
    ReleaseCache(copy);
    if (!copy.Replace(file)) {
        throw ProfileWriteError(path);
    }
}

// The draft is a copy that the system's routines write in place: nobody else
// knows its name, so no write needs to replace it.
struct ProfileDraft::State {
    State(const std::string& name, const std::wstring& file)
        : path(name), target(file), draft(file) {}

    std::string path;  // as the caller named the file
    std::wstring target;
    SideFile draft;
    std::string draftPath;
    bool spoiled = false;  // a write failed and may have cut the copy short
    bool committed = false;
};

ProfileDraft::ProfileDraft(const std::string& path) {
    const std::wstring file = FileToReplace(path);
    auto state = std::make_unique<State>(path, file);
    if (!CopyInto(state->draft, file)) {
        throw ProfileWriteError(path);
    }
    state->draftPath = Narrow(state->draft.Path());
    state_ = std::move(state);
}

ProfileDraft::~ProfileDraft() = default;

const std::string& ProfileDraft::Path() const {
    return state_->draftPath;
}

void ProfileDraft::WriteString(std::string_view section, std::string_view key,
                               std::string_view value) {
    const ProfileWriteNames names = NamesOfWrite(state_->path, section, key);
    if (!WriteInto(state_->draft, names, value)) {
        state_->spoiled = true;
        throw ProfileWriteError(state_->path);
    }
}

bool ProfileDraft::Commit() {
    if (std::exchange(state_->committed, true) || state_->spoiled) {
        return false;
    }
    ReleaseCache(state_->draft);
    return state_->draft.Replace(state_->target);
}

// Not done on Windows: the system's routines open the copy by name for every
// write, so a live writer holds no handle on it between writes, and nothing
// tells its file from a dead one's.
void RemoveProfileLeftovers(const std::string&) {}

}  // namespace zephrant
