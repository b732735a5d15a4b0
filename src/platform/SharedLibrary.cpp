#include "platform/SharedLibrary.h"

#if defined(__unix__)
#include <dlfcn.h>
#endif

namespace tallyrix {

TSharedLibrary::TSharedLibrary(std::initializer_list<const char*> names) {
#if defined(__unix__)
    for (const char* name : names) {
        // Local: the library's names do not join the program's, so nothing opened later binds to
        // them by accident.
        FHandle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (FHandle) break;
    }
#else
    (void)names;
#endif
}

void* TSharedLibrary::Symbol(const char* name) const {
#if defined(__unix__)
    return FHandle ? dlsym(FHandle, name) : nullptr;
#else
    (void)name;
    return nullptr;
#endif
}

} // namespace tallyrix
