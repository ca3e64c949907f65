#pragma once
// Counts every heap allocation of a benchmark program by replacing the global operator new and
// delete with counting versions over malloc/free. The definitions are not inline: include this
// header in the one source file of a benchmark program, never in a shared one.
#include <atomic>
#include <cstdlib>
#include <new>

// The replaced deletes free what the replaced news got from malloc.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace BenchAllocations {
inline std::atomic<long long> count{0};
// Allocations made since the program started.
inline long long Count() {
    return count.load(std::memory_order_relaxed);
}
} // namespace BenchAllocations

void* operator new(std::size_t n) {
    BenchAllocations::count.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
