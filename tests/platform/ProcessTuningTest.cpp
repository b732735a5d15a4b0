// The allocator settings are made inside the process: a freed heap stays with it, and nothing
// reaches the environment that the programs it starts would inherit. A heap prepared for a large
// statement is kept, untouched and in ordinary pages.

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

// The size of the heap's mappings and whether the kernel holds any part of them in huge pages.
struct HeapMapping {
    std::size_t bytes = 0;
    bool huge = false;
};
HeapMapping HeapOfThisProcess() {
    std::ifstream maps("/proc/self/smaps");
    std::string line;
    HeapMapping found;
    bool heap = false;
    while (std::getline(maps, line)) {
        std::uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream head(line);
        if (line.find(" rw") != std::string::npos && (head >> std::hex >> from >> dash >> to) && dash == '-') {
            heap = line.find("[heap]") != std::string::npos;
            if (heap) found.bytes += to - from;
        } else if (heap && line.rfind("AnonHugePages:", 0) == 0) {
            found.huge = found.huge || std::stoul(line.substr(14)) != 0;
        }
    }
    return found;
}

bool HugePagesForEveryMapping() {
    std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string text;
    return std::getline(mode, text) && text.find("[always]") != std::string::npos;
}

TEST(ProcessTuning, PreparedHeapIsKeptInOrdinaryPages) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocator takes no settings";
#endif
    const std::size_t small = mallinfo2().arena;
    EXPECT_FALSE(TProcessTuning::PrepareHeap(std::size_t(2) << 20)) << "a small statement is not worth a region";
    EXPECT_EQ(mallinfo2().arena, small);

    const std::size_t wanted = std::size_t(96) << 20;
    ASSERT_TRUE(TProcessTuning::PrepareHeap(wanted));
    EXPECT_GE(mallinfo2().arena, wanted) << "the region was handed back instead of kept";
    EXPECT_GE(HeapOfThisProcess().bytes, wanted);
    // Nothing of it is touched yet: preparing costs no resident memory.
    EXPECT_LT(mallinfo2().uordblks, wanted / 4);

    // Small blocks allocated now come from the region; an equal or smaller request does
    // not grow the heap again.
    std::vector<char*> blocks;
    for (int i = 0; i < 16 * 1024; ++i) {
        blocks.push_back(static_cast<char*>(std::malloc(1000)));
        blocks.back()[0] = char(i);
    }
    const std::size_t arena = mallinfo2().arena;
    EXPECT_TRUE(TProcessTuning::PrepareHeap(wanted / 2));
    EXPECT_EQ(mallinfo2().arena, arena);
    // Touched, the region's pages are ordinary ones (unless the system puts every mapping in huge
    // pages): no fresh huge page for the kernel to find.
    if (!HugePagesForEveryMapping()) {
        EXPECT_FALSE(HeapOfThisProcess().huge);
    }
    for (char* block : blocks)
        std::free(block);
}

} // namespace
} // namespace tallyrix
