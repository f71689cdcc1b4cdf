#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace zephrant::testing {

// The lines of text that hold something, without their line ends: the layout
// that every edition's routines agree on (the system's own write CR LF and
// may drop blank lines).
inline std::vector<std::string> FilledLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

}  // namespace zephrant::testing
