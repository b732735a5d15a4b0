#include "platform/ProcessTuning.h"

#include <algorithm>
#include <cstdlib>

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#endif

// The sanitizers bring their own allocator: the C library's settings do not reach it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TALLYRIX_FOREIGN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define TALLYRIX_FOREIGN_ALLOCATOR 1
#endif
#endif

namespace tallyrix {

namespace {
#if defined(__linux__) && defined(__GLIBC__) && !defined(TALLYRIX_FOREIGN_ALLOCATOR)
constexpr std::size_t kTrimThreshold = std::size_t(256) << 20;
constexpr std::size_t kTopPad = std::size_t(64) << 20;
constexpr std::size_t kSmallestWorthIt = std::size_t(4) << 20;
// The trim threshold is an int: the region, its slack and the top pad stay below 2 GB.
constexpr std::size_t kLargest = std::size_t(1) << 30;
constexpr int kDefaultMappedBlocks = 65536; // the C library's own limit of separately mapped blocks
std::size_t gPrepared = 0;
#endif
} // namespace

void TProcessTuning::TuneAllocator() {
#if defined(__linux__) && defined(__GLIBC__) && !defined(TALLYRIX_FOREIGN_ALLOCATOR)
    // Setting either value also fixes the threshold above which blocks get their own mapping
    // (128 KB); it stays at that default, so large buffers still go back to the system when freed.
    mallopt(M_TOP_PAD, static_cast<int>(kTopPad));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(kTrimThreshold));
#endif
}

bool TProcessTuning::PrepareHeap(std::size_t bytes) {
#if defined(__linux__) && defined(__GLIBC__) && !defined(TALLYRIX_FOREIGN_ALLOCATOR)
    if (bytes < kSmallestWorthIt) return false;
    bytes = std::min(bytes, kLargest);
    if (bytes <= gPrepared) return true;
    // The freed region must stay at the heap's top rather than be trimmed away at once: the top
    // then holds the region, the pad the heap grew by and what was free there before.
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(std::max(kTrimThreshold, bytes + bytes / 2 + kTopPad)));
    // One block of that size would otherwise get a mapping of its own, gone again when freed;
    // with separate mappings switched off for this one request it comes from the heap.
    mallopt(M_MMAP_MAX, 0);
    void* block = std::malloc(bytes);
    mallopt(M_MMAP_MAX, kDefaultMappedBlocks);
    if (!block) return false;
    std::free(block);
    gPrepared = bytes;
    return true;
#else
    (void)bytes;
    return false;
#endif
}

} // namespace tallyrix
