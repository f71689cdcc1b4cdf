#include "support/profile_names.h"

namespace zephrant {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// A read takes a key line's name up to its first "="; "[" opens a section
// and ";" a comment.
bool KeyNameReadable(std::string_view key) {
    return !key.empty() && key.find('=') == std::string_view::npos && key.front() != '[' &&
           key.front() != ';';
}

// A read ends a section's name at its first "]".
bool SectionNameReadable(std::string_view section) {
    return !section.empty() && section.find(']') == std::string_view::npos;
}

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::string WithoutLineBreaks(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return result;
}

std::optional<ProfileWriteNames> WritableProfileNames(std::string_view section,
                                                      std::string_view key) {
    ProfileWriteNames names{
        .section = std::string(TrimBlanks(WithoutLineBreaks(section))),
        .key = std::string(TrimBlanks(WithoutLineBreaks(key))),
    };
    if (!SectionNameReadable(names.section) || !KeyNameReadable(names.key)) {
        return std::nullopt;
    }
    return names;
}

}  // namespace zephrant
