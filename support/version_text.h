#pragma once

// The executable's version numbers as text for the About box.

#include <cstdint>
#include <string>

namespace zephrant {

// The fixed version block: 52 bytes, thirteen 32-bit fields, laid out the way
// executables carry it. Only the file version is used.
struct FixedFileInfo {
    std::uint32_t signature = 0;
    std::uint32_t structVersion = 0;
    std::uint32_t fileVersionMS = 0;  // major << 16 | minor
    std::uint32_t fileVersionLS = 0;  // release << 16 | build
    std::uint32_t productVersionMS = 0;
    std::uint32_t productVersionLS = 0;
    std::uint32_t fileFlagsMask = 0;
    std::uint32_t fileFlags = 0;
    std::uint32_t fileOS = 0;
    std::uint32_t fileType = 0;
    std::uint32_t fileSubtype = 0;
    std::uint32_t fileDateMS = 0;
    std::uint32_t fileDateLS = 0;
};
static_assert(sizeof(FixedFileInfo) == 52);

inline constexpr std::uint32_t kFixedFileInfoSignature = 0xFEEF04BD;
inline constexpr const char* kNoVersionText = "Cannot obtain version info!";

// "major.minor.release.build", each unsigned decimal.
std::string FormatFileVersion(const FixedFileInfo& info);

// The running executable's version, or kNoVersionText.
std::string ProgramVersion();

// ProgramVersion() cut before its last '.'; empty when it has none.
std::string ProgramVersionShort();

}  // namespace zephrant
