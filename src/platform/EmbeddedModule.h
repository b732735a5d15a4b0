#pragma once

#include <QString>
#include <cstddef>

namespace tallyrix {

// Loads a shared module whose bytes the program carries inside itself. The bytes go into an
// anonymous in-memory file (no file on disk, nothing another user could swap) that the dynamic
// loader opens by its descriptor; where the system offers no such file, into a temporary file
// readable only by the user, removed as soon as it is loaded. The module stays loaded for the
// life of the process.
class TEmbeddedModule {
public:
    TEmbeddedModule() = delete;
    // The address of `entry` in the module loaded from [data, data + size), or nullptr with the
    // reason in *error. name only labels the module (in /proc/PID/maps, in a debugger).
    static void* Load(const unsigned char* data, std::size_t size, const char* name, const char* entry,
                      QString* error);
};

} // namespace tallyrix
