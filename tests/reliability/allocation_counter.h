#pragma once

// Live heap use of this process as seen through operator new and delete,
// which allocation_counter.cpp replaces. A loop that neither leaks nor keeps
// growing a container leaves both figures where they were.

#include <cstddef>
#include <ostream>

namespace zephrant::testing {

struct HeapUse {
    std::size_t blocks = 0;
    std::size_t bytes = 0;
    bool operator==(const HeapUse&) const = default;
};

inline void PrintTo(const HeapUse& use, std::ostream* out) {
    *out << use.blocks << " blocks, " << use.bytes << " bytes";
}

HeapUse LiveHeap();

}  // namespace zephrant::testing
