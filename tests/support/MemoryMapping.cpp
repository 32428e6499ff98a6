#include "tests/support/MemoryMapping.h"

#include <sys/mman.h>
#include <unistd.h>

#include <vector>

namespace lumaro::testing {

bool isMapped(const unsigned char* data, std::size_t length) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> residency((length + page - 1) / page);
    // mincore fails with ENOMEM where any page of the range is not mapped.
    return mincore(const_cast<unsigned char*>(data), length, residency.data()) == 0;
}

}  // namespace lumaro::testing
