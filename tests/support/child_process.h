#pragma once

// Runs a helper program of the tests and collects what it prints.

#include <filesystem>
#include <string>
#include <vector>

namespace zephrant::testing {

struct ChildResult {
    int exitCode = -1;  // -1 when the child did not exit normally
    std::string output;
};

// Runs argv[0] with the process's environment plus the NAME=value entries of
// extraEnvironment (which replace variables of the same name), in folder when
// it is not empty. Waits for the child to end.
ChildResult RunChild(const std::vector<std::string>& argv,
                     const std::vector<std::string>& extraEnvironment = {},
                     const std::filesystem::path& folder = {});

}  // namespace zephrant::testing
