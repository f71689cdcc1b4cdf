/*
 * Layers typed settings over text: booleans are read through integers and integers through
 * strings, while the typed writes turn their value into text and end in WriteString. Only the path
 * is held between calls, so nothing read is remembered and a later read asks the profile routines
 * again.
 */
#include "settings/quarn_ini_file.h"

#include <algorithm>

#include "support/integer_text.h"
#include "support/private_profile.h"

namespace zephrant {
namespace {

// Folds only A to Z, independent of locale; other bytes must match exactly, and names of different
// length are unequal.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

std::string IniIntegerText(std::int32_t value) {
    return std::to_string(value);
}

std::string IniBoolText(bool value) {
    return value ? "1" : "0";
}

std::string TQuarnIniFile::ReadString(std::string_view section, std::string_view key,
                                      std::string_view fallback) const {
    return ProfileReadString(path_, section, key, fallback);
}

std::int32_t TQuarnIniFile::ReadInteger(std::string_view section, std::string_view key,
                                        std::int32_t fallback) const {
    std::string text = ReadString(section, key, "");
    // A leading 0x becomes "$", the integer reader's own hex mark.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        // "0x1F" becomes "$1F". A bare "0x" has no digits and is left as it is, and so is "-0x10",
        // which does not start with 0.
        text.replace(0, 2, "$");
    }
    return IntegerTextOr(text, fallback);
}

bool TQuarnIniFile::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
    // Any non-zero integer is true, so "2" and "-1" are too; a word such as "true" is not an
    // integer and gives the fallback.
    return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

bool TQuarnIniFile::ValueExists(std::string_view section, std::string_view key) const {
    // Lists the section's keys on each call, then compares names without case, so "Target" finds
    // "TARGET".
    const std::vector<std::string> keys = ProfileReadKeys(path_, section);
    return std::ranges::any_of(
        keys, [&](const std::string& name) { return SameNameIgnoringCase(name, key); });
}

void TQuarnIniFile::WriteString(std::string_view section, std::string_view key,
                                std::string_view value) {
    ProfileWriteString(path_, section, key, value);
}

void TQuarnIniFile::WriteInteger(std::string_view section, std::string_view key,
                                 std::int32_t value) {
    WriteString(section, key, IniIntegerText(value));
}

void TQuarnIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, IniBoolText(value));
}

}  // namespace zephrant
