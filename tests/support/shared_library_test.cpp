/*
 * Checks that LoadOnFirstUse hands out a table of library functions only when the library loads
 * and Resolve finds what it asks for. Each struct names its library in kFileName and fills its own
 * function pointers.
 */
#include "support/posix/shared_library.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zephrant {
namespace {

struct MathFunctions {
    static constexpr const char* kFileName = "libm.so.6";
    double (*cosine)(double) = nullptr;
    bool Resolve(const SharedLibrary& library) { return library.Resolve("cos", cosine); }
};

// The first lookup succeeds and the second fails, so a half-filled table must be refused.
struct MathWithAGap {
    static constexpr const char* kFileName = "libm.so.6";
    double (*cosine)(double) = nullptr;
    double (*missing)(double) = nullptr;
    bool Resolve(const SharedLibrary& library) {
        return library.Resolve("cos", cosine) && library.Resolve("zephrant_no_such_cos", missing);
    }
};

struct AbsentLibrary {
    static constexpr const char* kFileName = "libzephrant-absent.so.0";
    double (*cosine)(double) = nullptr;
    bool Resolve(const SharedLibrary& library) { return library.Resolve("cos", cosine); }
};

TEST(LoadOnFirstUse, KeepsOneCompleteTableAndRefusesAnIncompleteOne) {
    const MathFunctions* first = LoadOnFirstUse<MathFunctions>();
    ASSERT_NE(first, nullptr);
    EXPECT_DOUBLE_EQ(first->cosine(0.0), 1.0);
    // A second call must return the same table, not a new one.
    EXPECT_EQ(LoadOnFirstUse<MathFunctions>(), first);

    EXPECT_EQ(LoadOnFirstUse<MathWithAGap>(), nullptr);
    EXPECT_EQ(LoadOnFirstUse<AbsentLibrary>(), nullptr);
}

}  // namespace
}  // namespace zephrant
