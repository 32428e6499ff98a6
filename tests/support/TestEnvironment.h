#pragma once

#include <gtest/gtest.h>

namespace lumaro::testing {

// Process-wide set-up shared by every test executable: the main thread, virtual time, and a fresh
// temporary application container, with the device's own settings in it, so that no test touches the
// user's files.
class TestEnvironment : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace lumaro::testing
