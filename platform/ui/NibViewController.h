#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/ui/InterfaceError.h"
#include "platform/ui/Nib.h"
#include "platform/ui/ViewController.h"

namespace platform {

class Bundle;

// View controllers whose root view comes from an interface file (the platform's
// initWithNibName:bundle:): the view is built from the nib when it loads, with the view controller
// as the owner of the file's outlets and actions, so viewDidLoad finds every outlet set.
//
//     auto menu = NibViewController::create<MenuViewController>("MenuView");
//     if (!menu) { log::line(menu.error->description()); ... }
class NibViewController {
public:
    // Makes `controller` load its view from `nib`. An error when the file's owner class is not the
    // controller's class.
    static std::optional<InterfaceError> attach(const std::shared_ptr<ViewController>& controller,
                                                const std::shared_ptr<const Nib>& nib);

    // Loads "<nibName>.ui" from `bundle` (the main bundle when none), makes a `T` with
    // T::create(args...) and attaches the nib to it.
    template <typename T, typename... Args>
    static InterfaceResult<T> create(std::string_view nibName,
                                     std::shared_ptr<Bundle> bundle = nullptr,
                                     Args&&... args) {
        auto nib = Nib::load(nibName, std::move(bundle));
        if (!nib) {
            return InterfaceResult<T>::failure(*nib.error);
        }
        std::shared_ptr<T> controller = T::create(std::forward<Args>(args)...);
        if (auto error = attach(controller, nib.value)) {
            return InterfaceResult<T>::failure(*error);
        }
        return { controller, std::nullopt };
    }

    NibViewController() = delete;
};

}  // namespace platform
