/*
 * Gives tests a scratch folder of their own and helpers that write, read and await files in it.
 * The constructor makes the folder under a random name, and the destructor opens up the
 * permissions inside before it removes everything. Names pass between UTF-8 text and paths through
 * PathOfText and TextOfPath.
 */
#include "tests/support/temp_folder.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace zephrant::testing {

namespace fs = std::filesystem;

// Going through u8string marks the bytes as UTF-8; a path built from a plain string would use the
// platform's own narrow encoding, which can differ on Windows.
fs::path PathOfText(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

std::string TextOfPath(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

TempFolder::TempFolder() {
    const fs::path base = fs::temp_directory_path();
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = base / ("zephrant test " + std::to_string(random()));
        // Fails on a name that is taken, whatever stands there.
        if (fs::create_directory(candidate)) {
            path_ = candidate;
            fs::permissions(path_, fs::perms::owner_all, fs::perm_options::replace);
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempFolder::~TempFolder() {
    // Errors are collected here and dropped, as an exception must not leave a destructor.
    std::error_code ignored;
    // Entries a test made read-only or unlistable would stop the removal.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto entry = fs::recursive_directory_iterator(path_, ignored);
         entry != fs::recursive_directory_iterator(); entry.increment(ignored)) {
        // Changing permissions follows symbolic links, so links are skipped to leave their
        // targets, perhaps outside the folder, unchanged.
        if (!entry->is_symlink(ignored)) {
            fs::permissions(entry->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
    fs::remove_all(path_, ignored);
}

std::string TempFolder::File(const std::string& name) const {
    return TextOfPath(path_ / PathOfText(name));
}

std::vector<std::string> TempFolder::Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_)) {
        names.push_back(TextOfPath(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

void WriteFile(const fs::path& file, const std::string& content, fs::perms permissions) {
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << content;
        // Flushing here brings a write error to light; the stream's destructor would swallow it.
        if (!out.flush()) {
            throw std::runtime_error("cannot write " + TextOfPath(file));
        }
    }
    fs::permissions(file, permissions);
}

void WriteScript(const fs::path& file, const std::string& body) {
    WriteFile(file, "#!/bin/sh\n" + body + "\n", fs::perms::owner_all);
}

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::optional<std::string> ReadIfPresent(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened gives nothing, while an empty one gives an empty text.
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool WaitForFile(const fs::path& file, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    std::error_code error;
    // On failure file_size returns the largest value, which is above zero, so error must be
    // checked too, for example when the file vanishes after exists.
    while (!(fs::exists(file, error) && fs::file_size(file, error) > 0 && !error)) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        // A single quote cannot stand inside single quotes, so it closes them, adds an escaped
        // quote and opens them again: it's becomes 'it'\''s'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

}  // namespace zephrant::testing
