#pragma once

#include <string>
#include <vector>

namespace lumaro::testing {

// The null-terminated list of pointers to `texts` that posix_spawn and exec take, for an argument list
// or an environment; valid while `texts` lives unchanged.
std::vector<char*> nullTerminated(std::vector<std::string>& texts);

}  // namespace lumaro::testing
