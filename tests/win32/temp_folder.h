#pragma once

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes.

#include <string>
#include <vector>

namespace zephrant::testing {

class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder without a trailing separator, and a name inside it.
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "\\" + name; }

  private:
    std::string path_;
};

// Names of the entries in folder, sorted.
std::vector<std::string> FolderEntries(const std::string& folder);

// Whole-file helpers for fixtures; the contents are bytes.
void WriteFileBytes(const std::string& path, const std::string& bytes);
std::string ReadFileBytes(const std::string& path);

}  // namespace zephrant::testing
