#pragma once

// The "Choose a file..." dialog of the Browse button. One object lives as
// long as the window, so the chosen file and filter carry over to the next
// Browse of the same run.

#include <windows.h>

#include <string>
#include <string_view>

namespace zephrant::win32 {

// What ends the folder part of a target, for Browse's first folder
// (form::BrowseInitialFolder): a URL's scheme keeps its colon.
inline constexpr const char* kFolderSeparators = "\\:";

// The shared filter names with this system's patterns: label and pattern
// pairs, separated by "|".
std::string OpenDialogFilter();

// The "|"-separated filter in the dialog's form: every part ended by a zero,
// and one more zero at the end.
std::wstring DialogFilter(std::string_view filter);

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
