// Private-profile INI routines for POSIX systems.
//
// Reading rules: "[Section]" lines open a section (leading blanks allowed, the
// name ends at the first "]", anything after it is ignored); "Key=Value" lines
// inside a section are keys (the name ends at the first "="). Names and values
// lose their surrounding blanks and tabs, a value loses one pair of matching
// surrounding quotes and is cut at kProfileValueMax characters. Lines starting
// with ";" are comments; lines without "=" and keys with an empty name are
// neither keys nor sections; lines before the first section belong to none.
// Names match ignoring ASCII case; the first matching section and the first
// matching key in it win. LF and CR LF line ends are read alike, and a UTF-8
// byte-order mark at the start is skipped. A file that is missing, not a
// regular file, unreadable or larger than kMaxProfileFileSize reads as empty.
//
// Writing rules: a line break in a name or value becomes a blank; names are
// trimmed. A rewritten key keeps its line, indentation and spelling; a new key
// goes after the last key line of its section (right after the header when it
// has none); a new section goes to the end of the file, after a blank line
// unless the file is empty or already ends in a blank line. New lines take the
// file's first line ending (LF for a new file). Every other byte is kept.
// Names that could not be read back (empty, a key with "=" or starting with
// "[" or ";", a section with "]") are refused. The file is replaced
// atomically: a temporary file in the same folder, only the writer's while it
// is written, is given the old file's owner, group, extended attributes (its
// ACL among them) and mode, flushed to disk and renamed over the old one; a
// new file gets what the folder gives a new file (its default ACL, else 0666
// less the umask). When the writer cannot give a new file all of that (it is
// not the file's owner), or the file has more than one name, the file is
// written over in place under a lock instead, so that a save never changes
// who may use it; that is judged from the old file before any temporary file
// is made, so it needs no right to the folder. In place, the room for the new
// text is claimed first, and on any failure the old text goes back. A file
// that the writer may not write itself is not replaced. A symbolic link
// stays: the file it points to is written, and made if it is missing. Missing
// folders are not created. The writer holds a lock on its temporary file
// until the rename, which tells a live write from the leftover of a killed
// one.
// A draft makes its writes in memory by the same rules and replaces the file
// once, when it is committed.

#include "support/private_profile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <memory>
#include <optional>
#include <random>
#include <utility>

#include "support/posix/file_attributes.h"
#include "support/profile_names.h"

