#pragma once

// A scratch folder for tests that touch the file system, removed afterwards.

#include <chrono>
#include <filesystem>
#include <string>

namespace zephrant::testing {

class TempFolder {
  public:
    // The name contains blanks on purpose: paths with blanks must survive.
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

void WriteFile(const std::filesystem::path& file, const std::string& content,
               std::filesystem::perms permissions = std::filesystem::perms::owner_read |
                                                    std::filesystem::perms::owner_write);

// An executable shell script with the given body.
void WriteScript(const std::filesystem::path& file, const std::string& body);

std::string ReadFile(const std::filesystem::path& file);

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
