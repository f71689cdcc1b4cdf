/*
 * Checks that FormatFileVersion splits two 32-bit words into four dotted decimals, high half
 * before low.
 */
#include "support/version_text.h"

#include <gtest/gtest.h>

namespace zephrant {
namespace {

TEST(FormatFileVersionTest, FourUnsignedNumbers) {
    FixedFileInfo info;
    info.fileVersionMS = 1u << 16 | 7u;
    info.fileVersionLS = 1u << 16 | 12u;
    info.productVersionMS = 9u << 16;  // not the file version: ignored
    EXPECT_EQ(FormatFileVersion(info), "1.7.1.12");

    // Halves with the top bit set must print as 65535, not as -1.
    info.fileVersionMS = 0xFFFFFFFFu;
    info.fileVersionLS = 0xFFFF0000u;
    EXPECT_EQ(FormatFileVersion(info), "65535.65535.65535.0");

    EXPECT_EQ(FormatFileVersion(FixedFileInfo{}), "0.0.0.0");
}

}  // namespace
}  // namespace zephrant
