// Entry of every test executable: the test thread is the main thread, and the run loop's clock is
// virtual, so a test moves time itself.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/TestEnvironment.h"

int main(int argc, char** argv) {
    // The built application folder is the main bundle; audio and video go to SDL's silent drivers.
    setenv("LUMARO_APP_DIR", LUMARO_APP_DIR, 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new lumaro::testing::TestEnvironment);  // gtest takes ownership
    return RUN_ALL_TESTS();
}
