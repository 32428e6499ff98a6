#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Facts about the running process.
class ProcessInfo {
public:
    // A text unique across processes and calls, safe as a file name: a random identifier, the process id
    // and a per-process counter, e.g. "E621E1F8-C36C-495A-93FC-0C247A3E6E5F-4242-0000000000000001".
    static std::string globallyUniqueString();

    // The process's resident memory in bytes (from /proc/self/statm); none when it cannot be read.
    static std::optional<std::uint64_t> residentMemoryBytes();

    ProcessInfo() = delete;
};

}  // namespace platform
