#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/DelayedLibrary.h"

namespace {

using platform::DelayedLibrary;

// The C library's mathematics, present on every system: a library most test programs have loaded
// already, so that the loader hands back its copy.
constexpr const char* kMathLibrary = "libm.so.6";

TEST(DelayedLibraryTest, FindsAFunctionThatWorks) {
    DelayedLibrary library(kMathLibrary);
    using Cosine = double (*)(double);
    auto cosine = reinterpret_cast<Cosine>(library.function("cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.5), std::cos(0.5));
}

// Threads asking at once all get the one function (the library loaded once).
TEST(DelayedLibraryTest, ThreadsAskingAtOnceGetTheSameFunction) {
    DelayedLibrary library(kMathLibrary);
    std::vector<void*> found(8, nullptr);
    std::vector<std::thread> threads;
    threads.reserve(found.size());
    for (auto& slot : found) {
        threads.emplace_back([&library, &slot] { slot = library.function("sin"); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (void* address : found) {
        EXPECT_NE(address, nullptr);
        EXPECT_EQ(address, found.front());
    }
}

// What cannot be found ends the process with the loader's exit status and a message naming it.
TEST(DelayedLibraryDeathTest, WhatCannotBeFoundEndsTheProcessNamingIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* soname;
        const char* function;
        const char* message;
    };
    const Case cases[] = {
        { "liblumaro-not-installed.so.7", "anything",
          R"(\*\*\* Cannot load liblumaro-not-installed\.so\.7: .*cannot open shared object file)" },
        { kMathLibrary, "lumaro_no_such_function",
          R"(\*\*\* Cannot load lumaro_no_such_function from libm\.so\.6: .*undefined symbol)" },
    };
    // Also when a load ahead came first: it fails quietly, and the use reports the failure.
    for (const bool loadedAhead : { false, true }) {
        for (const auto& c : cases) {
            EXPECT_EXIT(
                {
                    DelayedLibrary library(c.soname);
                    if (loadedAhead) {
                        library.startLoadingInBackground();
                    }
                    library.function(c.function);
                },
                testing::ExitedWithCode(127), c.message)
                << c.soname << (loadedAhead ? ", loaded ahead" : "");
        }
    }
}

}  // namespace
