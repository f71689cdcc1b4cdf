// Runs the shared table of INI cases against our private-profile routines.

#include <gtest/gtest.h>

#include "support/private_profile.h"
#include "tests/settings/profile_cases.h"
#include "tests/support/temp_folder.h"

namespace zephrant {
namespace {

using profile_cases::Op;
using profile_cases::ProfileCase;
using profile_cases::WriteCase;
using testing::ReadIfPresent;
using testing::TempFolder;
using testing::WriteFile;

}  // namespace

namespace profile_cases {
// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const ProfileCase& c, std::ostream* out) {
    *out << c.name;
}
}  // namespace profile_cases

namespace {

class ProfileCaseTest : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(ProfileCaseTest, Holds) {
    const ProfileCase& c = GetParam();
    // A Write case runs twice, once as a direct call and once through a draft, and both passes
    // must meet the same expectations. Read and Keys cases leave the loop before the second pass,
    // since a draft changes nothing for them.
    for (const bool throughDraft : {false, true}) {
        SCOPED_TRACE(throughDraft ? "through a draft" : "ProfileWriteString");
        if (throughDraft && c.op != Op::Write) {
            break;
        }
        // Each pass gets a fresh folder, so the draft write starts from the case's own file and
        // not from the result of the direct write.
        TempFolder folder;
        const std::string path = folder.File("test.ini");
        // An empty string still makes an empty file; only nullopt leaves the path missing.
        if (c.file) {
            WriteFile(path, *c.file);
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
                    // When the case has no file, both sides are nullopt, so a refused write must
                    // not have created one either.
                    EXPECT_EQ(ReadIfPresent(path), c.file);
                } else {
                    WriteCase(path, c, throughDraft);
                    EXPECT_EQ(ReadIfPresent(path), c.expected);
                }
                // The replacement leaves no temporary file behind.
                EXPECT_EQ(folder.Entries(), c.file || !c.refused
                                                ? std::vector<std::string>{"test.ini"}
                                                : std::vector<std::string>{});
                break;
        }
        // The Write branch has already compared the file. For reads this also shows that reading a
        // missing file does not create it.
        if (c.op != Op::Write) {
            EXPECT_EQ(ReadIfPresent(path), c.file) << "a read changed the file";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Profile, ProfileCaseTest,
                         ::testing::ValuesIn(profile_cases::ProfileCases()),
                         [](const ::testing::TestParamInfo<ProfileCase>& info) {
                             // GoogleTest needs these names to be unique within the suite, so two
                             // cases in the table must not share one.
                             return info.param.name;
                         });

}  // namespace
}  // namespace zephrant
