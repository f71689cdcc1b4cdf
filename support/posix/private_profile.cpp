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
// "[" or ";", a section with "]") are refused. The file is replaced atomically:
// a temporary file in the same folder, flushed to disk, renamed over the old
// one with the old one's permissions (and owner, where allowed). Missing
// folders are not created.

#include "support/private_profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>

namespace zephrant {
namespace {

// A settings file is a few hundred bytes; anything this large is not one, and
// reading it whole could exhaust memory.
constexpr std::size_t kMaxProfileFileSize = 16 * 1024 * 1024;
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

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
    const std::string_view text = Trim(line.text);
    if (text.empty() || text.front() == ';') {
        return;
    }
    if (text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close != std::string_view::npos) {
            line.kind = LineKind::Section;
            line.name = Trim(text.substr(1, close - 1));
            return;
        }
    }
    const std::size_t eq = line.text.find('=');
    if (eq == std::string_view::npos) {
        return;
    }
    const std::string_view name = Trim(line.text.substr(0, eq));
    if (name.empty()) {
        return;
    }
    line.kind = LineKind::Key;
    line.name = name;
    line.value = Trim(line.text.substr(eq + 1));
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

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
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

struct FileContent {
    FileState state = FileState::Missing;
    std::string data;
};

FileContent ReadProfileFile(const std::string& path) {
    FileContent content;
    if (path.empty()) {
        return content;
    }
    // Non-blocking, so that a FIFO in place of the file cannot hang the open.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.Valid()) {
        content.state =
            (errno == ENOENT || errno == ENOTDIR) ? FileState::Missing : FileState::Unreadable;
        return content;
    }
    content.state = FileState::Unreadable;
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::size_t>(info.st_size) > kMaxProfileFileSize) {
        return content;
    }
    std::string data;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return content;
        }
        if (got == 0) {
            break;
        }
        data.append(buffer, static_cast<std::size_t>(got));
        if (data.size() > kMaxProfileFileSize) {
            return content;
        }
    }
    content.state = FileState::Read;
    content.data = std::move(data);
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

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string RandomSuffix() {
    std::random_device source;
    std::uniform_int_distribution<unsigned> digit(0, 35);
    std::string suffix;
    for (int i = 0; i < 8; ++i) {
        const unsigned d = digit(source);
        suffix += static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
    }
    return suffix;
}

// The file a write should replace: the target of a symbolic link, so that the
// link itself survives; otherwise path as given.
std::string ReplacedFile(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        const std::unique_ptr<char, decltype(&std::free)> resolved(
            ::realpath(path.c_str(), nullptr), &std::free);
        if (resolved) {
            return resolved.get();
        }
    }
    return path;
}

// Removes the temporary file unless the replacement went through.
class TemporaryFile {
  public:
    explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
    ~TemporaryFile() {
        if (!path_.empty()) {
            ::unlink(path_.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& Path() const { return path_; }
    void Keep() { path_.clear(); }

  private:
    std::string path_;
};

// Replaces target with data in one step; false on any failure, with target
// untouched and no temporary file left behind.
bool ReplaceFile(const std::string& target, std::string_view data) {
    const std::string folder = FolderOf(target);
    const std::string base = target.substr(target.rfind('/') + 1);
    if (base.empty()) {
        return false;
    }

    std::string name;
    int opened = -1;
    for (int attempt = 0; attempt < 16; ++attempt) {
        name = folder + "/." + base + "." + RandomSuffix() + ".tmp";
        // 0666 lets the umask decide a new file's permissions, as for any
        // file the user creates.
        opened = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (opened >= 0 || errno != EEXIST) {
            break;
        }
    }
    if (opened < 0) {
        return false;
    }
    TemporaryFile temporary(name);
    FileDescriptor fd(opened);

    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        if (::fchmod(fd.Get(), old.st_mode & 07777) != 0) {
            return false;
        }
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
            // Only a privileged process may give the file away; otherwise
            // the replacement belongs to the writer, like any new file.
            const int given = ::fchown(fd.Get(), old.st_uid, old.st_gid);
            static_cast<void>(given);
        }
    }

    if (!WriteAll(fd.Get(), data) || ::fsync(fd.Get()) != 0 || !fd.Close()) {
        return false;
    }
    if (::rename(temporary.Path().c_str(), target.c_str()) != 0) {
        return false;
    }
    temporary.Keep();

    // Make the rename itself durable; the new file is complete either way.
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Valid()) {
        ::fsync(dir.Get());
    }
    return true;
}

// ---- Writing ---------------------------------------------------------------

std::string WithoutLineBreaks(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return result;
}

bool KeyNameReadable(std::string_view key) {
    return !key.empty() && key.find('=') == std::string_view::npos && key.front() != '[' &&
           key.front() != ';';
}

bool SectionNameReadable(std::string_view section) {
    return !section.empty() && section.find(']') == std::string_view::npos;
}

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
            if (!Trim(lines.back().text).empty()) {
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
    const std::string sectionText = WithoutLineBreaks(section);
    const std::string keyText = WithoutLineBreaks(key);
    const std::string_view sectionName = Trim(sectionText);
    const std::string_view keyName = Trim(keyText);
    if (path.empty() || !SectionNameReadable(sectionName) || !KeyNameReadable(keyName)) {
        throw ProfileWriteError(path);
    }
    const std::string target = ReplacedFile(path);
    const FileContent content = ReadProfileFile(target);
    if (content.state == FileState::Unreadable) {
        // Replacing what cannot be read would lose it.
        throw ProfileWriteError(path);
    }
    const std::string updated =
        WithValue(content.data, sectionName, keyName, WithoutLineBreaks(value));
    if (!ReplaceFile(target, updated)) {
        throw ProfileWriteError(path);
    }
}

}  // namespace zephrant
