#pragma once

// The window's texts, the same in every front end; the controls' captions and
// tooltips are in the design (design.h). The tray's tooltip and the About
// text are the program's and live in support/messages.h.

#include "support/messages.h"

namespace zephrant::form {

// The title until the countdown writes its own.
inline constexpr const char* kDesignTitle = "QuarnTimer";
// The most of the tray's tooltip that the notification area keeps.
inline constexpr int kTrayHintMax = 127;
// The tray menu.
inline constexpr const char* kMenuRunText = "Run";
inline constexpr const char* kMenuExitText = "Exit";
inline constexpr const char* kMenuExitShortcut = "Alt+F4";
// The Browse dialog and its filters' names, "Applications" first; each front
// end gives them the patterns of its system.
inline constexpr const char* kBrowseTitle = "Choose a file...";
inline constexpr const char* kFilterApplications = "Applications";
inline constexpr const char* kFilterMultimedia = "Multimedia";
inline constexpr const char* kFilterAllFiles = "All files";

}  // namespace zephrant::form
