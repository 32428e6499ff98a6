#pragma once

#include <cstddef>

namespace lumaro::testing {

// True while every page of [data, data + length) is mapped in this process (asked of the system, so
// that a test sees whether memory was released, not merely forgotten).
bool isMapped(const unsigned char* data, std::size_t length);

}  // namespace lumaro::testing