namespace zephrant {
namespace {

// A settings file is a few hundred bytes; anything this large is not one, and
// reading it whole could exhaust memory.
constexpr std::size_t kMaxProfileFileSize = 16 * 1024 * 1024;
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

// ---- Parsing ---------------------------------------------------------------

enum class LineKind { Other, Section, Key };

struct Line {
    std::size_t start = 0;    // offset of the line's text in the file
    std::string_view text;    // without its line end
    std::string_view ending;  // "\n", "\r\n" or empty for a last line without one
    LineKind kind = LineKind::Other;
    std::string_view name;    // section or key name, trimmed
    std::string_view value;   // a key's raw value, trimmed
    std::size_t nameEnd = 0;  // offset within text just past the key's name
};

void Classify(Line& line) {
    const std::string_view text = TrimBlanks(line.text);
    if (text.empty() || text.front() == ';') {
        return;
    }
    if (text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close != std::string_view::npos) {
            line.kind = LineKind::Section;
            line.name = TrimBlanks(text.substr(1, close - 1));
            return;
        }
    }
    const std::size_t eq = line.text.find('=');
    if (eq == std::string_view::npos) {
        return;
    }
    const std::string_view name = TrimBlanks(line.text.substr(0, eq));
    if (name.empty()) {
        return;
    }
    line.kind = LineKind::Key;
    line.name = name;
    line.value = TrimBlanks(line.text.substr(eq + 1));
    line.nameEnd = static_cast<std::size_t>(name.data() + name.size() - line.text.data());
}

// Splits data (after a byte-order mark) into classified lines; views point
// into data.
std::vector<Line> SplitLines(std::string_view data) {
    std::vector<Line> lines;
    std::size_t pos = data.starts_with(kUtf8Bom) ? kUtf8Bom.size() : 0;
    while (pos < data.size()) {
        Line line;
        line.start = pos;
        const std::size_t lf = data.find('\n', pos);
        std::size_t end = (lf == std::string_view::npos) ? data.size() : lf;
        const std::size_t next = (lf == std::string_view::npos) ? data.size() : lf + 1;
        if (lf != std::string_view::npos && end > pos && data[end - 1] == '\r') {
            --end;
        }
        line.text = data.substr(pos, end - pos);
        line.ending = data.substr(end, next - end);
        Classify(line);
        lines.push_back(line);
        pos = next;
    }
    return lines;
}

// The first section of that name: its header's index and the index just past
// its last line.
struct SectionSpan {
    std::size_t header;
    std::size_t end;
};

std::optional<SectionSpan> FindSection(const std::vector<Line>& lines, std::string_view section) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == LineKind::Section && SameName(lines[i].name, section)) {
            std::size_t end = i + 1;
            while (end < lines.size() && lines[end].kind != LineKind::Section) {
                ++end;
            }
            return SectionSpan{i, end};
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> FindKey(const std::vector<Line>& lines, const SectionSpan& span,
                                   std::string_view key) {
    for (std::size_t i = span.header + 1; i < span.end; ++i) {
        if (lines[i].kind == LineKind::Key && SameName(lines[i].name, key)) {
            return i;
        }
    }
    return std::nullopt;
}

std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && value.front() == value.back() &&
        (value.front() == '"' || value.front() == '\'')) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// ---- File access -----------------------------------------------------------

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() { Close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        Reset(std::exchange(other.fd_, -1));
        return *this;
    }

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    void Reset(int fd) {
        Close();
        fd_ = fd;
    }
    // Closes now and says whether the close succeeded (it can report a
    // delayed write error).
    bool Close() {
        if (fd_ < 0) {
            return true;
        }
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

enum class FileState { Read, Missing, Unreadable };

// The whole of the regular file open at fd, from its first byte; nothing
// when it cannot be read or is too large to be a settings file.
std::optional<std::string> ReadWhole(int fd) {
    std::string data;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(data.size()));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (got == 0) {
            return data;
        }
        data.append(buffer, static_cast<std::size_t>(got));
        if (data.size() > kMaxProfileFileSize) {
            return std::nullopt;
        }
    }
}

struct FileContent {
    FileState state = FileState::Missing;
    std::string data;
    FileDescriptor fd;  // the file read, while state is Read
    struct stat info {};
};

// flags are added to those of the open.
FileContent ReadProfileFile(const std::string& path, int flags = 0) {
    FileContent content;
    if (path.empty()) {
        return content;
    }
    // Non-blocking, so that a FIFO in place of the file cannot hang the open.
    content.fd.Reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | flags));
    if (!content.fd.Valid()) {
        content.state =
            (errno == ENOENT || errno == ENOTDIR) ? FileState::Missing : FileState::Unreadable;
        return content;
    }
    content.state = FileState::Unreadable;
    if (::fstat(content.fd.Get(), &content.info) != 0 || !S_ISREG(content.info.st_mode) ||
        static_cast<std::size_t>(content.info.st_size) > kMaxProfileFileSize) {
        return content;
    }
    std::optional<std::string> data = ReadWhole(content.fd.Get());
    if (!data) {
        return content;
    }
    content.state = FileState::Read;
    content.data = std::move(*data);
    return content;
}

