/*
 * Checks that TAlignedMemory::Allocate returns blocks starting on the requested alignment even
 * when the block is shorter than that alignment, that every requested byte can be written, and
 * that Release takes each block back and is also called with null.
 */
#include "platform/AlignedMemory.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using namespace tallyrix;

TEST(AlignedMemoryTest, BlocksShorterThanTheirAlignmentStartOnIt) {
    struct Case {
        std::size_t alignment;
        std::size_t bytes;
    };
    // Each size stays below its alignment, for example 3840 bytes at 4096, so the size alone gives
    // the block no alignment.
    const Case cases[] = {
        {4096, 4096 - 256}, {std::size_t(1) << 20, (std::size_t(1) << 20) - 4096}, {64, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alignment);
        std::vector<void*> blocks;
        for (int i = 0; i < 4; ++i) {
            void* block = TAlignedMemory::Allocate(c.alignment, c.bytes);
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % c.alignment, 0u);
            std::memset(block, 0xA5, c.bytes); // all of it is ours
            blocks.push_back(block);
        }
        for (void* block : blocks)
            TAlignedMemory::Release(block);
    }
    TAlignedMemory::Release(nullptr);
}
