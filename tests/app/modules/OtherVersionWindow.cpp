// A window module of another version than the program, for the test of a program whose module
// does not belong to it: the program must refuse it before it calls the entry.

#include "app/WindowModule.h"

#include <type_traits>

extern "C" __attribute__((visibility("default"))) const char tallyrix_window_version[] =
    TALLYRIX_OTHER_VERSION;

// Never called; a program that called it would end with this code instead of 1.
extern "C" __attribute__((visibility("default"))) int tallyrix_window_start(int*, char**, int) {
    static_assert(std::is_same_v<decltype(tallyrix_window_start), TWindowStartFunction>);
    return 99;
}
