#pragma once

// The program's own texts and the rules of its message boxes, the same in
// every front end.

#include <string>
#include <string_view>

namespace zephrant {

// The tray icon's tooltip.
inline constexpr const char* kTrayHint = "QuarnTimer  [by QuarnDesign]";

// The About box's text, CRLF tokens not yet expanded.
std::string AboutText();

// The caption of every box: the file name up to its first ".", every ASCII
// letter after the first in lower case.
std::string ApplicationTitle(std::string_view fileName);

// ApplicationTitle of the running executable.
std::string ProgramTitle();

// A message as the error box shows it: with a final "." when its last
// character sorts after ".".
std::string ErrorBoxText(std::string message);

}  // namespace zephrant
