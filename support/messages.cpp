/*
 * Builds the About text, the box captions and the error wording as plain strings, leaving their
 * display to the caller.
 */
#include "support/messages.h"

#include "support/platform.h"
#include "support/version_text.h"

namespace zephrant {

std::string AboutText() {
    return "Zephrant CRLF This incredibly small utility will start an application/alarm at every "
           "x minutes. CRLF Version: " +
           ProgramVersionShort();
}

std::string ApplicationTitle(std::string_view fileName) {
    std::string title(fileName.substr(0, fileName.find('.')));
    // Starting at 1 keeps the first character as it is: "MyTool.v2.exe" gives "Mytool".
    for (std::size_t i = 1; i < title.size(); ++i) {
        if (title[i] >= 'A' && title[i] <= 'Z') {
            title[i] = static_cast<char>(title[i] - 'A' + 'a');
        }
    }
    return title;
}

std::string ProgramTitle() {
    const std::string path = ProgramPath();
    // The folder ends in its separator, so dropping its length leaves the file name.
    return ApplicationTitle(std::string_view(path).substr(ProgramFolder().size()));
}

std::string ErrorBoxText(std::string message) {
    // Unsigned, so a final non-ASCII byte also gains the period; "!" and ")" sort lower and stay.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
        message += '.';
    }
    return message;
}

}  // namespace zephrant
