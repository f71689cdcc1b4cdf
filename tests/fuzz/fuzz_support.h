#pragma once

// Small helpers shared by the fuzz targets: a failed property aborts with a
// message, so libFuzzer (or the replay driver) reports the input; inputs that
// must reach the disk go to one scratch file per process.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zephrant::fuzz {

[[noreturn]] void Fail(const std::string& what);

inline void Require(bool holds, const std::string& what) {
    if (!holds) {
        Fail(what);
    }
}

// Text shown with escapes, for failure messages.
std::string Printable(std::string_view text);

// A file in a private scratch folder, removed at exit.
const std::string& ScratchFile();

// Replaces the scratch file's content.
void WriteScratch(std::string_view data);

// The scratch file's bytes ("" when it is missing).
std::string ReadScratch();

}  // namespace zephrant::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
