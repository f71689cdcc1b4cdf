// Plays one tone with BeepTone: frequency and duration from the arguments.

#include <cstdlib>

#include "support/platform.h"

int main(int argc, char* argv[]) {
    if (argc != 3) {
        return 2;
    }
    zephrant::BeepTone(std::atoi(argv[1]), std::atoi(argv[2]));
    return 0;
}
