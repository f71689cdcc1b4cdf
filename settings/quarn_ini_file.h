#pragma once

// The settings file object: typed reads and writes over the private-profile
// routines, each going straight to the file.

#include <cstdint>
#include <string>
#include <string_view>

namespace zephrant {

// How the file holds integers (plain decimal) and booleans ("1" and "0").
std::string IniIntegerText(std::int32_t value);
std::string IniBoolText(bool value);

class TQuarnIniFile {
  public:
    explicit TQuarnIniFile(std::string path) : path_(std::move(path)) {}

    const std::string& FileName() const { return path_; }

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view fallback) const;
    // Integer text; a value of more than two characters starting "0x"/"0X" is
    // read as "$" hex. Empty or not an integer gives fallback.
    std::int32_t ReadInteger(std::string_view section, std::string_view key,
                             std::int32_t fallback) const;
    // True when the integer read (fallback 0 or 1) is not 0.
    bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;
    // True when key is among the section's key names, whatever its value.
    bool ValueExists(std::string_view section, std::string_view key) const;

    // Writes raise ProfileWriteError when the system refuses them.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
    void WriteBool(std::string_view section, std::string_view key, bool value);

  private:
    std::string path_;
};

}  // namespace zephrant
