// The "Choose a file..." dialog: its filter and starting folder, and the real
// dialog as the system shows it, answered by a timer inside its modal loop.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "support/win32/wide_text.h"
#include "tests/win32ui/form_fixture.h"
#include "ui/form/main_form_logic.h"
#include "ui/win32/open_dialog.h"

namespace zephrant::testing {
namespace {

using ::testing::ElementsAre;

TEST(OpenDialog, FilterBecomesZeroSeparatedPairs) {
    constexpr wchar_t kExpected[] =
        L"Applications\0*.exe; *.bat; *.cmd\0Multimedia\0*.mp3; *.avi; *.wav; *.snd; *.mpg; "
        L"*.jpg; *.bmp\0All files\0*.*\0\0";
    // Everything but the literal's own final zero.
    const std::wstring expected(kExpected, std::size(kExpected) - 1);
    EXPECT_EQ(win32::DialogFilter(win32::OpenDialogFilter()), expected);
}

TEST(OpenDialog, StartsInTheTargetsFolderOrTheProgramsFolder) {
    const std::string program = "C:\\Program Files\\Zephrant\\";
    struct Case {
        const char* target;
        const char* folder;
    };
    const Case cases[] = {
        {"", "C:\\Program Files\\Zephrant\\"},   {"calc.exe", ""},
        {"C:\\Media\\alarm.wav", "C:\\Media\\"}, {"D:alarm.wav", "D:"},
        {"https://example.org/page", "https:"},  {"C:\\Media\\", "C:\\Media\\"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(form::BrowseInitialFolder(c.target, program, win32::kFolderSeparators), c.folder)
            << c.target;
    }
}

// What the timer saw of the dialog, and what it answers.
struct DialogVisit {
    std::wstring title;
    std::vector<std::wstring> filters;
    std::wstring fileName;  // typed into the dialog, then confirmed
    int ticks = 0;
    bool done = false;
};
DialogVisit* visit = nullptr;

constexpr int kFilterCombo = 0x470;  // the dialog's "files of type" box
constexpr int kNameCombo = 0x47C;    // its file name box
constexpr int kNameEdit = 0x480;     // the same in older layouts

void CALLBACK AnswerDialog(HWND, UINT, UINT_PTR timer, DWORD) {
    if (visit->done) {
        return;
    }
    const HWND dialog = FindWindowW(L"#32770", nullptr);
    if (dialog == nullptr || !IsWindowVisible(dialog)) {
        if (++visit->ticks > 100) {
            visit->done = true;  // never showed: let the test fail
            KillTimer(nullptr, timer);
        }
        return;
    }
    visit->done = true;
    KillTimer(nullptr, timer);
    wchar_t text[MAX_PATH]{};
    GetWindowTextW(dialog, text, MAX_PATH);
    visit->title = text;
    const HWND filters = GetDlgItem(dialog, kFilterCombo);
    const auto count = SendMessageW(filters, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        SendMessageW(filters, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        visit->filters.push_back(text);
    }
    HWND name = GetDlgItem(dialog, kNameCombo);
    if (name == nullptr) {
        name = GetDlgItem(dialog, kNameEdit);
    }
    SetWindowTextW(name, visit->fileName.c_str());
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

TEST(OpenDialog, ShowsTheTitleAndFiltersAndReturnsTheChosenFile) {
    TempFolder folder;
    const std::string chosen = folder.File("alarm.wav");
    WriteFile(PathOfText(chosen), "RIFF");
    DialogVisit seen;
    seen.fileName = win32::Widen(chosen);
    visit = &seen;
    SetTimer(nullptr, 0, 100, &AnswerDialog);

    win32::TOpenDialog dialog;
    dialog.InitialDir = folder.Path().string();
    const bool confirmed = dialog.Execute(nullptr);
    visit = nullptr;

    EXPECT_EQ(seen.title, L"Choose a file...");
    EXPECT_THAT(seen.filters, ElementsAre(L"Applications", L"Multimedia", L"All files"));
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(dialog.FileName, chosen);
    EXPECT_EQ(dialog.FilterIndex, 1u);
}

}  // namespace
}  // namespace zephrant::testing
