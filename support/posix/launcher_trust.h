#pragma once

// Launchers (.desktop files) as targets, and which of them may start their
// application: a launcher runs whatever its Exec line says, so one that came
// from elsewhere (a download, someone else's file) is not started, as the
// desktop's file manager would not start it without asking.

#include <string>

namespace zephrant {

// Whether path's name ends in ".desktop", in any case.
bool HasLauncherName(const std::string& path);

// Whether the launcher at path may start its application: it lies in an
// applications folder of the XDG data folders (where the desktop's menus
// find theirs, subfolders included; the file itself, links resolved), or it
// is executable for us and owned by us or by root.
bool IsTrustedLauncher(const std::string& path);

}  // namespace zephrant
