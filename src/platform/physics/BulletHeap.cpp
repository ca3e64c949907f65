// Bullet's memory, kept for reuse (internal to the physics folder).
//
// Bullet takes memory from the heap for things that come and go during play: broadphase tree
// nodes when a proxy moves between its moving and resting sets, collision objects and shapes of
// colliders placed again after being switched off or reshaped, collision algorithms beyond its
// own pools, and its temporary arrays. All of it goes through Bullet's one allocation hook, which
// is pointed here from the program's start, before any Bullet object exists: a freed block waits
// on a free list of its size for the next request of that size, so once play has reached its
// working set, nothing in the physics step asks the heap for memory again.
//
// Blocks up to kSmallMax bytes come in kStep-byte sizes, cut from chunks of kChunk bytes; larger
// ones come in powers of two up to 16 MB; anything larger goes to the heap and back. Bullet's
// lists grow by doubling as play reaches a new most of pairs, manifolds or islands, so at the
// first request every small size gets a chunk and every size from 2 KB to 256 KB some blocks of
// stock: such a growth in the middle of a match finds its block waiting. The stock is about 5 MB
// of address space, of which only the pages in use become resident. The lists keep at
// most what was in use at the busiest moment of each size and give nothing back before the
// program ends.
#include <LinearMath/btAlignedAllocator.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace Platform::PhysicsDetail {
namespace {

// Every block starts with its size class; 16 bytes keep the alignment that malloc gives.
constexpr std::size_t kHeader = 16;
constexpr std::size_t kStep = 16;
constexpr std::size_t kSmallMax = 1024;
constexpr std::size_t kSmallClasses = kSmallMax / kStep;
constexpr std::size_t kChunk = 16 * 1024;
constexpr int kLargeShiftMin = 11; // 2 KB
constexpr int kLargeShiftMax = 24; // 16 MB
constexpr int kStockShiftMax = 18; // 256 KB
// Blocks of stock of each size from 2 KB to 256 KB: 16 of each up to 64 KB, 4 of the larger.
constexpr int StockBlocks(int shift) {
    return shift <= 16 ? 16 : 4;
}
constexpr std::size_t kClasses = kSmallClasses + (kLargeShiftMax - kLargeShiftMin + 1);
constexpr std::uint32_t kUnpooled = 0xFFFFFFFFu;

struct FreeBlock {
    FreeBlock* next;
};
struct SizeClass {
    FreeBlock* free = nullptr;
    char* cut = nullptr; // the small sizes' current chunk: next block to cut, and its end
    char* end = nullptr;
};

// Bullet runs on the main thread, but nothing stops a tool from stepping a world of its own on
// another: the lists are guarded.
constinit std::mutex lock;
constinit SizeClass classes[kClasses] = {};
constinit bool stocked = false;

std::uint32_t ClassOf(std::size_t total) {
    if (total <= kSmallMax)
        return static_cast<std::uint32_t>((total + kStep - 1) / kStep - 1);
    int shift = kLargeShiftMin;
    while (shift <= kLargeShiftMax && (std::size_t{1} << shift) < total)
        ++shift;
    return shift > kLargeShiftMax
               ? kUnpooled
               : static_cast<std::uint32_t>(kSmallClasses + static_cast<std::size_t>(shift - kLargeShiftMin));
}

std::size_t SizeOf(std::uint32_t c) {
    return c < kSmallClasses ? (c + 1) * kStep : std::size_t{1} << (kLargeShiftMin + (c - kSmallClasses));
}

void NewChunk(SizeClass& k) {
    k.cut = static_cast<char*>(std::malloc(kChunk));
    k.end = k.cut ? k.cut + kChunk : nullptr;
}

// The first request stocks every size (lock held).
void Stock() {
    stocked = true;
    for (std::uint32_t c = 0; c < kSmallClasses; ++c)
        NewChunk(classes[c]);
    for (int shift = kLargeShiftMin; shift <= kStockShiftMax; ++shift) {
        const auto c =
            static_cast<std::uint32_t>(kSmallClasses + static_cast<std::size_t>(shift - kLargeShiftMin));
        for (int i = 0; i < StockBlocks(shift); ++i)
            if (auto* f = static_cast<FreeBlock*>(std::malloc(SizeOf(c)))) {
                f->next = classes[c].free;
                classes[c].free = f;
            }
    }
}

void* Allocate(std::size_t size) {
    const std::size_t total = size + kHeader;
    const std::uint32_t c = ClassOf(total);
    void* block = nullptr;
    if (c == kUnpooled) {
        block = std::malloc(total);
    } else {
        std::lock_guard<std::mutex> guard(lock);
        if (!stocked)
            Stock();
        SizeClass& k = classes[c];
        if (k.free) {
            block = k.free;
            k.free = k.free->next;
        } else if (c < kSmallClasses) {
            const std::size_t bytes = SizeOf(c);
            if (!k.cut || static_cast<std::size_t>(k.end - k.cut) < bytes)
                NewChunk(k); // the rest of the old chunk is too small for one more block
            if (k.cut) {
                block = k.cut;
                k.cut += bytes;
            }
        } else {
            block = std::malloc(SizeOf(c));
        }
    }
    if (!block)
        return nullptr; // Bullet's own allocator returns null alike
    *static_cast<std::uint32_t*>(block) = c;
    return static_cast<char*>(block) + kHeader;
}

void Release(void* memory) {
    if (!memory)
        return;
    void* block = static_cast<char*>(memory) - kHeader;
    const std::uint32_t c = *static_cast<std::uint32_t*>(block);
    if (c == kUnpooled) {
        std::free(block);
        return;
    }
    std::lock_guard<std::mutex> guard(lock);
    auto* f = static_cast<FreeBlock*>(block);
    f->next = classes[c].free;
    classes[c].free = f;
}

// Installed before any other static object of the program is made, so every block Bullet frees
// came from Allocate. Under AddressSanitizer Bullet keeps the heap, so that a use of a freed
// block is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kReuse = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kReuse = false;
#else
constexpr bool kReuse = true;
#endif
#else
constexpr bool kReuse = true;
#endif
struct Installer {
    Installer() {
        if (kReuse)
            btAlignedAllocSetCustom(&Allocate, &Release);
    }
};
__attribute__((init_priority(101))) Installer installer;

} // namespace
} // namespace Platform::PhysicsDetail
