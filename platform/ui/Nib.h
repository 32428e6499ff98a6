#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/ClassDescription.h"
#include "platform/ui/InterfaceBuilder.h"
#include "platform/ui/InterfaceError.h"

namespace platform {

class Bundle;
class Responder;
class View;

// An interface file that describes one view tree (a screen's root view, a cell or a custom view):
// "<name>.ui" among a bundle's resources, in the format of docs/interface-files.md. Loading reads
// and checks the whole file; each instantiate() then makes a fresh tree from it, connected to the
// owner given.
class Nib {
public:
    static constexpr std::string_view fileExtension { "ui" };

    // Reads "<name>.ui" from `bundle`'s resources (the main bundle when none is given).
    static InterfaceResult<Nib> load(std::string_view name, std::shared_ptr<Bundle> bundle = nullptr);
    // Reads a nib from its text; `fileName` names it in errors, `bundle` holds its images.
    static InterfaceResult<Nib> fromText(std::string_view text,
                                         const std::string& fileName,
                                         const std::shared_ptr<Bundle>& bundle = nullptr);

    const std::string& fileName() const { return m_compiled->fileName; }
    // The class that the file's connections name: the declared owner's, or the root's own class.
    const std::shared_ptr<const ClassDescription>& ownerClass() const { return m_compiled->ownerClass; }
    // Whether the file declares an owner ("owner ClassName"), which instantiate() then needs.
    bool hasOwner() const { return m_compiled->ownerLine > 0; }
    int ownerLine() const { return m_compiled->ownerLine; }
    // What the root element is (a view, a table cell, a custom class, ...).
    const InterfaceType& rootType() const { return m_compiled->rootType; }

    // Makes the tree, connects its outlets and actions to `owner` (or, in a file without an owner,
    // to the root object), and wakes its objects. Answers the root view.
    InterfaceResult<View> instantiate(const std::shared_ptr<Responder>& owner = nullptr) const;

    // The text of "<name>.ui" among `bundle`'s resources, or an error naming the file.
    static InterfaceResult<std::string> readText(std::string_view name,
                                                 const std::shared_ptr<Bundle>& bundle);

    // For Storyboard: a nib made from an already compiled tree.
    static std::shared_ptr<Nib> fromCompiled(std::shared_ptr<const InterfaceBuilder::Compiled> compiled);

private:
    explicit Nib(std::shared_ptr<const InterfaceBuilder::Compiled> compiled)
        : m_compiled(std::move(compiled)) {}

    std::shared_ptr<const InterfaceBuilder::Compiled> m_compiled;
};

}  // namespace platform
