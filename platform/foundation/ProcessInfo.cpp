/*
 * Builds unique names from a UUID, the process id and an atomic counter, and reads resident memory
 * from procfs.
 */
#include "platform/foundation/ProcessInfo.h"

#include <unistd.h>

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <fstream>

#include "platform/foundation/UUID.h"

namespace platform {

std::string ProcessInfo::globallyUniqueString() {
    static std::atomic<std::uint64_t> counter { 0 };
    const std::uint64_t sequence = ++counter;
    char suffix[64];
    // E.g. pid 4242 and the 26th call give "-4242-000000000000001A": the counter as 16 upper-case
    // hex digits.
    std::snprintf(suffix, sizeof suffix, "-%ld-%016" PRIX64, static_cast<long>(::getpid()), sequence);
    return uuidString() + suffix;
}

std::optional<std::uint64_t> ProcessInfo::residentMemoryBytes() {
    // statm: total program size, then resident set size, both in pages.
    std::ifstream statm("/proc/self/statm");
    std::uint64_t sizePages = 0;
    std::uint64_t residentPages = 0;
    if (!(statm >> sizePages >> residentPages)) {
        return std::nullopt;
    }
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pageSize <= 0) {
        return std::nullopt;
    }
    // E.g. 1000 resident pages of 4096 bytes answer 4096000.
    return residentPages * static_cast<std::uint64_t>(pageSize);
}

}  // namespace platform
