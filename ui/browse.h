#pragma once

// The "Choose a file..." dialog of the Browse button.

#include <QString>
#include <QStringList>
#include <string>

namespace zephrant {

inline constexpr const char* kBrowseTitle = "Choose a file...";

// The three filters, "Applications" first.
QStringList BrowseFilters();

// Where the dialog starts: the folder part of the target (up to and including
// its last "/") when that folder exists; empty (the dialog's own choice) for a
// bare name or a folder that is not there, such as a URL's; the program's
// folder when the target is empty.
std::string BrowseInitialFolder(const std::string& target, const std::string& programFolder);

}  // namespace zephrant
