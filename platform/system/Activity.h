#pragma once

#include <string>
#include <vector>

#include "platform/system/ActivityItem.h"

namespace platform {

// An activity that an application adds to its share sheet. Subclasses name it and perform it.
class Activity {
public:
    virtual ~Activity() = default;

    virtual std::string activityType() const = 0;
    virtual std::string activityTitle() const = 0;
    // Whether it can act on these items (any items at all, by default).
    virtual bool canPerform(const std::vector<ActivityItem>& items) const { return !items.empty(); }
    // Acts on the items; answers whether it completed.
    virtual bool perform(const std::vector<ActivityItem>& items) = 0;

protected:
    Activity() = default;
    Activity(const Activity&) = default;
    Activity& operator=(const Activity&) = default;
};

}  // namespace platform
