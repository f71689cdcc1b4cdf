// Arbitrary file bytes through every read of the settings file: no read may
// crash, and the reads must agree with each other. The input is the file; an
// optional trailer "\0Q\0<section>\0<key>" after it adds a lookup of its own.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/my_simple_timer.h"
#include "settings/quarn_ini_file.h"
#include "settings/settings.h"
#include "support/integer_text.h"
#include "support/private_profile.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/integer_text_model.h"
#include "tests/settings/fake_settings_view.h"

namespace zephrant::fuzz {
namespace {

// Never a value: a value never holds a line break.
constexpr std::string_view kAbsent = "\n<absent>";

using Lookup = std::pair<std::string, std::string>;

// The first ten are plain names, among them the five that CheckLoad compares. The rest probe the
// edges of name matching: other letter case, empty names, a leading blank in the section or the
// key, and a section that starts with a bracket.
const std::vector<Lookup> kFixedLookups = {
    {"WindowState", "Left"},   {"WindowState", "Top"},       {"WindowState", "Width"},
    {"WindowState", "Height"}, {"WindowState", "Maximized"}, {"User", "spnTime"},
    {"User", "edtPath"},       {"User", "RunOnce"},          {"User", "MakeNoise"},
    {"Timer", "Enabled"},      {"user", "SPNTIME"},          {"", ""},
    {" User", "edtPath"},      {"User", " edtPath"},         {"[User", "x"},
};

// Folds ASCII letters only, whatever the locale; bytes above 0x7F are compared as they are.
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return Lower(x) == Lower(y); });
}

bool Listed(const std::vector<std::string>& keys, std::string_view key) {
    return std::ranges::any_of(keys, [&](const std::string& k) { return SameName(k, key); });
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Checks that each listed name could stand as a key on a line of its own. A name like "[a" is
// allowed, because without a closing bracket it is no section header, while "[a]b" is not.
void CheckKeyList(const std::string& section, const std::vector<std::string>& keys) {
    const std::string where = "keys of " + Printable(section) + ": ";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::string& key = keys[i];
        Require(!key.empty(), where + "an empty name");
        Require(!IsBlank(key.front()) && !IsBlank(key.back()),
                where + Printable(key) + " untrimmed");
        Require(key.find_first_of("=\n") == std::string::npos, where + Printable(key));
        Require(key.front() != ';', where + "a comment " + Printable(key));
        Require(key.front() != '[' || key.find(']') == std::string::npos,
                where + "a section header " + Printable(key));
        // Compares with the earlier names regardless of case, so "Path" and "PATH" count as the
        // same key listed twice.
        for (std::size_t j = 0; j < i; ++j) {
            Require(!SameName(keys[j], key), where + Printable(key) + " listed twice");
        }
    }
}

std::optional<std::int32_t> ExpectedInteger(std::string text) {
    // "0x1F" becomes "$1F" before it goes to the model. A bare "0x" has no digits and is passed on
    // unchanged.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.replace(0, 2, "$");
    }
    return ModelIntegerText(text);
}

// Puts one lookup through the plain profile read and the TQuarnIniFile reads and requires them to
// agree. keys must be the key list of the lookup's own section.
void CheckLookup(const std::string& path, const Lookup& lookup,
                 const std::vector<std::string>& keys) {
    const auto& [section, key] = lookup;
    const std::string where = Printable(section) + "/" + Printable(key) + ": ";
    // Getting the default back means that the key is absent; a key with an empty value still
    // counts as found.
    const std::string value = ProfileReadString(path, section, key, kAbsent);
    const bool found = value != kAbsent;
    Require(found == Listed(keys, key), where + "the read and the key list disagree");
    if (found) {
        Require(value.size() <= kProfileValueMax, where + "value longer than the cap");
        Require(value.find('\n') == std::string::npos, where + "value holds a line break");
    }

    const TQuarnIniFile ini(path);
    Require(ini.ReadString(section, key, kAbsent) == value, where + "ReadString differs");
    Require(ini.ValueExists(section, key) == found, where + "ValueExists differs");
    // Not found or not an integer: the fallback.
    const auto expected = [&](std::int32_t fallback) {
        // With a fallback of -77, a stored "0" gives 0, while "abc" or a missing key gives -77.
        return found ? ExpectedInteger(value).value_or(fallback) : fallback;
    };
    Require(ini.ReadInteger(section, key, -77) == expected(-77),
            where + "ReadInteger of " + Printable(value));
    // A boolean is read as an integer, and anything but 0 is true. Both defaults are tried, since
    // text that is no integer must follow the default given.
    Require(ini.ReadBool(section, key, true) == (expected(1) != 0),
            where + "ReadBool of " + Printable(value));
    Require(ini.ReadBool(section, key, false) == (expected(0) != 0),
            where + "ReadBool of " + Printable(value));
}

