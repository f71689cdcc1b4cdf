// Plays one tone with BeepTone: frequency and duration from the arguments.
// Prints whether a libpulse-simple is loaded into the process afterwards.

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "support/platform.h"

int main(int argc, char* argv[]) {
    if (argc != 3) {
        return 2;
    }
    zephrant::BeepTone(std::atoi(argv[1]), std::atoi(argv[2]));
    std::ifstream maps("/proc/self/maps");
    bool loaded = false;
    for (std::string line; std::getline(maps, line);) {
        loaded = loaded || line.find("/libpulse-simple.so") != std::string::npos;
    }
    std::cout << (loaded ? "loaded" : "not loaded") << std::endl;
    return 0;
}
