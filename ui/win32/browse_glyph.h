#pragma once

// The Browse button's picture: a small folder, drawn at the size the
// monitor's dpi asks for instead of scaling a fixed bitmap.

#include "ui/win32/win_handles.h"

namespace zephrant::win32 {

// A size x size icon of an open folder with a transparent background.
UniqueIcon MakeFolderIcon(int size);

}  // namespace zephrant::win32
