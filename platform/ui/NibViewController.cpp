#include "platform/ui/NibViewController.h"

#include "platform/foundation/UncaughtException.h"
#include "platform/ui/View.h"

namespace platform {

std::optional<InterfaceError> NibViewController::attach(const std::shared_ptr<ViewController>& controller,
                                                        const std::shared_ptr<const Nib>& nib) {
    if (!controller || !nib) {
        return InterfaceError { nib ? nib->fileName() : std::string("(no nib)"), 0,
                                "no view controller to attach to" };
    }
    if (nib->hasOwner() && !nib->ownerClass()->isInstance(*controller)) {
        const Responder& given = *controller;
        return InterfaceError { nib->fileName(), nib->ownerLine(),
                                "the owner is a " + InterfaceType::demangled(typeid(given)) + ", not a " +
                                    nib->ownerClass()->name() };
    }
    // The controller keeps its nib, as it keeps its nib's name on the platform.
    controller->setViewLoader([nib](ViewController& owner) {
        auto made = nib->instantiate(owner.shared_from_this());
        if (!made) {
            // Only a type that could not be checked when the file was read gets here; the platform
            // fails the same way on a connection it cannot make.
            throw Exception("InterfaceFileException", made.error->description());
        }
        return made.value;
    });
    return std::nullopt;
}

}  // namespace platform
