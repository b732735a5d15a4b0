#pragma once

#include <initializer_list>

namespace tallyrix {

// A system library opened when it is first needed rather than when the program starts: loading
// and relocating a library and everything it depends on costs milliseconds at every start, and a
// quiet conversion of a text file never needs the workbook readers. A library, once opened, stays
// for the life of the process (the ones used here keep global state that must not be unloaded).
class TSharedLibrary {
public:
    // Opens the first of the library names (sonames, e.g. "libzip.so.5") that loads.
    explicit TSharedLibrary(std::initializer_list<const char*> names);
    TSharedLibrary(const TSharedLibrary&) = delete;
    TSharedLibrary& operator=(const TSharedLibrary&) = delete;

    bool IsLoaded() const { return FHandle != nullptr; }
    // The address of a function of the library, or nullptr when it is not loaded or lacks it.
    void* Symbol(const char* name) const;
    // Sets function to the library's function of that name; false (and function null) when missing.
    template <typename F>
    bool Bind(F*& function, const char* name) const {
        function = reinterpret_cast<F*>(Symbol(name));
        return function != nullptr;
    }

private:
    void* FHandle = nullptr;
};

} // namespace tallyrix
