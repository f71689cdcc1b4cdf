#pragma once

// The program's pictures, from PNGs rendered at build time in the sizes the
// window, the tray and the browse button pick from.

#include <QIcon>

namespace zephrant {

QIcon ProgramIcon();
QIcon BrowseIcon();

}  // namespace zephrant
