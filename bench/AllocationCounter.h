#pragma once
// Counts every heap allocation of a benchmark program: the C library's allocation calls
// (malloc, calloc, realloc and the aligned forms) are replaced with counting versions over the
// C library's own, so what Bullet's aligned arrays, the C libraries and the standard library take
// is counted alike; the global operator new and delete go through them. The definitions are not
// inline: include this header in the one source file of a benchmark program, never in a shared
// one. Under AddressSanitizer, which owns the C allocation calls, only operator new is counted.
//
// Allocations made while an object is being made or destroyed (Platform::ObjectLifecycle's depth
// is above zero) are also counted apart, so a figure can leave them out.
//
// Tracing (opt-in): with TT_ALLOC_TRACE=N in the environment, a program that calls
// BenchAllocations::StartTrace() / StopTrace() around a stretch records the call stack of every
// allocation in it that is not part of making or destroying an object, and PrintTrace() prints
// the N most frequent stacks (with file and line through addr2line when it is installed).
#include "platform/core/ObjectLifecycle.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
#include <new>
#include <unistd.h>

// The replaced deletes free what the replaced news got from malloc.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace BenchAllocations {
inline std::atomic<long long> count{0};
inline std::atomic<long long> lifecycleCount{0};
// Allocations made since the program started.
inline long long Count() {
    return count.load(std::memory_order_relaxed);
}
// Of those, the ones made while an object was being made or destroyed.
inline long long LifecycleCount() {
    return lifecycleCount.load(std::memory_order_relaxed);
}

namespace Trace {
constexpr int kDepth = 24;
constexpr int kSkip = 2; // Record and Note
constexpr std::size_t kSlots = 4096;
struct Stack {
    std::uint64_t hash = 0;
    long long hits = 0;
    int depth = 0;
    void* frames[kDepth];
};
inline Stack stacks[kSlots];
inline bool armed = false;
inline long long dropped = 0;
inline thread_local bool busy = false;

inline int Wanted() {
    const char* v = std::getenv("TT_ALLOC_TRACE");
    if (!v || !*v)
        return 0;
    const int n = std::atoi(v);
    return n > 0 ? n : 20;
}

inline void Record() {
    if (busy)
        return;
    busy = true;
    void* frames[kDepth + kSkip];
    const int n = ::backtrace(frames, kDepth + kSkip);
    std::uint64_t h = 1469598103934665603ull;
    for (int i = kSkip; i < n; ++i)
        h = (h ^ reinterpret_cast<std::uintptr_t>(frames[i])) * 1099511628211ull;
    h |= 1;
    for (std::size_t probe = 0; probe < kSlots; ++probe) {
        Stack& s = stacks[(h + probe) % kSlots];
        if (s.hash == h) {
            ++s.hits;
            busy = false;
            return;
        }
        if (s.hash == 0) {
            s.hash = h;
            s.hits = 1;
            s.depth = std::max(0, n - kSkip);
            std::memcpy(s.frames, frames + kSkip, sizeof(void*) * static_cast<std::size_t>(s.depth));
            busy = false;
            return;
        }
    }
    ++dropped;
    busy = false;
}
} // namespace Trace

// Starts recording stacks (only when TT_ALLOC_TRACE asks for it), forgetting earlier ones.
inline void StartTrace() {
    if (Trace::Wanted() <= 0)
        return;
    void* warm[4];
    ::backtrace(warm, 4); // loads the unwinder before the first recorded allocation
    for (Trace::Stack& s : Trace::stacks)
        s = {};
    Trace::dropped = 0;
    Trace::armed = true;
}
inline void StopTrace() {
    Trace::armed = false;
}

// The "function at file:line" of each address of `frames` (one addr2line run a module), or the
// module and offset when addr2line cannot tell.
inline void Symbolize(void* const* frames, std::size_t n, char (*lines)[320]) {
    struct Where {
        const char* module;
        std::uintptr_t offset;
    };
    static Where where[Trace::kSlots];
    n = std::min(n, Trace::kSlots);
    for (std::size_t i = 0; i < n; ++i) {
        Dl_info info{};
        where[i] = {nullptr, 0};
        std::snprintf(lines[i], sizeof lines[i], "%p\n", frames[i]);
        if (::dladdr(frames[i], &info) && info.dli_fname) {
            // Return addresses point after the call; step back one byte to land in it.
            where[i] = {info.dli_fname, reinterpret_cast<std::uintptr_t>(frames[i]) -
                                            reinterpret_cast<std::uintptr_t>(info.dli_fbase) - 1};
            std::snprintf(lines[i], sizeof lines[i], "%s (%s+0x%zx)\n", info.dli_sname ? info.dli_sname : "?",
                          info.dli_fname, static_cast<std::size_t>(where[i].offset));
        }
    }
    static bool done[Trace::kSlots];
    std::fill(done, done + n, false);
    static char command[1 << 16];
    for (std::size_t first = 0; first < n; ++first) {
        if (done[first] || !where[first].module)
            continue;
        const char* module = where[first].module;
        int used = std::snprintf(command, sizeof command, "addr2line -C -f -p -e '%s'", module);
        std::size_t batch[512];
        std::size_t count = 0;
        for (std::size_t i = first; i < n && count < 512; ++i)
            if (!done[i] && where[i].module && std::strcmp(where[i].module, module) == 0) {
                used += std::snprintf(command + used, sizeof command - static_cast<std::size_t>(used),
                                      " 0x%zx", static_cast<std::size_t>(where[i].offset));
                batch[count++] = i;
                done[i] = true;
            }
        std::snprintf(command + used, sizeof command - static_cast<std::size_t>(used), " 2>/dev/null");
        if (FILE* p = ::popen(command, "r")) {
            static char line[1 << 14];
            for (std::size_t k = 0; k < count && std::fgets(line, sizeof line, p); ++k) {
                // One line an address: the rest of an overlong one is read past.
                for (int c = 0; !std::strchr(line, '\n') && c != EOF && c != '\n';)
                    c = std::fgetc(p);
                if (std::strncmp(line, "??", 2) != 0) {
                    const std::size_t keep = std::min(std::strlen(line), sizeof lines[batch[k]] - 1);
                    std::memcpy(lines[batch[k]], line, keep);
                    lines[batch[k]][keep] = 0;
                    const std::size_t len = std::strlen(lines[batch[k]]);
                    if (lines[batch[k]][len - 1] != '\n')
                        lines[batch[k]][len - 1] = '\n';
                }
            }
            ::pclose(p);
        }
    }
}

