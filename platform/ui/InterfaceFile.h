#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// One "key=value" of an element or scene line ("image.selected=..." has the qualifier "selected").
struct InterfaceProperty {
    std::string key;
    std::string qualifier;
    std::string value;
    bool quoted { false };
    int line { 0 };
};

// One element ("label", "custom:ScoreView", "barButtonItem") or scene line, with the properties
// given on it and on the property lines below it, and the elements nested inside it.
struct InterfaceNode {
    std::string word;
    int line { 0 };
    std::vector<InterfaceProperty> properties;
    std::vector<InterfaceNode> children;
};

// An interface file as written, before its classes, properties and connections are checked: see
// docs/interface-files.md for the format and InterfaceParser for reading one.
struct InterfaceFile {
    std::string fileName;
    // "owner ClassName", if the file declares one.
    std::optional<std::string> ownerClass;
    int ownerLine { 0 };
    // The elements and scenes at the top level, in file order.
    std::vector<InterfaceNode> topLevel;
};

}  // namespace platform
