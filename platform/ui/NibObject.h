#pragma once

#include <memory>
#include <type_traits>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/View.h"

namespace platform {

// One object that an interface file makes: a view (cells and custom views included), a navigation
// item or a bar button item. Exactly one of the pointers is set.
struct NibObject {
    std::shared_ptr<View> view;
    std::shared_ptr<NavigationItem> navigationItem;
    std::shared_ptr<BarButtonItem> barButtonItem;

    // The object as a `U`, or none when it is not one.
    template <typename U>
    std::shared_ptr<U> as() const {
        if constexpr (std::is_base_of_v<U, BarButtonItem>) {
            return barButtonItem;
        } else if constexpr (std::is_base_of_v<U, NavigationItem>) {
            return navigationItem;
        } else {
            return std::dynamic_pointer_cast<U>(view);
        }
    }
};

}  // namespace platform
