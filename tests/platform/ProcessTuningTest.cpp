// The allocator settings the program gives itself must not reach the programs it starts.

#include "platform/ProcessTuning.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace tallyrix {
namespace {

TEST(ProcessTuning, ForgetsOnlyTheSettingsItSetItself) {
    const char* before = std::getenv("GLIBC_TUNABLES");
    const std::string saved = before ? before : "";

    ::setenv("GLIBC_TUNABLES", TProcessTuning::AllocatorSettings(), 1);
    TProcessTuning::ForgetAllocatorSettings();
    EXPECT_EQ(std::getenv("GLIBC_TUNABLES"), nullptr);

    // A value the user set is theirs: it stays for the programs they start through this one.
    ::setenv("GLIBC_TUNABLES", "glibc.malloc.arena_max=2", 1);
    TProcessTuning::ForgetAllocatorSettings();
    ASSERT_NE(std::getenv("GLIBC_TUNABLES"), nullptr);
    EXPECT_STREQ(std::getenv("GLIBC_TUNABLES"), "glibc.malloc.arena_max=2");

    if (before)
        ::setenv("GLIBC_TUNABLES", saved.c_str(), 1);
    else
        ::unsetenv("GLIBC_TUNABLES");
}

} // namespace
} // namespace tallyrix
