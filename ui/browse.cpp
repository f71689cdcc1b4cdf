#include "ui/browse.h"

#include <filesystem>
#include <system_error>

namespace zephrant {

QStringList BrowseFilters() {
    // Programs on Linux mostly carry no extension and cannot be matched by a
    // pattern; scripts, AppImages and desktop entries can.
    return {
        QStringLiteral("Applications (*.sh *.bash *.py *.pl *.rb *.AppImage *.appimage "
                       "*.desktop *.run *.bin *.exe *.bat *.cmd)"),
        QStringLiteral("Multimedia (*.mp3 *.avi *.wav *.snd *.mpg *.jpg *.bmp *.ogg *.oga "
                       "*.opus *.flac *.m4a *.aac *.mp4 *.mkv *.webm *.mov *.mpeg *.jpeg "
                       "*.png *.gif *.webp *.svg)"),
        QStringLiteral("All files (*)"),
    };
}

std::string BrowseInitialFolder(const std::string& target, const std::string& programFolder) {
    if (target.empty()) {
        return programFolder;
    }
    const auto slash = target.find_last_of('/');
    if (slash == std::string::npos) {
        return {};
    }
    std::string folder = target.substr(0, slash + 1);
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        return {};
    }
    return folder;
}

}  // namespace zephrant
