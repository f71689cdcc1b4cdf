#include "ui/win32/message_boxes.h"

#include "support/text.h"
#include "support/win32/wide_text.h"

namespace zephrant::win32 {

std::string ApplicationTitle(std::string_view executablePath) {
    const std::size_t separator = executablePath.find_last_of("\\:");
    std::string_view name =
        separator == std::string_view::npos ? executablePath : executablePath.substr(separator + 1);
    name = name.substr(0, name.find('.'));
    std::wstring title = Widen(name);
    if (title.size() > 1) {
        // The system's own lower-casing, which knows letters beyond ASCII.
        CharLowerBuffW(title.data() + 1, static_cast<DWORD>(title.size() - 1));
    }
    return Narrow(title);
}

std::string ErrorBoxText(std::string message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
        message += '.';
    }
    return message;
}

void ShowInfo(HWND owner, const std::string& caption, const std::string& text) {
    if (text.empty()) {
        return;
    }
    MessageBoxW(owner, Widen(ExpandCRLF(text)).c_str(), Widen(caption).c_str(), MB_OK);
}

void ShowErrorBox(HWND owner, const std::string& caption, const std::string& message) {
    MessageBoxW(owner, Widen(ErrorBoxText(message)).c_str(), Widen(caption).c_str(),
                MB_OK | MB_ICONERROR);
}

}  // namespace zephrant::win32