// Prints the most frequent recorded stacks to stderr, with their share a frame, each up to the
// benchmark library's own frames.
inline void PrintTrace(const char* title, long long frames) {
    const int wanted = Trace::Wanted();
    if (wanted <= 0)
        return;
    static Trace::Stack* order[Trace::kSlots];
    std::size_t used = 0;
    long long total = 0;
    for (Trace::Stack& s : Trace::stacks)
        if (s.hash) {
            order[used++] = &s;
            total += s.hits;
        }
    std::sort(order, order + used,
              [](const Trace::Stack* a, const Trace::Stack* b) { return a->hits > b->hits; });
    used = std::min(used, static_cast<std::size_t>(wanted));
    static void* all[Trace::kSlots];
    static char lines[Trace::kSlots][320];
    std::size_t n = 0;
    for (std::size_t k = 0; k < used; ++k)
        for (int i = 0; i < order[k]->depth && n < Trace::kSlots; ++i)
            all[n++] = order[k]->frames[i];
    Symbolize(all, n, lines);
    std::fprintf(stderr, "\n=== allocations outside object making/destroying: %s: %lld in %lld frames%s\n",
                 title, total, frames, Trace::dropped ? " (some stacks dropped)" : "");
    std::size_t at = 0;
    for (std::size_t k = 0; k < used; ++k) {
        const Trace::Stack& s = *order[k];
        std::fprintf(stderr, "--- %lld allocations (%.3f a frame)\n", s.hits,
                     frames ? static_cast<double>(s.hits) / static_cast<double>(frames) : 0.0);
        bool cut = false;
        for (int i = 0; i < s.depth && at < n; ++i, ++at) {
            cut = cut || std::strstr(lines[at], "benchmark::") != nullptr;
            if (!cut)
                std::fprintf(stderr, "    %s", lines[at]);
        }
    }
}
} // namespace BenchAllocations

#if defined(__SANITIZE_ADDRESS__)
#define TT_COUNT_OPERATOR_NEW_ONLY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TT_COUNT_OPERATOR_NEW_ONLY 1
#endif
#endif

namespace BenchAllocations {
// One allocation request, from whatever allocates.
inline void Note() {
    count.fetch_add(1, std::memory_order_relaxed);
    if (Platform::ObjectLifecycle::depth > 0)
        lifecycleCount.fetch_add(1, std::memory_order_relaxed);
    else if (Trace::armed)
        Trace::Record();
}
} // namespace BenchAllocations

#if !defined(TT_COUNT_OPERATOR_NEW_ONLY)
// The C library's own allocator, which the counting versions below hand every request on to.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

extern "C" void* malloc(std::size_t n) {
    BenchAllocations::Note();
    return __libc_malloc(n);
}
extern "C" void* calloc(std::size_t n, std::size_t size) {
    BenchAllocations::Note();
    return __libc_calloc(n, size);
}
// Growing or shrinking a block in place is still a request to the heap: counted.
extern "C" void* realloc(void* p, std::size_t n) {
    BenchAllocations::Note();
    return __libc_realloc(p, n);
}
extern "C" void* memalign(std::size_t alignment, std::size_t n) {
    BenchAllocations::Note();
    return __libc_memalign(alignment, n);
}
extern "C" void* aligned_alloc(std::size_t alignment, std::size_t n) {
    BenchAllocations::Note();
    return __libc_memalign(alignment, n);
}
extern "C" int posix_memalign(void** out, std::size_t alignment, std::size_t n) {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    BenchAllocations::Note();
    void* p = __libc_memalign(alignment, n);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}
extern "C" void* valloc(std::size_t n) {
    BenchAllocations::Note();
    return __libc_memalign(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)), n);
}
extern "C" void free(void* p) {
    __libc_free(p);
}
#endif

// The replaced deletes free what the replaced news got from malloc.
void* operator new(std::size_t n) {
#if defined(TT_COUNT_OPERATOR_NEW_ONLY)
    BenchAllocations::Note();
#endif
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
// The non-throwing forms (the standard library's temporary buffers use them) count and allocate
// alike, so that every delete below frees what malloc gave.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return operator new(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return operator new(n, std::nothrow);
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
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
