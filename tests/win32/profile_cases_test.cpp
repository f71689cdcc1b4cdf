// The shared table of INI cases, run against the system's private-profile
// routines. Those write CR LF, so written files are compared with their line
// ends normalised. A few cases hold only in meaning here; see below.

#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/private_profile.h"
#include "support/win32/wide_text.h"
#include "tests/settings/profile_cases.h"
#include "tests/support/temp_folder.h"

namespace zephrant {

namespace profile_cases {
// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const ProfileCase& c, std::ostream* out) {
    *out << c.name;
}
}  // namespace profile_cases

namespace {

using profile_cases::NormaliseLineEnds;
using profile_cases::Op;
using profile_cases::ProfileCase;
using profile_cases::WriteCase;

// Wine's routines rewrite the whole file from what they parsed: blank lines
// and indentation go, blanks around "=" and before a value go, a last line
// gains its line end, and a new key follows the section's comments. Every key
// still reads back with the same value, so these cases are checked in
// meaning: the same sections, keys and values as the expected file.
const std::map<std::string, std::string, std::less<>> kSameMeaningOnly = {
    {"WriteAppendsKeyAfterLastKeyOfSection", "new key goes after the comment"},
    {"WriteIntoSectionWithoutKeys", "blank line dropped"},
    {"WriteKeepsOtherLinesByteForByte", "other keys rewritten without blanks"},
    {"WriteAppendsSectionAfterBlankLine", "no blank line between sections"},
    {"WriteAppendsSectionWithoutDoublingBlankLine", "no blank line between sections"},
    {"WriteAppendsSectionToLastLineWithoutLineEnd", "no blank line between sections"},
    {"WriteAppendsSectionInCrLfFile", "no blank line between sections"},
    {"WriteRewritesLastLineKeepingNoLineEnd", "last line gains its line end"},
    {"WriteKeepsIndentation", "indentation dropped"},
    {"WriteValueAsGiven", "leading blanks of the value dropped"},
};

// Wine ends a section's key list at a key with an empty name, so nothing
// after it is listed; the list is the system's and is taken as it comes.
const std::map<std::string, std::string, std::less<>> kNotOnThisPlatform = {
    {"KeysSkipEmptyNames", "the system's key list stops at an empty name"},
};

// Every section, key and value of a file, as these routines read them.
using Meaning =
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>;

Meaning MeaningOf(const std::string& path) {
    std::vector<wchar_t> names(65536);
    const DWORD length = GetPrivateProfileSectionNamesW(
        names.data(), static_cast<DWORD>(names.size()), win32::Widen(path).c_str());
    Meaning meaning;
    for (std::size_t start = 0; start < length;) {
        const std::wstring_view name(names.data() + start);
        start += name.size() + 1;
        const std::string section = win32::Narrow(name);
        auto& keys =
            meaning.emplace_back(section, std::vector<std::pair<std::string, std::string>>{});
        for (const std::string& key : ProfileReadKeys(path, section)) {
            keys.second.emplace_back(key, ProfileReadString(path, section, key, "<missing>"));
        }
    }
    return meaning;
}

class WindowsProfileCaseTest : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(WindowsProfileCaseTest, Holds) {
    const ProfileCase& c = GetParam();
    if (const auto reason = kNotOnThisPlatform.find(c.name); reason != kNotOnThisPlatform.end()) {
        GTEST_SKIP() << reason->second;
    }
    for (const bool throughDraft : {false, true}) {
        SCOPED_TRACE(throughDraft ? "through a draft" : "ProfileWriteString");
        if (throughDraft && c.op != Op::Write) {
            break;
        }
        testing::TempFolder folder;
        const std::string path = folder.File("test.ini");
        if (c.file) {
            testing::WriteFile(folder / "test.ini", *c.file);
        }

        switch (c.op) {
            case Op::Read:
                EXPECT_EQ(ProfileReadString(path, c.section, c.key, c.value), c.expected);
                break;
            case Op::Keys:
                EXPECT_EQ(ProfileReadKeys(path, c.section), c.keys);
                break;
            case Op::Write:
                if (c.refused) {
                    EXPECT_THROW(WriteCase(path, c, throughDraft), ProfileWriteError);
                    EXPECT_EQ(testing::ReadIfPresent(folder / "test.ini"), c.file);
                    EXPECT_EQ(folder.Entries().size(), c.file ? 1u : 0u);
                } else {
                    WriteCase(path, c, throughDraft);
                    const std::optional<std::string> written =
                        testing::ReadIfPresent(folder / "test.ini");
                    ASSERT_TRUE(written.has_value());
                    // The replacement leaves no copy behind.
                    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"test.ini"});
                    if (kSameMeaningOnly.contains(c.name)) {
                        const std::string expectedPath = folder.File("expected.ini");
                        testing::WriteFile(folder / "expected.ini", c.expected);
                        EXPECT_EQ(MeaningOf(path), MeaningOf(expectedPath))
                            << kSameMeaningOnly.find(c.name)->second;
                        EXPECT_NE(NormaliseLineEnds(*written), NormaliseLineEnds(c.expected))
                            << "now byte for byte: take the case off the list";
                    } else {
                        EXPECT_EQ(NormaliseLineEnds(*written), NormaliseLineEnds(c.expected));
                    }
                }
                break;
        }
        if (c.op != Op::Write) {
            EXPECT_EQ(testing::ReadIfPresent(folder / "test.ini"), c.file)
                << "a read changed the file";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Profile, WindowsProfileCaseTest,
                         ::testing::ValuesIn(profile_cases::ProfileCases()),
                         [](const ::testing::TestParamInfo<ProfileCase>& info) {
                             return info.param.name;
                         });

}  // namespace
}  // namespace zephrant
