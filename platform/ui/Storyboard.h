#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/ClassDescription.h"
#include "platform/ui/InterfaceError.h"
#include "platform/ui/Nib.h"

namespace platform {

class Bundle;
class ViewController;

// An interface file of scenes: "<name>.ui" among a bundle's resources whose top level holds
// "scene id=... class=..." blocks, each with the root view of one view controller. A view
// controller made from a scene loads its view from the scene, with itself as the owner.
class Storyboard {
public:
    static InterfaceResult<Storyboard> load(std::string_view name, std::shared_ptr<Bundle> bundle = nullptr);
    static InterfaceResult<Storyboard> fromText(std::string_view text,
                                                const std::string& fileName,
                                                const std::shared_ptr<Bundle>& bundle = nullptr);

    const std::string& fileName() const { return m_fileName; }
    // The scenes' identifiers, in file order.
    const std::vector<std::string>& identifiers() const { return m_order; }

    // A new view controller of the scene `identifier`, made by its class's factory; its view loads
    // from the scene when first asked for.
    InterfaceResult<ViewController> instantiateViewController(std::string_view identifier) const;

private:
    struct Scene {
        int line { 0 };
        std::shared_ptr<const ClassDescription> viewControllerClass;
        std::shared_ptr<Nib> nib;
    };

    Storyboard() = default;

    std::string m_fileName;
    std::map<std::string, Scene, std::less<>> m_scenes;
    std::vector<std::string> m_order;
};

}  // namespace platform
