#include "platform/AlignedMemory.h"

#include <cstdlib>

#if defined(_WIN32)
#include <malloc.h>
#endif

namespace tallyrix {

void* TAlignedMemory::Allocate(std::size_t alignment, std::size_t bytes) {
#if defined(_WIN32)
    return _aligned_malloc(bytes, alignment);
#else
    // Unlike aligned_alloc, the size need not be a multiple of the alignment.
    void* block = nullptr;
    return posix_memalign(&block, alignment, bytes) == 0 ? block : nullptr;
#endif
}

void TAlignedMemory::Release(void* block) {
#if defined(_WIN32)
    _aligned_free(block);
#else
    std::free(block);
#endif
}

} // namespace tallyrix
