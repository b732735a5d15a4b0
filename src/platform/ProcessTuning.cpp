#include "platform/ProcessTuning.h"

#include <cstdlib>
#include <cstring>

#if defined(__linux__) && defined(__GLIBC__)
#include <unistd.h>
#endif

namespace tallyrix {

const char* TProcessTuning::AllocatorSettings() {
    // Transparent huge pages for the heap, and a heap that grows by 256 MB and is not handed back
    // to the system in small pieces while a conversion runs.
    return "glibc.malloc.hugetlb=1:glibc.malloc.top_pad=268435456:glibc.malloc.trim_threshold=268435456";
}

void TProcessTuning::RestartWithAllocatorSettings(char** argv) {
#if defined(__linux__) && defined(__GLIBC__)
    if (!argv || !argv[0] || std::getenv("GLIBC_TUNABLES")) return;
    if (::setenv("GLIBC_TUNABLES", AllocatorSettings(), 1) != 0) return;
    ::execv("/proc/self/exe", argv);
    // Still here: the restart failed; go on with the defaults.
    ::unsetenv("GLIBC_TUNABLES");
#else
    (void)argv;
#endif
}

void TProcessTuning::ForgetAllocatorSettings() {
#if defined(__linux__) && defined(__GLIBC__)
    const char* value = std::getenv("GLIBC_TUNABLES");
    if (value && std::strcmp(value, AllocatorSettings()) == 0) ::unsetenv("GLIBC_TUNABLES");
#endif
}

} // namespace tallyrix
