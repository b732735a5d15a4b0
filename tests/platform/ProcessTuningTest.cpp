// The allocator settings are made inside the process: a freed heap stays with it, and nothing
// reaches the environment that the programs it starts would inherit. A heap prepared for a large
// statement is marked for huge pages and kept.

#include "platform/ProcessTuning.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <malloc.h>
#include <sstream>
#include <string>
#include <vector>

namespace tallyrix {
namespace {

TEST(ProcessTuning, FreedHeapIsKeptAndNothingIsInherited) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocator takes no settings";
#endif
    const auto tunables = [] {
        const char* value = std::getenv("GLIBC_TUNABLES");
        return value ? std::string(value) : std::string("(unset)");
    };
    const std::string before = tunables();
    TProcessTuning::TuneAllocator();
    EXPECT_EQ(tunables(), before) << "the settings must not go through the environment";

    // 64 MB in small blocks, freed from the top down: with the default trim threshold the heap
    // would shrink back to a few hundred kilobytes.
    std::vector<char*> blocks;
    for (int i = 0; i < 64 * 1024; ++i) {
        blocks.push_back(static_cast<char*>(std::malloc(1000)));
        blocks.back()[0] = char(i);
    }
    const std::size_t grown = mallinfo2().arena;
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        std::free(*it);
    ASSERT_GE(grown, std::size_t(60) << 20);
    EXPECT_GE(mallinfo2().arena, std::size_t(60) << 20) << "the freed heap was handed back";
}

// The largest region of the heap that carries the kernel's huge-page mark ("hg"), in bytes.
std::size_t LargestHugePageHeapRegion() {
    std::ifstream maps("/proc/self/smaps");
    std::string line;
    std::size_t largest = 0, size = 0;
    bool heap = false;
    while (std::getline(maps, line)) {
        std::uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream head(line);
        if (line.find(" rw") != std::string::npos && (head >> std::hex >> from >> dash >> to) && dash == '-') {
            heap = line.find("[heap]") != std::string::npos;
            size = to - from;
        } else if (heap && line.rfind("VmFlags:", 0) == 0 && line.find(" hg") != std::string::npos) {
            largest = std::max(largest, size);
        }
    }
    return largest;
}

bool KernelOffersHugePages() {
    std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string text;
    return std::getline(mode, text) && text.find("[never]") == std::string::npos;
}

TEST(ProcessTuning, PreparedHeapIsMarkedForHugePagesAndKept) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocator takes no settings";
#endif
    if (!KernelOffersHugePages()) GTEST_SKIP() << "this kernel offers no huge pages";
    EXPECT_FALSE(TProcessTuning::PrepareHeap(std::size_t(2) << 20)) << "a small statement is not worth a region";
    EXPECT_EQ(LargestHugePageHeapRegion(), 0u);

    const std::size_t wanted = std::size_t(96) << 20;
    ASSERT_TRUE(TProcessTuning::PrepareHeap(wanted));
    // The region is advised in whole 2 MB pages inside the block the heap grew by.
    EXPECT_GE(LargestHugePageHeapRegion(), wanted - (std::size_t(4) << 20));
    EXPECT_GE(mallinfo2().arena, wanted) << "the region was handed back instead of kept";
    // Nothing of it is touched yet: preparing costs no resident memory.
    EXPECT_LT(mallinfo2().uordblks, wanted / 4);

    // Small blocks allocated now come from the marked region; an equal or smaller request does
    // not grow the heap again.
    std::vector<char*> blocks;
    for (int i = 0; i < 16 * 1024; ++i) {
        blocks.push_back(static_cast<char*>(std::malloc(1000)));
        blocks.back()[0] = char(i);
    }
    const std::size_t arena = mallinfo2().arena;
    EXPECT_TRUE(TProcessTuning::PrepareHeap(wanted / 2));
    EXPECT_EQ(mallinfo2().arena, arena);
    for (char* block : blocks)
        std::free(block);
}

} // namespace
} // namespace tallyrix
