#pragma once

#include <memory>
#include <optional>
#include <string>

namespace platform {

// What went wrong with an interface file: the file's name ("MenuView.ui"), the line (from 1; 0 when
// the fault is the file as a whole, such as a missing file) and what is wrong there.
struct InterfaceError {
    std::string file;
    int line { 0 };
    std::string message;

    // "MenuView.ui:12: unknown outlet 'musicButon' for class MenuViewController" ("MenuView.ui: ..."
    // without a line).
    std::string description() const {
        return line > 0 ? file + ":" + std::to_string(line) + ": " + message : file + ": " + message;
    }
    bool operator==(const InterfaceError&) const = default;
};

// A loaded or built object, or the error that stopped it.
template <typename T>
struct InterfaceResult {
    std::shared_ptr<T> value;
    std::optional<InterfaceError> error;

    explicit operator bool() const { return value != nullptr; }
    static InterfaceResult failure(InterfaceError e) { return { nullptr, std::move(e) }; }
};

}  // namespace platform
