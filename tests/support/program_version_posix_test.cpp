// The version block of real executables: this test program carries one,
// the probe and system programs do not.

#include <gtest/gtest.h>

#include <string>

#include "support/platform.h"
#include "support/version_text.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace zephrant {
namespace {

// The test program links the version block, so it reads its own numbers.
TEST(ProgramVersionTest, ReadsOwnBlock) {
    EXPECT_EQ(ProgramVersion(), ZEPHRANT_TEST_VERSION);
    EXPECT_EQ(ProgramVersionShort(), ZEPHRANT_TEST_VERSION_SHORT);
}

TEST(ProgramVersionTest, BlockOfOwnExecutable) {
    FixedFileInfo info;
    ASSERT_TRUE(ReadFixedFileVersion(ProgramPath(), info));
    EXPECT_EQ(info.signature, kFixedFileInfoSignature);
    EXPECT_EQ(info.structVersion, 0x00010000u);
    EXPECT_EQ(info.productVersionMS, info.fileVersionMS);
    EXPECT_EQ(info.productVersionLS, info.fileVersionLS);
    EXPECT_EQ(info.fileFlags, 0u);
    EXPECT_EQ(info.fileDateLS, 0u);
}

TEST(ProgramVersionTest, ExecutableWithoutBlockGivesFallback) {
    const auto result = testing::RunChild({ZEPHRANT_VERSION_PROBE});
    ASSERT_EQ(result.exitCode, 0);
    // The fallback text has no ".", so the short form is empty.
    EXPECT_EQ(result.output, std::string(kNoVersionText) + "\n\n");
}

TEST(ReadFixedFileVersionTest, FilesWithoutBlock) {
    testing::TempFolder folder;
    testing::WriteFile(folder / "notes.txt", "not an executable\n");
    testing::WriteFile(folder / "empty", "");
    const std::string paths[] = {
        "/bin/true",
        ZEPHRANT_VERSION_PROBE,
        (folder / "notes.txt").string(),
        (folder / "empty").string(),
        (folder / "missing").string(),
        folder.Path().string(),
        "",
    };
    for (const auto& path : paths) {
        FixedFileInfo info;
        info.fileVersionMS = 42;
        EXPECT_FALSE(ReadFixedFileVersion(path, info)) << path;
        EXPECT_EQ(info.fileVersionMS, 42u) << "untouched on failure: " << path;
    }
}

}  // namespace
}  // namespace zephrant
