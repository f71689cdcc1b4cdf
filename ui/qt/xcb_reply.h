#pragma once

// Owns a reply that libxcb allocated with malloc.

#include <cstdlib>
#include <memory>

namespace zephrant {

struct XcbFree {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, XcbFree>;

}  // namespace zephrant
