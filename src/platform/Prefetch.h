#pragma once

#include <cstddef>

namespace tallyrix {

// Asks the processor to bring the bytes at p into its caches ahead of a read. The passes that
// gather, count and format the records of a large statement each meet every transaction in a
// cache line long gone cold; asked a few transactions ahead, the memory works on several of them
// at once instead of one by one. Only a hint: no fault, whatever p is.
inline void PrefetchForRead(const void* p, std::size_t bytes = 64) {
#if defined(__GNUC__) || defined(__clang__)
    const char* c = static_cast<const char*>(p);
    for (std::size_t at = 0; at < bytes; at += 64)
        __builtin_prefetch(c + at, 0, 3);
#else
    (void)p;
    (void)bytes;
#endif
}

} // namespace tallyrix
