#pragma once

#include <gtest/gtest.h>

#include "platform/graphics/Image.h"

namespace lumaro::testing {

// Whether two images hold the very same bytes, pixel for pixel; else where they first differ and how
// many pixels do.
::testing::AssertionResult samePixels(const platform::Image& actual, const platform::Image& expected);

}  // namespace lumaro::testing
