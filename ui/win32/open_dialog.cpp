#include "ui/win32/open_dialog.h"

#include <commdlg.h>

#include <algorithm>
#include <memory>
#include <type_traits>
#include <vector>

#include "support/win32/wide_text.h"
#include "ui/form/texts.h"

namespace zephrant::win32 {

namespace {

// Room for the longest path the system hands out.
constexpr std::size_t kFileBufferSize = 32768;

struct ModuleFree {
    void operator()(HMODULE module) const { FreeLibrary(module); }
};
using UniqueModule = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleFree>;

// The dialog's library is loaded only while the dialog is up: it brings the
// printing system along, which under Wine maps the CUPS client and its TLS
// and Kerberos libraries into the process (4.5 MiB, 30 ms at start-up).
BOOL ShowOpenDialog(OPENFILENAMEW& request) {
    const UniqueModule library(LoadLibraryW(L"comdlg32.dll"));
    if (!library) {
        return FALSE;
    }
    using Show = BOOL(WINAPI*)(OPENFILENAMEW*);
    const auto show = reinterpret_cast<Show>(
        reinterpret_cast<void (*)()>(GetProcAddress(library.get(), "GetOpenFileNameW")));
    return show != nullptr && show(&request);
}

}  // namespace

std::wstring DialogFilter(std::string_view filter) {
    std::wstring result = Widen(filter);
    std::replace(result.begin(), result.end(), L'|', L'\0');
    // The first zero ends the last part and the second ends the list: "A|*.*" becomes A, 0, *.*,
    // 0, 0.
    result.push_back(L'\0');
    result.push_back(L'\0');
    return result;
}

std::string OpenDialogFilter() {
    return std::string(form::kFilterApplications) + "|*.exe; *.bat; *.cmd|" +
           form::kFilterMultimedia + "|*.mp3; *.avi; *.wav; *.snd; *.mpg; *.jpg; *.bmp|" +
           form::kFilterAllFiles + "|*.*";
}

bool TOpenDialog::Execute(HWND owner) {
    const std::wstring filter = DialogFilter(OpenDialogFilter());
    const std::wstring title = Widen(form::kBrowseTitle);
    const std::wstring initialDir = Widen(InitialDir);
    std::vector<wchar_t> file(kFileBufferSize, L'\0');
    const std::wstring start = Widen(FileName);
    std::copy_n(start.begin(), std::min(start.size(), file.size() - 1), file.begin());

    OPENFILENAMEW request{};
    request.lStructSize = sizeof request;
    request.hwndOwner = owner;
    request.lpstrFilter = filter.c_str();
    request.nFilterIndex = FilterIndex;
    request.lpstrFile = file.data();
    request.nMaxFile = static_cast<DWORD>(file.size());
    request.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
    request.lpstrTitle = title.c_str();
    request.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_CREATEPROMPT |
                    OFN_SHAREAWARE | OFN_ENABLESIZING | OFN_FORCESHOWHIDDEN | OFN_EXPLORER;
    if (!ShowOpenDialog(request)) {
        return false;
    }
    FileName = Narrow(file.data());
    FilterIndex = request.nFilterIndex;
    return true;
}

}  // namespace zephrant::win32
