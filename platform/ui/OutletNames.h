#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/NibObject.h"

namespace platform {

// Which objects interface files connected to outlets, under which names: a side table that the
// automation driver reads to find "outlet:musicButton". Objects are held weakly; entries of objects
// that are gone are dropped as the table is used. Main thread only.
class OutletNames {
public:
    static void record(const NibObject& object, const std::string& name);
    // The outlet names a view was connected under (most often one; none when it was never connected).
    static std::vector<std::string> namesOf(const View& view);
    // The bar button items connected under `name`, most recent first.
    static std::vector<std::shared_ptr<BarButtonItem>> barButtonItemsNamed(std::string_view name);
    // Forgets everything (for tests).
    static void clear();

    OutletNames() = delete;
};

}  // namespace platform
