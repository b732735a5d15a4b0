#pragma once

#include <cstddef>

namespace tallyrix {

// Memory settings of the process that pay off on large statements. A million-row statement
// allocates millions of small blocks; with the C library's defaults on Linux the heap grows in
// small steps and is handed back to the system whenever its top is freed, only to be asked for
// (and faulted in, page by page) again a moment later. The settings are made through the C
// library's run-time interface, so nothing reaches the environment: the programs this one starts
// (a document's viewer, the updater) keep their own defaults. Other systems keep theirs.
class TProcessTuning {
public:
    TProcessTuning() = delete;
    // Call early in main. The heap then grows 64 MB at a time and keeps up to 256 MB of freed
    // space at its top instead of trimming it.
    static void TuneAllocator();
    // Call before work that will hold about `bytes` in small blocks (reading a large statement).
    // The heap is grown once by that much address space (nothing is touched, so nothing is
    // resident yet), the kernel is asked to back it with huge pages, and the space is kept: a
    // million rows then cost a few hundred page faults instead of a hundred thousand. Amounts
    // under 4 MB are not worth it and are ignored; a request no larger than an earlier one does
    // nothing. Returns whether the heap now has such a region.
    static bool PrepareHeap(std::size_t bytes);
    // Asks the kernel to back the whole 2 MB pages inside a large block that is about to be
    // written from start to end (a file's text) with huge pages. Blocks under 4 MB are left alone.
    // Returns whether the advice was taken.
    static bool AdviseHugePages(void* block, std::size_t bytes);
};

} // namespace tallyrix
