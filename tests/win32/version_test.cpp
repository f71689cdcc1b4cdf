// The version block: this test program carries the product's resource
// script, so it reads back exactly what zephrant.exe carries.

#include <gtest/gtest.h>

#include <string>

#include "support/platform.h"
#include "support/version_text.h"
#include "tests/support/temp_folder.h"

namespace zephrant {
namespace {

TEST(VersionResource, TheBuiltBlockCarriesTheProjectVersion) {
    FixedFileInfo info;
    ASSERT_TRUE(ReadFixedFileVersion(ProgramPath(), info));
    EXPECT_EQ(info.signature, kFixedFileInfoSignature);
    EXPECT_EQ(info.fileVersionMS, (ZEPHRANT_VERSION_MAJOR << 16u) | ZEPHRANT_VERSION_MINOR);
    EXPECT_EQ(info.fileVersionLS, (ZEPHRANT_VERSION_PATCH << 16u) | ZEPHRANT_VERSION_TWEAK);
    EXPECT_EQ(info.productVersionMS, info.fileVersionMS);
    EXPECT_EQ(info.productVersionLS, info.fileVersionLS);
}

// The texts are literals, so they have to be changed along with the project version; the short
// form drops the fourth part.
TEST(VersionResource, TheAboutBoxTexts) {
    EXPECT_EQ(ProgramVersion(), "1.7.1.12");
    EXPECT_EQ(ProgramVersionShort(), "1.7.1");
}

TEST(VersionResource, FilesWithoutABlockGiveFalse) {
    FixedFileInfo info;
    // A marker value, checked once after all three failed reads.
    info.fileVersionMS = 7;
    // The probe has to sit beside this program, since a missing file gives the same false.
    EXPECT_FALSE(ReadFixedFileVersion(ProgramFolder() + "no_version_probe.exe", info));
    EXPECT_FALSE(ReadFixedFileVersion(ProgramFolder() + "no-such-file.exe", info));

    testing::TempFolder folder;
    // Begins with the two bytes that open a Windows executable, so a check of those alone would
    // accept it.
    testing::WriteFile(folder / "notes.txt", "MZ but not a program");
    EXPECT_FALSE(ReadFixedFileVersion(folder.File("notes.txt"), info));
    EXPECT_EQ(info.fileVersionMS, 7u);  // untouched on failure
}

}  // namespace
}  // namespace zephrant
