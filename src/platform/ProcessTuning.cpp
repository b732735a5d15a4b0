#include "platform/ProcessTuning.h"

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tallyrix {

void TProcessTuning::TuneAllocator() {
#if defined(__linux__) && defined(__GLIBC__)
    // Setting either value also fixes the threshold above which blocks get their own mapping
    // (128 KB); it stays at that default, so large buffers still go back to the system when freed.
    mallopt(M_TOP_PAD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

} // namespace tallyrix
