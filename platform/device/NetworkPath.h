#pragma once

#include <string>
#include <vector>

namespace platform {

// The state of the device's route to the internet, as a network path monitor reports it.
struct NetworkPath {
    enum class Status { Unsatisfied, Satisfied };
    enum class InterfaceType { WiFi, Cellular, WiredEthernet };

    Status status { Status::Unsatisfied };
    // The kinds of interface that carry the default routes, without repeats, in the order found.
    std::vector<InterfaceType> interfaceTypes;

    bool isSatisfied() const { return status == Status::Satisfied; }
    bool usesInterfaceType(InterfaceType type) const {
        for (auto t : interfaceTypes) {
            if (t == type) {
                return true;
            }
        }
        return false;
    }

    bool operator==(const NetworkPath&) const = default;
};

}  // namespace platform
