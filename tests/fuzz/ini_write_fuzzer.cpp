// A value written through the writer reads back as written, and the write
// leaves every other key alone.
//
// "As written" means: every CR and LF of the value turned into a blank (so a
// value can never start a new line), then the reader's rules: blanks and tabs
// trimmed from both ends, one pair of matching surrounding quotes ("" or '')
// removed, and the result cut at kProfileValueMax characters. The names are
// turned and trimmed the same way; a name that could not be read back (empty,
// a key holding "=" or starting with "[" or ";", a section holding "]") is
// refused with ProfileWriteError and the file stays as it was.
//
// Input: three little-endian 16-bit lengths, then the section, key and value
// bytes (each cut to what is left), then the file's initial content.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "support/private_profile.h"
#include "tests/fuzz/fuzz_support.h"

namespace zephrant::fuzz {
namespace {

class Input {
  public:
    Input(const std::uint8_t* data, std::size_t size)
        : rest_(reinterpret_cast<const char*>(data), size) {}

    std::size_t Length() {
        if (rest_.size() < 2) {
            rest_ = {};
            return 0;
        }
        const std::size_t length = static_cast<unsigned char>(rest_[0]) |
                                   static_cast<std::size_t>(static_cast<unsigned char>(rest_[1]))
                                       << 8;
        rest_.remove_prefix(2);
        return length;
    }
    std::string Take(std::size_t length) {
        const std::string taken(rest_.substr(0, length));
        rest_.remove_prefix(taken.size());
        return taken;
    }
    std::string_view Rest() const { return rest_; }

  private:
    std::string_view rest_;
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string AsOneLine(std::string text) {
    std::ranges::replace(text, '\r', ' ');
    std::ranges::replace(text, '\n', ' ');
    return text;
}

std::string Trimmed(std::string text) {
    while (!text.empty() && IsBlank(text.back())) {
        text.pop_back();
    }
    const auto first = std::ranges::find_if_not(text, IsBlank);
    return std::string(first, text.end());
}

std::string ReadBack(const std::string& value) {
    std::string text = Trimmed(AsOneLine(value));
    if (text.size() >= 2 && text.front() == text.back() &&
        (text.front() == '"' || text.front() == '\'')) {
        text = text.substr(1, text.size() - 2);
    }
    return text.substr(0, std::min(text.size(), kProfileValueMax));
}

bool Readable(const std::string& section, const std::string& key) {
    return !section.empty() && section.find(']') == std::string::npos && !key.empty() &&
           key.find('=') == std::string::npos && key.front() != '[' && key.front() != ';';
}

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return Lower(x) == Lower(y); });
}

// Every key the reader sees in these sections, with its value.
struct Snapshot {
    std::vector<std::string> sections;
    std::map<std::string, std::vector<std::string>> keys;  // by section, in file order
    std::map<std::pair<std::string, std::string>, std::string> values;
};

Snapshot Take(const std::string& path, const std::vector<std::string>& sections) {
    Snapshot snapshot;
    snapshot.sections = sections;
    for (const std::string& section : sections) {
        auto& keys = snapshot.keys[section] = ProfileReadKeys(path, section);
        for (const std::string& key : keys) {
            snapshot.values[{section, key}] = ProfileReadString(path, section, key, "\n");
        }
    }
    return snapshot;
}

void CheckOthersKept(const std::string& path, const Snapshot& before, const std::string& section,
                     const std::string& key) {
    const Snapshot after = Take(path, before.sections);
    for (const std::string& s : before.sections) {
        std::vector<std::string> expected = before.keys.at(s);
        const bool written = SameName(s, section);
        if (written &&
            std::ranges::none_of(expected, [&](const auto& k) { return SameName(k, key); })) {
            expected.push_back(key);  // a new key goes to the end of its section
        }
        Require(after.keys.at(s) == expected, "the keys of " + Printable(s) + " changed");
        for (const std::string& k : before.keys.at(s)) {
            if (written && SameName(k, key)) {
                continue;
            }
            Require(after.values.at({s, k}) == before.values.at({s, k}),
                    "the write of " + Printable(section) + "/" + Printable(key) + " changed " +
                        Printable(s) + "/" + Printable(k) + " from " +
                        Printable(before.values.at({s, k})) + " to " +
                        Printable(after.values.at({s, k})));
        }
    }
}

}  // namespace
}  // namespace zephrant::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zephrant;
    using namespace zephrant::fuzz;
    Input input(data, size);
    const std::size_t sectionLength = input.Length();
    const std::size_t keyLength = input.Length();
    const std::size_t valueLength = input.Length();
    const std::string section = input.Take(sectionLength);
    const std::string key = input.Take(keyLength);
    const std::string value = input.Take(valueLength);
    const std::string initial(input.Rest());

    WriteScratch(initial);
    const std::string& path = ScratchFile();
    const std::string sectionName = Trimmed(AsOneLine(section));
    const std::string keyName = Trimmed(AsOneLine(key));
    const std::string what = Printable(section) + "/" + Printable(key) + "=" + Printable(value);

    if (!Readable(sectionName, keyName)) {
        bool refused = false;
        try {
            ProfileWriteString(path, section, key, value);
        } catch (const ProfileWriteError&) {
            refused = true;
        }
        Require(refused, "the write of unreadable names " + what + " went through");
        Require(ReadScratch() == initial, "a refused write changed the file");
        return 0;
    }

    const Snapshot before = Take(path, {sectionName, "WindowState", "User", "Timer"});
    ProfileWriteString(path, section, key, value);
    const std::string expected = ReadBack(value);
    const std::string got = ProfileReadString(path, sectionName, keyName, "\n");
    Require(got == expected, "wrote " + what + ", read back " + Printable(got) + " instead of " +
                                 Printable(expected));
    CheckOthersKept(path, before, sectionName, keyName);

    // Writing the same again changes nothing.
    const std::string once = ReadScratch();
    ProfileWriteString(path, section, key, value);
    Require(ReadScratch() == once, "writing " + what + " twice changed the file");
    return 0;
}
