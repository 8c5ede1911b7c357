#pragma once
// Counts heap allocations, per thread: include in exactly one benchmark source.
// Allocations() is the calling thread's count, so a frame measured on the main thread is
// not charged with what a worker (textures made in the background) allocates meanwhile.
#include <cstdlib>
#include <new>

// The replaced operators pair malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace vm::bench {
inline thread_local long t_allocations = 0;
inline long Allocations() {
    return t_allocations;
}
}  // namespace vm::bench

void* operator new(std::size_t n) {
    ++vm::bench::t_allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    ++vm::bench::t_allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
