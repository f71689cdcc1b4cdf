#pragma once

// The "Choose a file..." dialog of the Browse button. One object lives as
// long as the window, so the chosen file and filter carry over to the next
// Browse of the same run.

#include <windows.h>

#include <string>
#include <string_view>

namespace zephrant::win32 {

inline constexpr const char* kOpenDialogTitle = "Choose a file...";
// Label and pattern pairs, separated by "|".
inline constexpr const char* kOpenDialogFilter =
    "Applications|*.exe; *.bat; *.cmd|Multimedia|*.mp3; *.avi; *.wav; *.snd; *.mpg; *.jpg; "
    "*.bmp|All files|*.*";

// The "|"-separated filter in the dialog's form: every part ended by a zero,
// and one more zero at the end.
std::wstring DialogFilter(std::string_view filter);

// Where Browse starts: the folder part of the target, up to and including its
// last "\" or ":" (empty for a bare name, leaving the choice to the dialog),
// or programFolder when the target is empty.
std::string BrowseInitialFolder(const std::string& target, const std::string& programFolder);

class TOpenDialog {
  public:
    std::string InitialDir;
    // The chosen file's full path; also the name the dialog starts with.
    std::string FileName;
    // 1 for the first filter.
    DWORD FilterIndex = 1;

    // Shows the dialog modally; true when the user confirmed a file.
    bool Execute(HWND owner);
};

}  // namespace zephrant::win32
