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
    // resident yet) and the space is kept: the large blocks of a load (the file's bytes, its
    // text) then come from the heap too, and what one step frees the next one reuses instead of
    // faulting in fresh pages. Amounts under 4 MB are not worth it and are ignored; a request no
    // larger than an earlier one does nothing. Returns whether the heap now has such a region.
    //
    // The region stays in ordinary pages. Huge pages would need a few hundred faults instead of a
    // hundred thousand, but on a virtual machine a fresh huge page may first have to be found (and
    // compacted) by the kernel and backed by the host: touching 400 MB of them took from 50 ms to
    // nearly a second, run after run, where ordinary pages took a steady 130-160 ms, and a
    // million-row conversion varied by as much.
    static bool PrepareHeap(std::size_t bytes);
};

} // namespace tallyrix
