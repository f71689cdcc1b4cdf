#pragma once

// The "Choose a file..." dialog of the Browse button.

#include <QString>
#include <QStringList>
#include <string>

class QFileDialog;

namespace zephrant {

// The three filters, "Applications" first, as the dialog lists them.
QStringList BrowseFilters();

// The patterns of the "Applications" filter; executable files count as
// applications as well.
QStringList ApplicationPatterns();

// Gives the dialog its filters, "Applications" chosen. Most programs on Linux
// carry no extension, so under "Applications" the dialog lists executable
// files besides those that match a pattern.
void SetBrowseFilters(QFileDialog& dialog);

// Where the dialog starts: the folder part of the target (up to and including
// its last "/") when that folder exists; empty (the dialog's own choice) for a
// bare name or a folder that is not there, such as a URL's; the program's
// folder when the target is empty.
std::string BrowseInitialFolder(const std::string& target, const std::string& programFolder);

}  // namespace zephrant
