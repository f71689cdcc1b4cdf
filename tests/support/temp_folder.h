#pragma once

// A scratch folder for tests that touch the file system, removed afterwards,
// and whole-file helpers for the files in it. Portable: the Windows tests use
// it under Wine as the POSIX tests do.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zephrant::testing {

// Paths as UTF-8 text, the form the program's routines take, and back.
std::filesystem::path PathOfText(const std::string& text);
std::string TextOfPath(const std::filesystem::path& path);

class TempFolder {
  public:
    // A fresh folder under the system's temporary folder, only the user's. Its
    // name contains blanks on purpose: paths with blanks must survive.
    TempFolder();
    // Removes the folder with everything in it, read-only entries included.
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    // The folder, and the path of name inside it, as UTF-8 text.
    std::string Text() const { return TextOfPath(path_); }
    std::string File(const std::string& name) const;

    // Names of the entries in the folder, sorted.
    std::vector<std::string> Entries() const;

  private:
    std::filesystem::path path_;
};

// Writes content as it stands; throws when the file cannot be written.
void WriteFile(const std::filesystem::path& file, const std::string& content,
               std::filesystem::perms permissions = std::filesystem::perms::owner_read |
                                                    std::filesystem::perms::owner_write);

// An executable shell script with the given body.
void WriteScript(const std::filesystem::path& file, const std::string& body);

// The file's bytes; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& file);
// The file's bytes; nothing when it is missing or cannot be read.
std::optional<std::string> ReadIfPresent(const std::filesystem::path& file);

// Waits until file exists and is not empty; false when the deadline passes.
bool WaitForFile(const std::filesystem::path& file,
                 std::chrono::milliseconds deadline = std::chrono::seconds(20));

// Quotes text for a POSIX shell script.
std::string ShellQuote(const std::string& text);

// Keeps the current folder of the process for the test's lifetime.
class CurrentFolderGuard {
  public:
    CurrentFolderGuard() : saved_(std::filesystem::current_path()) {}
    ~CurrentFolderGuard() { std::filesystem::current_path(saved_); }
    CurrentFolderGuard(const CurrentFolderGuard&) = delete;
    CurrentFolderGuard& operator=(const CurrentFolderGuard&) = delete;

  private:
    std::filesystem::path saved_;
};

}  // namespace zephrant::testing
