/*
 * Replaces the global operator new and delete to keep running totals of live blocks and bytes. The
 * operators pass through Allocate and Release, which work as a pair: one stores the size in front
 * of the caller's part, the other steps back to it.
 */
#include "tests/reliability/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace zephrant::testing {
namespace {

std::atomic<std::size_t> liveBlocks{0};
std::atomic<std::size_t> liveBytes{0};

// Each block carries its size in front, kept at the strictest fundamental
// alignment so the caller's part stays aligned.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* Allocate(std::size_t size) {
    void* block = std::malloc(size + kHeader);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    *static_cast<std::size_t*>(block) = size;
    // Reached only once malloc has succeeded, so a failed request changes neither total; the
    // header's own bytes are not counted.
    liveBlocks.fetch_add(1, std::memory_order_relaxed);
    liveBytes.fetch_add(size, std::memory_order_relaxed);
    return static_cast<char*>(block) + kHeader;
}

void Release(void* pointer) {
    if (pointer == nullptr) {
        return;
    }
    void* block = static_cast<char*>(pointer) - kHeader;
    liveBlocks.fetch_sub(1, std::memory_order_relaxed);
    // The size lies inside the block, so it must be read before free.
    liveBytes.fetch_sub(*static_cast<std::size_t*>(block), std::memory_order_relaxed);
    std::free(block);
}

}  // namespace

HeapUse LiveHeap() {
    return {liveBlocks.load(), liveBytes.load()};
}

}  // namespace zephrant::testing

void* operator new(std::size_t size) {
    return zephrant::testing::Allocate(size);
}
void* operator new[](std::size_t size) {
    return zephrant::testing::Allocate(size);
}
void operator delete(void* pointer) noexcept {
    zephrant::testing::Release(pointer);
}
void operator delete[](void* pointer) noexcept {
    zephrant::testing::Release(pointer);
}
// The size passed in is ignored; the stored one is subtracted.
void operator delete(void* pointer, std::size_t) noexcept {
    zephrant::testing::Release(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept {
    zephrant::testing::Release(pointer);
}