// Loads the settings into a fake view and compares each with a direct read. The defaults repeated
// here (60, false, true, true) have to match those of LoadSettings.
void CheckLoad(const std::string& path) {
    const TQuarnIniFile ini(path);
    testing::FakeSettingsView view;
    TMySimpleTimer ticker(1000, [](TMySimpleTimer&) {});
    LoadSettings(view, ticker, path, "default target");
    Require(view.target == ini.ReadString("User", "edtPath", "default target"), "loaded target");
    const std::int32_t interval = ini.ReadInteger("User", "spnTime", 60);
    // The view must be given the interval exactly once and as it was read: a stored 0 arrives as
    // 0, not raised to a minimum.
    Require(view.intervalsSet == std::vector<std::int32_t>{interval},
            "loaded interval " + view.intervalText);
    Require(view.runOnce == ini.ReadBool("User", "RunOnce", false), "loaded run once");
    Require(view.makeNoise == ini.ReadBool("User", "MakeNoise", true), "loaded make noise");
    Require(ticker.Enabled() == ini.ReadBool("Timer", "Enabled", true), "loaded timer state");
}

}  // namespace
}  // namespace zephrant::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zephrant;
    using namespace zephrant::fuzz;
    std::string_view input(reinterpret_cast<const char*>(data), size);

    std::vector<Lookup> lookups = kFixedLookups;
    // The length is given because the text begins with a zero byte, where the constructor without
    // a length would stop at once.
    constexpr std::string_view kTrailer("\0Q\0", 3);
    // The last trailer counts; earlier ones stay part of the file. For "A\0Q\0User\0x" the file is
    // "A" and the added lookup is User/x.
    if (const std::size_t at = input.rfind(kTrailer); at != std::string_view::npos) {
        const std::string_view query = input.substr(at + kTrailer.size());
        // Without a second zero byte the whole query is the section and the key is empty. Further
        // zero bytes belong to the key.
        const std::size_t split = query.find('\0');
        lookups.emplace_back(
            std::string(query.substr(0, split)),
            split == std::string_view::npos ? std::string() : std::string(query.substr(split + 1)));
        input = input.substr(0, at);
    }
    // Written only after the trailer has been cut off, so the lookup's names do not end up in the
    // file.
    WriteScratch(input);
    const std::string& path = ScratchFile();

    // Kept apart from lookups, because adding to that vector while looping over it would
    // invalidate the loop.
    std::vector<Lookup> listedLookups;
    for (const Lookup& lookup : lookups) {
        const std::vector<std::string> keys = ProfileReadKeys(path, lookup.first);
        CheckKeyList(lookup.first, keys);
        CheckLookup(path, lookup, keys);
        // A few per section keep the run fast; the fuzzer varies which.
        for (std::size_t i = 0; i < keys.size() && i < 8; ++i) {
            listedLookups.emplace_back(lookup.first, keys[i]);
        }
    }
    // Every listed key must read as present.
    for (const Lookup& lookup : listedLookups) {
        // The key comes from the list, so the check that read and list agree now requires it to be
        // found.
        CheckLookup(path, lookup, ProfileReadKeys(path, lookup.first));
    }
    CheckLoad(path);
    // Runs last, so it covers the loading of the settings as well as the single reads.
    Require(ReadScratch() == input, "a read changed the file");
    return 0;
}
