/*
 * Probes the file system for known calculators and returns a bare program name, never a path, even
 * when nothing is found.
 */
#include "ui/qt/default_target.h"

#include <unistd.h>

#include <array>
#include <filesystem>
#include <sstream>
#include <system_error>

namespace zephrant {

std::string DefaultCalculator(const std::string& searchPath) {
    constexpr std::array kCalculators = {"gnome-calculator", "kcalc",         "galculator",
                                         "mate-calc",        "qalculate-gtk", "xcalc"};
    // Names outside, folders inside: with "/a:/b", kcalc in /a loses to gnome-calculator in /b.
    for (const char* name : kCalculators) {
        std::istringstream folders(searchPath);
        std::string folder;
        while (std::getline(folders, folder, ':')) {
            if (folder.empty()) {
                continue;  // the current folder is no place to look for a program
            }
            const std::filesystem::path candidate = std::filesystem::path(folder) / name;
            std::error_code error;
            // A searchable directory also passes X_OK, hence the file test; the error_code keeps
            // unreadable folders from throwing.
            if (std::filesystem::is_regular_file(candidate, error) &&
                ::access(candidate.c_str(), X_OK) == 0) {
                return name;
            }
        }
    }
    return "xcalc";
}

}  // namespace zephrant