std::string ReadableData(const std::string& path) {
    FileContent content = ReadProfileFile(path);
    return content.state == FileState::Read ? std::move(content.data) : std::string();
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t put = ::write(fd, data.data(), data.size());
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

bool WriteAllAt(int fd, std::string_view data, off_t at) {
    while (!data.empty()) {
        const ssize_t put = ::pwrite(fd, data.data(), data.size(), at);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(put));
        at += put;
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Temporary files of a write are named "." + the file's name + "." + a random
// suffix + ".tmp", beside the file. The pattern is what lets a later save find
// and remove the ones a cut-short write left behind.
constexpr std::size_t kSuffixLength = 8;
constexpr std::string_view kTemporaryEnd = ".tmp";

// A leftover is removed only when it is at least this old, on top of being
// unlocked: a second guard for file systems whose locks do not reach every
// writer.
constexpr std::time_t kLeftoverAgeSeconds = 10 * 60;

bool IsSuffixCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
}

std::string RandomSuffix() {
    std::random_device source;
    std::uniform_int_distribution<unsigned> digit(0, 35);
    std::string suffix;
    for (std::size_t i = 0; i < kSuffixLength; ++i) {
        const unsigned d = digit(source);
        suffix += static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
    }
    return suffix;
}

// The name of the file whose temporary file name is, or empty when name is
// not one.
std::string_view TemporaryOwner(std::string_view name) {
    if (name.size() < 2 + 1 + kSuffixLength + kTemporaryEnd.size() || name.front() != '.' ||
        !name.ends_with(kTemporaryEnd)) {
        return {};
    }
    const std::string_view stem = name.substr(0, name.size() - kTemporaryEnd.size());
    const std::size_t dot = stem.size() - kSuffixLength - 1;
    if (stem[dot] != '.' ||
        !std::ranges::all_of(stem.substr(dot + 1), [](char c) { return IsSuffixCharacter(c); })) {
        return {};
    }
    return stem.substr(1, dot - 1);
}

std::string BaseName(const std::string& path) {
    return path.substr(path.rfind('/') + 1);  // npos + 1 is 0: no folder part
}

// Links a write follows before it gives up on a loop.
constexpr int kMaxLinkHops = 40;

// The file a write should replace: the one a symbolic link at path points to,
// through a chain of links, so that the links survive, and a dangling link
// gets its file made where it points; otherwise path as given. Empty for a
// loop of links or one that cannot be read.
std::string ReplacedFile(const std::string& path) {
    std::string file = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat info {};
        if (::lstat(file.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return file;
        }
        std::vector<char> buffer(PATH_MAX);
        const ssize_t length = ::readlink(file.c_str(), buffer.data(), buffer.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) {
            return {};
        }
        const std::string points(buffer.data(), static_cast<std::size_t>(length));
        // A relative link is read from the folder that holds it.
        file = points.front() == '/' ? points : FolderOf(file) + "/" + points;
    }
    return {};
}

// Whether a write may put a new file in place of target. Replacing needs only
// the folder's permission, so the file's own is asked here: the effective
// user must be allowed to write it. A file that nobody may write was made
// read-only on purpose and is refused to root as well. Anything that is not
// a plain file is left to the steps that follow.
bool MayReplace(const std::string& target) {
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return true;
    }
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        return false;
    }
    return ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Makes a rename in folder durable; the renamed file is complete either way.
void SyncFolder(const std::string& folder) {
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Valid()) {
        ::fsync(dir.Get());
    }
}

