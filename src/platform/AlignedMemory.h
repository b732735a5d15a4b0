#pragma once

#include <cstddef>

namespace tallyrix {

// Blocks of the general heap aligned to a large power of two, for the allocators of our own (the
// transactions' slot pool): an address inside a block finds the block's start by clearing its low
// bits. Coming from the heap, they reuse what the program freed before (the lines of a statement
// already parsed) and are reused after.
class TAlignedMemory {
public:
    TAlignedMemory() = delete;
    // `bytes` aligned to `alignment` (a power of two, at least the size of a pointer); null when
    // the heap has no room.
    static void* Allocate(std::size_t alignment, std::size_t bytes);
    // Gives back a block that Allocate handed out.
    static void Release(void* block);
};

} // namespace tallyrix
