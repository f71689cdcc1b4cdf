#pragma once

// The rules for names and values of INI writes that every edition shares,
// whatever routines do the writing underneath.

#include <optional>
#include <string>
#include <string_view>

namespace zephrant {

// text without the blanks and tabs at either end.
std::string_view TrimBlanks(std::string_view text);

// text with each CR and LF made a blank: a line break in a name or value would
// end its line and start another key or section.
std::string WithoutLineBreaks(std::string_view text);

struct ProfileWriteNames {
    std::string section;
    std::string key;
};

// The names a write of key in section uses: line breaks made blanks, then
// trimmed. Nothing when a name could not be read back afterwards: an empty
// name, a key with "=" or starting with "[" or ";", a section with "]".
std::optional<ProfileWriteNames> WritableProfileNames(std::string_view section,
                                                      std::string_view key);

}  // namespace zephrant
