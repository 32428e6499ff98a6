/*
 * Turns kind bits and C++ type information into readable names for the loader's messages.
 */
#include "platform/ui/InterfaceType.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace platform {

// Takes a single kind bit, as nameOf passes from kindOf; a combination such as view|control, or 0,
// matches no case and gives "object".
std::string InterfaceType::kindName(unsigned kind) {
    switch (kind) {
        case view:
            return "View";
        case control:
            return "Control";
        case button:
            return "Button";
        case label:
            return "Label";
        case imageView:
            return "ImageView";
        case textField:
            return "TextField";
        case textView:
            return "TextView";
        case scrollView:
            return "ScrollView";
        case tableView:
            return "TableView";
        case tableViewCell:
            return "TableViewCell";
        case collectionViewCell:
            return "CollectionViewCell";
        case navigationBar:
            return "NavigationBar";
        case activityIndicator:
            return "ActivityIndicatorView";
        case navigationItem:
            return "NavigationItem";
        case barButtonItem:
            return "BarButtonItem";
        case viewController:
            return "ViewController";
        case responder:
            return "Responder";
        default:
            return "object";
    }
}

// __cxa_demangle returns a malloc'd buffer, hence std::free as the deleter; if demangling fails
// (status nonzero), the raw typeid name is returned unchanged.
std::string InterfaceType::demangled(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

}  // namespace platform
