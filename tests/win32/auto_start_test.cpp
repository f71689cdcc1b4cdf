// The "Run" value under Wine's registry. Every value name here is a test
// name, removed again, so the prefix's Run key keeps only what it had.

#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/platform.h"
#include "support/win32/wide_text.h"

namespace zephrant {
namespace {

constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// The folders contain blanks, so the path works as a command only when quoted. The value name
// expected for it is the file name without its extension, kToolName.
constexpr const char* kToolPath = "C:\\Zephrant Tests\\My Tool\\zephrant-autostart-probe.exe";
constexpr const wchar_t* kToolName = L"zephrant-autostart-probe";

struct StoredValue {
    bool found = false;
    DWORD type = 0;
    std::vector<BYTE> bytes;

    // Takes all the bytes, the closing zero included: 10 bytes give 5 characters. Expected texts
    // therefore append a zero explicitly, as one written inside a literal would end it there.
    std::wstring Text() const {
        return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()),
                            bytes.size() / sizeof(wchar_t));
    }
};

// Asks for type and size first, then fetches the data. RRF_NOEXPAND keeps an expandable string as
// it is stored, so the type and text seen are those in the registry. A missing value leaves found
// false and bytes empty.
StoredValue ReadRunValue(const wchar_t* name) {
    StoredValue value;
    DWORD size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, name, RRF_RT_ANY | RRF_NOEXPAND, &value.type,
                     nullptr, &size) != ERROR_SUCCESS) {
        return value;
    }
    value.bytes.resize(size);
    value.found = RegGetValueW(HKEY_CURRENT_USER, kRunKey, name, RRF_RT_ANY | RRF_NOEXPAND,
                               &value.type, value.bytes.data(), &size) == ERROR_SUCCESS;
    // The second call sets size to the bytes it delivered, which may be fewer than the first call
    // announced.
    value.bytes.resize(size);
    return value;
}

// Gives 0 when the key can't be opened. Other programs' values count too, so compare two readings
// rather than expecting a fixed number.
DWORD RunValueCount() {
    HKEY key = nullptr;
    DWORD count = 0;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr,
                         nullptr, nullptr, nullptr);
        RegCloseKey(key);
    }
    return count;
}

// The result is ignored, because the value is often not there.
void DeleteRunValue(const std::wstring& name) {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, name.c_str());
}

class AutoStartTest : public ::testing::Test {
  protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
    // Runs before each test as well as after, so values left by an aborted run can't disturb the
    // next one.
    void Clean() {
        DeleteRunValue(kToolName);
        DeleteRunValue(L"");
        DeleteRunValue(win32::Widen(NameOfSelf()));
    }
    // Must match the test program's file name without its extension. After a rename the
    // self-registration test would fail and Clean would miss the value it wrote.
    static std::string NameOfSelf() { return "win32_registry_tests"; }
};

TEST_F(AutoStartTest, WritesTheQuotedPathAsTextWithItsZero) {
    SetAutoStart(kToolPath, true);

    const StoredValue value = ReadRunValue(kToolName);
    ASSERT_TRUE(value.found);
    EXPECT_EQ(value.type, static_cast<DWORD>(REG_SZ));
    const std::wstring expected =
        L"\"C:\\Zephrant Tests\\My Tool\\zephrant-autostart-probe.exe\"" + std::wstring(1, L'\0');
    EXPECT_EQ(value.Text(), expected);
}

// The two paths differ in folder but share a file name, and so a value name. The count rises by
// exactly one because SetUp has already removed that value.
TEST_F(AutoStartTest, SecondRegistrationReplacesTheFirst) {
    const DWORD before = RunValueCount();
    SetAutoStart("C:\\Old Place\\zephrant-autostart-probe.exe", true);
    SetAutoStart(kToolPath, true);

    EXPECT_EQ(RunValueCount(), before + 1);
    EXPECT_EQ(ReadRunValue(kToolName).Text(),
              std::wstring(L"\"") + win32::Widen(kToolPath) + L"\"" + std::wstring(1, L'\0'));
}

TEST_F(AutoStartTest, DisablingDeletesTheValueAndIsSilentWhenItIsGone) {
    SetAutoStart(kToolPath, true);
    ASSERT_TRUE(ReadRunValue(kToolName).found);

    SetAutoStart(kToolPath, false);
    EXPECT_FALSE(ReadRunValue(kToolName).found);
    // The value is already gone here, so deleting nothing must not count as an error.
    EXPECT_NO_THROW(SetAutoStart(kToolPath, false));
}

TEST_F(AutoStartTest, AFileNameWithoutDotNamesTheKeysDefaultValue) {
    SetAutoStart("C:\\Tools\\ticker", true);
    EXPECT_EQ(ReadRunValue(L"").Text(), std::wstring(L"\"C:\\Tools\\ticker\"") + L'\0');

    SetAutoStart("C:\\Tools\\ticker", false);
    EXPECT_FALSE(ReadRunValue(L"").found);
}

TEST_F(AutoStartTest, NonAsciiPathsArriveIntact) {
    // The bytes C3 BC are the UTF-8 form of U+00FC, which the registry must hold as a single
    // UTF-16 unit. The escape ends there because the next letter, l, is no hex digit.
    const std::string path = "C:\\Zephrant Tests\\M\xC3\xBCll\\zephrant-autostart-probe.exe";
    SetAutoStart(path, true);
    EXPECT_EQ(ReadRunValue(kToolName).Text(),
              L"\"C:\\Zephrant Tests\\M\u00FCll\\"
              L"zephrant-autostart-probe.exe\"" +
                  std::wstring(1, L'\0'));
}

TEST_F(AutoStartTest, ARefusedWriteRaisesWithTheValueName) {
    // Value names are limited to 16,383 characters; a longer one is refused.
    const std::string name(20000, 'n');
    try {
        SetAutoStart("C:\\Tools\\" + name + ".exe", true);
        FAIL() << "no error raised";
    } catch (const std::runtime_error& error) {
        // The message carries the derived value name, all 20,000 letters, without folder or
        // extension.
        EXPECT_EQ(std::string(error.what()), "Failed to set data for '" + name + "'");
    }
}

TEST_F(AutoStartTest, SelfRegistrationUsesTheRunningExecutable) {
    AutoStartSelf(true);
    const StoredValue value = ReadRunValue(win32::Widen(NameOfSelf()).c_str());
    ASSERT_TRUE(value.found);
    // The stored command must be the running program's full path in quotes, as for any other
    // program.
    EXPECT_EQ(value.Text(), L"\"" + win32::Widen(ProgramPath()) + L"\"" + std::wstring(1, L'\0'));

    AutoStartSelf(false);
    EXPECT_FALSE(ReadRunValue(win32::Widen(NameOfSelf()).c_str()).found);
}

}  // namespace
}  // namespace zephrant
