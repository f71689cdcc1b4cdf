// Prints the version texts of its own executable, which carries no version
// block: the tests read the fallback from here.

#include <cstdio>

#include "support/version_text.h"

int main() {
    std::printf("%s\n%s\n", zephrant::ProgramVersion().c_str(),
                zephrant::ProgramVersionShort().c_str());
    return 0;
}
