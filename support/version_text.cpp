/*
 * Unpacks two 32-bit words into four dotted decimals, with a fixed message when the executable's
 * version block cannot be read.
 */
#include "support/version_text.h"

#include <cstdio>

#include "support/platform.h"
#include "support/text.h"

namespace zephrant {

std::string FormatFileVersion(const FixedFileInfo& info) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%u.%u.%u.%u", info.fileVersionMS >> 16,
                  info.fileVersionMS & 0xFFFFu, info.fileVersionLS >> 16,
                  info.fileVersionLS & 0xFFFFu);
    return buffer;
}

std::string ProgramVersion() {
    FixedFileInfo info;
    if (!ReadFixedFileVersion(ProgramPath(), info)) {
        return kNoVersionText;
    }
    return FormatFileVersion(info);
}

std::string ProgramVersionShort() {
    const std::string version = ProgramVersion();
    return CopyRange(version, 1, LastPos(".", version) - 1);
}

}  // namespace zephrant
