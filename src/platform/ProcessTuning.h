#pragma once

namespace tallyrix {

// Memory settings of the process that pay off on large statements. A million-row statement
// allocates tens of millions of small blocks; with the C library's defaults on Linux the heap
// grows and shrinks in small steps and every new page costs a fault, which makes up a third of a
// large conversion's time. The allocator reads its settings only when a process starts, so the
// program starts itself again once with them (the environment variable GLIBC_TUNABLES). Nothing
// happens when the variable is already set (also by the user), on other systems, or when the
// restart fails: the program then goes on as it is.
class TProcessTuning {
public:
    TProcessTuning() = delete;
    // Call first thing in main, before any thread exists. Returns only when no restart happened.
    static void RestartWithAllocatorSettings(char** argv);
    // The settings the restart uses.
    static const char* AllocatorSettings();
    // Removes the variable again when it holds exactly the settings the restart set, so that the
    // programs this process starts (a document's viewer, the updater) run with their own
    // defaults. The allocator has read it already; removing it changes nothing here.
    static void ForgetAllocatorSettings();
};

} // namespace tallyrix
