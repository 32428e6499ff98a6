#pragma once

#include <memory>
#include <string>

#include "platform/ui/ClassDescription.h"
#include "platform/ui/InterfaceError.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/InterfaceType.h"

namespace platform {

class Bundle;
class Responder;
class View;

// Turns the element tree of a nib (or of one storyboard scene) into a checked recipe, and makes
// objects from it. Everything that can be checked before an object exists is checked by compile():
// element classes, where elements may stand, properties and their values, outlet and action names
// and the types of the objects they connect. Used by Nib and Storyboard.
class InterfaceBuilder {
public:
    struct Element;

    struct Compiled {
        std::string fileName;
        // Whose outlets and actions the connections name: the owner's class, or (with no owner)
        // the root's own class.
        std::shared_ptr<const ClassDescription> ownerClass;
        int ownerLine { 0 };
        std::shared_ptr<const Element> root;
        InterfaceType rootType;
    };

    // `root` must be one view element. Images are looked up in `bundle` now (a missing one is
    // logged, and the object shows none, as the platform does).
    static InterfaceResult<const Compiled> compile(const InterfaceNode& root,
                                                   const std::string& fileName,
                                                   std::shared_ptr<const ClassDescription> ownerClass,
                                                   int ownerLine,
                                                   const std::shared_ptr<Bundle>& bundle);

    // Makes the objects, sets their properties, connects the outlets and actions to `owner` (for a
    // file without an owner, to the root object), then calls awakeFromNib on every cell and every
    // object whose class registered one, in file order. Answers the root view.
    static InterfaceResult<View> instantiate(const Compiled& compiled,
                                             const std::shared_ptr<Responder>& owner);

    InterfaceBuilder() = delete;
};

}  // namespace platform
