// A library opened on first use: the first name that loads wins, its functions are found by name,
// and a missing library or function is reported rather than crashing the caller.

#include "platform/SharedLibrary.h"

#include <gtest/gtest.h>

namespace tallyrix {
namespace {

TEST(SharedLibrary, OpensTheFirstNameThatLoadsAndFindsItsFunctions) {
    const TSharedLibrary zlib({"libtallyrix-no-such-library.so.1", "libz.so.1"});
    ASSERT_TRUE(zlib.IsLoaded());
    const char* (*version)() = nullptr;
    ASSERT_TRUE(zlib.Bind(version, "zlibVersion"));
    EXPECT_EQ(version()[0], '1') << version();

    int (*missing)() = [] { return 1; };
    EXPECT_FALSE(zlib.Bind(missing, "tallyrix_no_such_function"));
    EXPECT_EQ(missing, nullptr);

    const TSharedLibrary none({"libtallyrix-no-such-library.so.1"});
    EXPECT_FALSE(none.IsLoaded());
    EXPECT_EQ(none.Symbol("zlibVersion"), nullptr);
}

} // namespace
} // namespace tallyrix
