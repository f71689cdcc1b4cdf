// How the private-profile routines meet the file system: failed writes,
// things that are not settings files, and reads that always see the file.

#include <gtest/gtest.h>

#include <filesystem>

#include "support/private_profile.h"
#include "tests/settings/filled_lines.h"
#include "tests/support/temp_folder.h"

namespace zephrant::testing {
namespace {

// Runs a write that must be refused and returns its message.
std::string RefusedWriteMessage(const std::string& path) {
    try {
        ProfileWriteString(path, "A", "K", "v");
    } catch (const ProfileWriteError& error) {
        return error.what();
    }
    ADD_FAILURE() << "the write to " << path << " went through";
    return {};
}

TEST(ProfileFileTest, WriteIntoMissingFolderIsRefused) {
    TempFolder folder;
    const std::string path = folder.File("missing/test.ini");

    EXPECT_EQ(RefusedWriteMessage(path), "Unable to write to " + path);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{});
}

TEST(ProfileFileTest, FolderInPlaceOfFileReadsAsMissingAndRefusesWrites) {
    TempFolder folder;
    const std::string path = folder.File("test.ini");
    std::filesystem::create_directory(path);
    WriteFile(path + "/inside", "kept");

    EXPECT_EQ(ProfileReadString(path, "A", "K", "fb"), "fb");
    EXPECT_TRUE(ProfileReadKeys(path, "A").empty());
    EXPECT_EQ(RefusedWriteMessage(path), "Unable to write to " + path);

    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_EQ(ReadIfPresent(path + "/inside"), "kept");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"test.ini"});
}

// A file beyond the 16 MiB that a settings file could plausibly need is not
// read at all, and not rewritten, since that would mean holding all of it.
TEST(ProfileFileTest, HugeFileReadsAsMissingAndRefusesWrites) {
    TempFolder folder;
    const std::string path = folder.File("test.ini");
    const std::string bytes = "[A]\nK=1\n" + std::string(16 * 1024 * 1024, ';') + "\n";
    WriteFile(path, bytes);

    EXPECT_EQ(ProfileReadString(path, "A", "K", "fb"), "fb");
    EXPECT_TRUE(ProfileReadKeys(path, "A").empty());
    EXPECT_EQ(RefusedWriteMessage(path), "Unable to write to " + path);
    EXPECT_EQ(std::filesystem::file_size(path), bytes.size());
}

TEST(ProfileFileTest, EveryCallSeesTheFileAsItIsNow) {
    TempFolder folder;
    const std::string path = folder.File("test.ini");
    WriteFile(path, "[A]\nK=1\n");
    ASSERT_EQ(ProfileReadString(path, "A", "K", "fb"), "1");

    WriteFile(path, "[A]\nK=2\nL=3\n");
    EXPECT_EQ(ProfileReadString(path, "A", "K", "fb"), "2");
    EXPECT_EQ(ProfileReadKeys(path, "A"), (std::vector<std::string>{"K", "L"}));

    ProfileWriteString(path, "A", "M", "4");
    WriteFile(path, *ReadIfPresent(path) + "[B]\nN=5\n");
    ProfileWriteString(path, "A", "K", "6");
    EXPECT_EQ(FilledLines(*ReadIfPresent(path)), FilledLines("[A]\nK=6\nL=3\nM=4\n[B]\nN=5\n"));
}

}  // namespace
}  // namespace zephrant::testing
