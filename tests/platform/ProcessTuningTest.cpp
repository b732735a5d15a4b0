// The allocator settings are made inside the process: a freed heap stays with it, and nothing
// reaches the environment that the programs it starts would inherit.

#include "platform/ProcessTuning.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <malloc.h>
#include <string>
#include <vector>

namespace tallyrix {
namespace {

TEST(ProcessTuning, FreedHeapIsKeptAndNothingIsInherited) {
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

} // namespace
} // namespace tallyrix
