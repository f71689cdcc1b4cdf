// The version block: this test program carries the product's resource
// script, so it reads back exactly what zephrant.exe carries.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/platform.h"
#include "support/version_text.h"
#include "support/win32/wide_text.h"
#include "tests/support/temp_folder.h"

namespace zephrant {
namespace {

// One value of the block's U.S. English strings, as Explorer's Details tab
// and installers read it; empty when the value is missing.
std::wstring VersionString(const wchar_t* name) {
    const std::wstring file = win32::Widen(ProgramPath());
    DWORD unused = 0;
    // The size is 0 when the file has no version block or cannot be read. The vector is then
    // empty, and the check below returns before the block is asked for.
    std::vector<char> data(GetFileVersionInfoSizeW(file.c_str(), &unused));
    if (data.empty() || !GetFileVersionInfoW(file.c_str(), 0, data.size(), data.data())) {
        return {};
    }
    void* text = nullptr;
    UINT length = 0;
    // The eight hex digits are the language 0x0409, U.S. English, followed by the code page
    // 0x04B0, which is 1200, Unicode. A block filed under another pair is not found and reads as
    // empty.
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueW(data.data(), key.c_str(), &text, &length) || length == 0) {
        return {};
    }
    // The text lies inside data, so it has to be copied into the returned string before data is
    // destroyed.
    return static_cast<const wchar_t*>(text);
}

TEST(VersionResource, TheBuiltBlockCarriesTheProjectVersion) {
    FixedFileInfo info;
    ASSERT_TRUE(ReadFixedFileVersion(ProgramPath(), info));
    EXPECT_EQ(info.signature, kFixedFileInfoSignature);
    // Each 32-bit half packs two 16-bit parts with the first in the high word: 1.7 gives
    // 0x00010007.
    EXPECT_EQ(info.fileVersionMS, (ZEPHRANT_VERSION_MAJOR << 16u) | ZEPHRANT_VERSION_MINOR);
    EXPECT_EQ(info.fileVersionLS, (ZEPHRANT_VERSION_PATCH << 16u) | ZEPHRANT_VERSION_TWEAK);
    EXPECT_EQ(info.productVersionMS, info.fileVersionMS);
    EXPECT_EQ(info.productVersionLS, info.fileVersionLS);
}

TEST(VersionResource, TheBlockNamesItsMakerAndCopyright) {
    EXPECT_EQ(VersionString(L"CompanyName"), L"Zephrant developers");
    const std::wstring copyright = VersionString(L"LegalCopyright");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(copyright.rfind(L"Copyright (c) 2", 0), 0u) << win32::Narrow(copyright);
    EXPECT_NE(copyright.find(L"Zephrant developers"), std::wstring::npos);
    EXPECT_EQ(VersionString(L"ProductName"), L"Zephrant");
}

TEST(VersionResource, TheAboutBoxTexts) {
    // These are literals, unlike the macros above, so a new version number has to be entered here
    // too.
    EXPECT_EQ(ProgramVersion(), "1.7.1.12");
    EXPECT_EQ(ProgramVersionShort(), "1.7.1");
}

TEST(VersionResource, FilesWithoutABlockGiveFalse) {
    FixedFileInfo info;
    // A marker value that shows whether a failed read wrote to info.
    info.fileVersionMS = 7;
    EXPECT_FALSE(ReadFixedFileVersion(ProgramFolder() + "no_version_probe.exe", info));
    EXPECT_FALSE(ReadFixedFileVersion(ProgramFolder() + "no-such-file.exe", info));

    testing::TempFolder folder;
    testing::WriteFile(folder / "notes.txt", "MZ but not a program");
    EXPECT_FALSE(ReadFixedFileVersion(folder.File("notes.txt"), info));
    EXPECT_EQ(info.fileVersionMS, 7u);  // untouched on failure
}

}  // namespace
}  // namespace zephrant
