// Plays tones with one TonePlayer: a frequency and a duration per pair of
// arguments, then Finish. With ZEPHRANT_PROBE_TIMES set it prints, for each
// tone, the milliseconds from the start to its return. Prints at the end
// whether a libpulse is loaded into the process.

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "support/platform.h"

int main(int argc, char* argv[]) {
    if (argc < 3 || argc % 2 == 0) {
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const bool times = std::getenv("ZEPHRANT_PROBE_TIMES") != nullptr;
    {
        zephrant::TonePlayer player;
        for (int i = 1; i + 1 < argc; i += 2) {
            player.Play(std::atoi(argv[i]), std::atoi(argv[i + 1]));
            if (times) {
                const std::chrono::duration<double, std::milli> spent =
                    std::chrono::steady_clock::now() - start;
                std::cout << "tone " << spent.count() << std::endl;
            }
        }
        player.Finish();
    }
    std::ifstream maps("/proc/self/maps");
    bool loaded = false;
    for (std::string line; std::getline(maps, line);) {
        loaded = loaded || line.find("/libpulse.so") != std::string::npos;
    }
    std::cout << (loaded ? "loaded" : "not loaded") << std::endl;
    return 0;
}
