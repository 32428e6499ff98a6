#pragma once

#include <functional>
#include <string>

namespace lumaro {

// The game's class-level helpers.
class Utils {
public:
    // A two-button alert presented on the key window's root view controller. `completion` learns
    // the answer: true for the first button, false for the cancel button.
    static void showAlert(const std::string& title,
                          const std::string& message,
                          const std::string& cancelButtonTitle,
                          const std::string& firstButtonTitle,
                          const std::function<void(bool)>& completion);

    Utils() = delete;
};

}  // namespace lumaro