// A new, empty file beside target that is to take target's place, readable
// by the writer alone until it holds everything and is given target's
// owner, attributes and mode. It stays open and locked until it has its final
// name, so that no clean-up takes it for a leftover; unless Keep() is called,
// it is removed.
class TemporaryFile {
  public:
    explicit TemporaryFile(const std::string& target) {
        const std::string base = BaseName(target);
        if (base.empty()) {
            return;
        }
        const std::string folder = FolderOf(target);
        std::string name;
        int opened = -1;
        for (int attempt = 0; attempt < 16; ++attempt) {
            name = folder + "/." + base + "." + RandomSuffix() + std::string(kTemporaryEnd);
            opened = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
            if (opened >= 0 || errno != EEXIST) {
                break;
            }
        }
        if (opened < 0) {
            return;
        }
        fd_.Reset(opened);
        path_ = std::move(name);
        // Without locks on this file system the age of a leftover still
        // guards the write; the write itself goes on.
        ::flock(fd_.Get(), LOCK_EX | LOCK_NB);
    }
    ~TemporaryFile() {
        if (!path_.empty() && !kept_) {
            ::unlink(path_.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool Created() const { return !path_.empty() && fd_.Valid(); }
    const std::string& Path() const { return path_; }
    int Fd() const { return fd_.Get(); }
    // The file has been renamed to its final name: nothing to remove.
    void Keep() { kept_ = true; }

  private:
    std::string path_;
    FileDescriptor fd_;
    bool kept_ = false;
};

// How a write puts its text in the file's place, judged from the file as it
// is before anything is written.
enum class WriteWay {
    Create,   // no file yet: a new one takes the name
    Replace,  // a new file, given all the old one carries, takes its place
    // The old file is written over: the writer cannot give a new file its
    // owner and group, or the file has a second name, which a new file would
    // part from it.
    InPlace,
};

// A file that a write may replace: the file to put in its place, what it
// holds now (empty when missing), and how the write is to be made.
struct ReplaceableFile {
    std::string target;
    std::string data;
    WriteWay way = WriteWay::Create;
    FileDescriptor old;  // the file judged, open for reading; none when missing
    struct stat info {};
};

// Raises ProfileWriteError for path when the file may not be replaced, or
// could not be read, so that replacing it would lose what it holds.
ReplaceableFile ReadForReplace(const std::string& path) {
    if (path.empty()) {
        throw ProfileWriteError(path);
    }
    ReplaceableFile file;
    file.target = ReplacedFile(path);
    if (file.target.empty() || !MayReplace(file.target)) {
        throw ProfileWriteError(path);
    }
    FileContent content = ReadProfileFile(file.target, O_NOFOLLOW);
    if (content.state == FileState::Unreadable) {
        throw ProfileWriteError(path);
    }
    if (content.state == FileState::Read) {
        file.way = (content.info.st_nlink > 1 || !MayHandOver(content.info)) ? WriteWay::InPlace
                                                                             : WriteWay::Replace;
        file.old = std::move(content.fd);
        file.info = content.info;
    }
    file.data = std::move(content.data);
    return file;
}

// How long an in-place write waits for another one to finish.
constexpr int kLockTries = 100;
constexpr useconds_t kLockPauseMicroseconds = 20'000;

// Claims the room that the file open at fd needs to grow from size to
// wanted, so that no write of the new text runs out of it half-way.
bool Reserve(int fd, std::size_t size, std::size_t wanted) {
    if (wanted <= size) {
        return true;
    }
    int result = 0;
    do {
        result = ::posix_fallocate(fd, static_cast<off_t>(size), static_cast<off_t>(wanted - size));
    } while (result == EINTR);
    if (result == 0) {
        return true;
    }
    if (result != EOPNOTSUPP && result != ENOSYS && result != EINVAL) {
        return false;  // no room, or over a size limit
    }
    // A file system that cannot reserve: writing past the old text claims
    // the room and leaves the text as it is.
    return WriteAllAt(fd, std::string(wanted - size, '\0'), static_cast<off_t>(size));
}

// Writes data over the file, whole: reserve the room, write, cut to length,
// flush. Should any step fail, the text the file held goes back, so that it
// holds its old text or the new one, never part of either. Another writer in
// place holds the same lock, so two never mix their bytes.
bool WriteInPlace(const ReplaceableFile& file, std::string_view data) {
    // old was opened for reading; the bytes go through a second open of the
    // same file.
    FileDescriptor out(
        ::open(file.target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat opened {};
    if (!out.Valid() || ::fstat(out.Get(), &opened) != 0 || !SameFile(opened, file.info)) {
        return false;
    }
    for (int attempt = 1; ::flock(out.Get(), LOCK_EX | LOCK_NB) != 0; ++attempt) {
        if (errno != EWOULDBLOCK) {
            break;  // no locks on this file system: a lone writer goes on
        }
        if (attempt == kLockTries) {
            return false;
        }
        ::usleep(kLockPauseMicroseconds);
    }
    // Read again under the lock: another writer in place may have changed it
    // since it was judged.
    const std::optional<std::string> previous = ReadWhole(file.old.Get());
    if (!previous) {
        return false;
    }
    if (Reserve(out.Get(), previous->size(), data.size()) && WriteAll(out.Get(), data) &&
        ::ftruncate(out.Get(), static_cast<off_t>(data.size())) == 0 && ::fsync(out.Get()) == 0 &&
        out.Close()) {
        return true;
    }
    if (out.Valid()) {
        WriteAllAt(out.Get(), *previous, 0);
        ::ftruncate(out.Get(), static_cast<off_t>(previous->size()));
        ::fsync(out.Get());
    }
    return false;
}

// Puts data in file's place through temporary, made beside it, in one step;
// false on any failure, with the file untouched and the temporary file left
// to its destructor. What the new file cannot be given (an attribute the
// system refuses the writer) sends the write in place before any byte goes
// into it: a save never changes who may use the file.
bool ReplaceWith(TemporaryFile& temporary, const ReplaceableFile& file, std::string_view data) {
    if (!temporary.Created()) {
        return false;
    }
    if (file.way == WriteWay::Replace) {
        switch (CarryOwnerAndAttributes(file.old.Get(), file.info, temporary.Fd())) {
            case CarryResult::Carried:
                break;
            case CarryResult::NotOwner:
            case CarryResult::AttributeRefused:
                return WriteInPlace(file, data);
            case CarryResult::Failed:
                return false;
        }
    }
    if (!WriteAll(temporary.Fd(), data)) {
        return false;
    }
    const std::string folder = FolderOf(file.target);
    if (file.way == WriteWay::Replace
            ? CarryAccess(file.old.Get(), file.info, temporary.Fd()) != CarryResult::Carried
            : !GiveNewFileAccess(folder.c_str(), temporary.Fd())) {
        return false;
    }
    // fsync reports the write errors a close could report; the file stays
    // open, and so locked, until the rename.
    if (::fsync(temporary.Fd()) != 0 ||
        ::rename(temporary.Path().c_str(), file.target.c_str()) != 0) {
        return false;
    }
    temporary.Keep();
    SyncFolder(folder);
    return true;
}

// Puts data in file's place the way judged for it.
bool WriteWhole(const ReplaceableFile& file, std::string_view data) {
    if (file.way == WriteWay::InPlace) {
        return WriteInPlace(file, data);
    }
    TemporaryFile temporary(file.target);
    return ReplaceWith(temporary, file, data);
}

// ---- Leftovers -------------------------------------------------------------

struct FolderCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// Removes folder's entry name when it is a plain file (no symbolic link, no
// second link), old, and not locked by anyone.
void RemoveIfDead(int folder, const char* name, std::time_t now) {
    struct stat seen {};
    // Checked before the open, so that nothing but a plain file is opened.
    if (::fstatat(folder, name, &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(seen.st_mode)) {
        return;
    }
    FileDescriptor fd(
        ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened {};
    if (!fd.Valid() || ::fstat(fd.Get(), &opened) != 0 || !SameFile(seen, opened) ||
        !S_ISREG(opened.st_mode) || opened.st_nlink != 1 ||
        now - opened.st_mtime < kLeftoverAgeSeconds) {
        return;
    }
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        return;  // a live writer holds it, or locks cannot tell
    }
    // The name must still be the file that was judged.
    struct stat current {};
    if (::fstatat(folder, name, &current, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(current, opened)) {
        ::unlinkat(folder, name, 0);
    }
}

// ---- Writing ---------------------------------------------------------------

std::string_view LineEndingOf(const std::vector<Line>& lines) {
    for (const Line& line : lines) {
        if (!line.ending.empty()) {
            return line.ending;
        }
    }
    return "\n";
}

// What ends the file's unterminated last line before a line is added after it.
// A CR that line ends in belongs to its text; it would join a following LF as
// a line end, so it gets a CR LF of its own.
std::string_view LastLineEnd(const Line& line, std::string_view eol) {
    return line.text.ends_with('\r') ? "\r\n" : eol;
}

// The file text with key set to value in section.
std::string WithValue(const std::string& data, std::string_view section, std::string_view key,
                      std::string_view value) {
    const std::vector<Line> lines = SplitLines(data);
    const std::string_view eol = LineEndingOf(lines);
    const std::string entry = std::string(key) + "=" + std::string(value);

    const std::optional<SectionSpan> span = FindSection(lines, section);
    if (!span) {
        std::string result = data;
        if (!lines.empty()) {
            if (lines.back().ending.empty()) {
                result += LastLineEnd(lines.back(), eol);
            }
            if (!TrimBlanks(lines.back().text).empty()) {
                result += eol;
            }
        }
        result += "[" + std::string(section) + "]" + std::string(eol) + entry + std::string(eol);
        return result;
    }

    if (const std::optional<std::size_t> found = FindKey(lines, *span, key)) {
        const Line& line = lines[*found];
        const std::size_t from = line.start + line.nameEnd;
        const std::size_t to = line.start + line.text.size();
        return data.substr(0, from) + "=" + std::string(value) + data.substr(to);
    }

    std::size_t after = span->header;
    for (std::size_t i = span->header + 1; i < span->end; ++i) {
        if (lines[i].kind == LineKind::Key) {
            after = i;
        }
    }
    const Line& line = lines[after];
    const std::size_t insertAt = line.start + line.text.size() + line.ending.size();
    std::string inserted;
    if (line.ending.empty()) {
        inserted += LastLineEnd(line, eol);
    }
    inserted += entry + std::string(eol);
    return data.substr(0, insertAt) + inserted + data.substr(insertAt);
}

// data with key set to value in section by the writing rules; raises
// ProfileWriteError for path when the names could not be read back.
std::string WithWrite(const std::string& path, const std::string& data, std::string_view section,
                      std::string_view key, std::string_view value) {
    const std::optional<ProfileWriteNames> names = WritableProfileNames(section, key);
    if (!names) {
        throw ProfileWriteError(path);
    }
    return WithValue(data, names->section, names->key, WithoutLineBreaks(value));
}

}  // namespace

std::string ProfileReadString(const std::string& path, std::string_view section,
                              std::string_view key, std::string_view fallback) {
    const std::string data = ReadableData(path);
    const std::vector<Line> lines = SplitLines(data);
    const std::optional<SectionSpan> span = FindSection(lines, section);
    if (!span) {
        return std::string(fallback);
    }
    const std::optional<std::size_t> found = FindKey(lines, *span, key);
    if (!found) {
        return std::string(fallback);
    }
    const std::string_view value = Unquote(lines[*found].value);
    return std::string(value.substr(0, kProfileValueMax));
}

std::vector<std::string> ProfileReadKeys(const std::string& path, std::string_view section) {
    const std::string data = ReadableData(path);
    const std::vector<Line> lines = SplitLines(data);
    std::vector<std::string> keys;
    const std::optional<SectionSpan> span = FindSection(lines, section);
    if (!span) {
        return keys;
    }
    for (std::size_t i = span->header + 1; i < span->end; ++i) {
        if (lines[i].kind != LineKind::Key) {
            continue;
        }
        // A repeated key is hidden behind its first line, so it is listed once.
        bool seen = false;
        for (const std::string& listed : keys) {
            seen = seen || SameName(listed, lines[i].name);
        }
        if (!seen) {
            keys.emplace_back(lines[i].name);
        }
    }
    return keys;
}

void ProfileWriteString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value) {
    const ReplaceableFile file = ReadForReplace(path);
    const std::string updated = WithWrite(path, file.data, section, key, value);
    if (!WriteWhole(file, updated)) {
        throw ProfileWriteError(path);
    }
}

// The draft's text lives in memory. A file that is to be replaced gets its
// draft file at once (made and locked), so that a folder that takes no new
// file refuses the draft before any write; one written in place needs none.
struct ProfileDraft::State {
    State(const std::string& name, ReplaceableFile read) : path(name), file(std::move(read)) {
        if (file.way != WriteWay::InPlace) {
            draft.emplace(file.target);
        }
    }

    std::string path;  // as the caller named the file
    ReplaceableFile file;
    std::optional<TemporaryFile> draft;
    bool committed = false;
};

ProfileDraft::ProfileDraft(const std::string& path)
    : state_(std::make_unique<State>(path, ReadForReplace(path))) {
    if (state_->draft && !state_->draft->Created()) {
        throw ProfileWriteError(path);
    }
}

ProfileDraft::~ProfileDraft() = default;

const std::string& ProfileDraft::Path() const {
    static const std::string kNone;
    return state_->draft ? state_->draft->Path() : kNone;
}

void ProfileDraft::WriteString(std::string_view section, std::string_view key,
                               std::string_view value) {
    state_->file.data = WithWrite(state_->path, state_->file.data, section, key, value);
}

bool ProfileDraft::Commit() {
    // A second try would write the text again after what the first one wrote.
    if (std::exchange(state_->committed, true)) {
        return false;
    }
    if (!state_->draft) {
        return WriteInPlace(state_->file, state_->file.data);
    }
    return ReplaceWith(*state_->draft, state_->file, state_->file.data);
}

void RemoveProfileLeftovers(const std::string& path) {
    if (path.empty()) {
        return;
    }
    // Temporary files are made beside the file a symbolic link points to.
    const std::string target = ReplacedFile(path);
    if (target.empty()) {
        return;
    }
    const std::string base = BaseName(target);
    const std::unique_ptr<DIR, FolderCloser> folder(::opendir(FolderOf(target).c_str()));
    if (base.empty() || !folder) {
        return;
    }
    // Names first: removing entries while reading the folder may skip some.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(folder.get())) {
        if (TemporaryOwner(entry->d_name) == base) {
            names.emplace_back(entry->d_name);
        }
    }
    const std::time_t now = std::time(nullptr);
    for (const std::string& name : names) {
        RemoveIfDead(::dirfd(folder.get()), name.c_str(), now);
    }
}

}  // namespace zephrant
