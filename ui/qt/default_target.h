#pragma once

// The first-start target on Linux: a calculator, as on the program's home
// platform.

#include <string>

namespace zephrant {

// The first of gnome-calculator, kcalc, galculator, mate-calc, qalculate-gtk
// and xcalc that is an executable file in one of the folders of searchPath
// (a PATH value); "xcalc" when none is.
std::string DefaultCalculator(const std::string& searchPath);

}  // namespace zephrant
