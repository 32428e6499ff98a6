// Entry of every test executable: the test thread is the main thread, and the run loop's clock is
// virtual, so a test moves time itself.
#include <gtest/gtest.h>

#include "tests/support/TestEnvironment.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new lumaro::testing::TestEnvironment);  // gtest takes ownership
    return RUN_ALL_TESTS();
}
