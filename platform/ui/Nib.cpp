/*
 * Turns a named interface file into a reusable, compiled nib. load() falls back to the main
 * bundle, readText() reads the file's bytes, and fromText() parses them, requires exactly one
 * top-level root and no scenes, resolves any declared owner class through the class registry, and
 * hands the root to InterfaceBuilder::compile. Each step stops at its first error and passes it on
 * as the result's failure. The compiled tree is shared, so every instantiate() builds a fresh view
 * tree without parsing the file again.
 */
#include "platform/ui/Nib.h"

#include <fstream>
#include <sstream>

#include "platform/foundation/Bundle.h"
#include "platform/ui/ClassRegistry.h"
#include "platform/ui/InterfaceParser.h"
#include "platform/ui/View.h"

namespace platform {

InterfaceResult<Nib> Nib::load(std::string_view name, std::shared_ptr<Bundle> bundle) {
    if (!bundle) {
        bundle = Bundle::main();
    }
    auto text = readText(name, bundle);
    if (!text) {
        return InterfaceResult<Nib>::failure(*text.error);
    }
    // The name every later error cites, e.g. "MenuView.ui" for the name MenuView.
    return fromText(*text.value, std::string(name) + "." + std::string(fileExtension), bundle);
}

InterfaceResult<std::string> Nib::readText(std::string_view name, const std::shared_ptr<Bundle>& bundle) {
    InterfaceError error { std::string(name) + "." + std::string(fileExtension), 0, {} };
    if (!bundle) {
        error.message = "no bundle to look in";
        return InterfaceResult<std::string>::failure(error);
    }
    auto path = bundle->pathForResource(name, fileExtension);
    if (!path) {
        error.message = "no such interface file in " + bundle->resourcePath();
        return InterfaceResult<std::string>::failure(error);
    }
    std::ifstream in(*path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A file that could not be opened leaves `in` failed too, so this one check also covers that
    // case.
    if (!in) {
        error.message = "cannot be read";
        return InterfaceResult<std::string>::failure(error);
    }
    return { std::make_shared<std::string>(text.str()), std::nullopt };
}

InterfaceResult<Nib> Nib::fromText(std::string_view text,
                                   const std::string& fileName,
                                   const std::shared_ptr<Bundle>& bundle) {
    auto parsed = InterfaceParser::parse(text, fileName);
    if (!parsed) {
        return InterfaceResult<Nib>::failure(*parsed.error);
    }
    const auto& file = *parsed.value;
    auto fail = [&](int line, std::string message) {
        return InterfaceResult<Nib>::failure({ fileName, line, std::move(message) });
    };
    const InterfaceNode* root = nullptr;
    // A scene rejects the file even after a valid root; otherwise the first node becomes the root,
    // and a second one fails at its own line, citing the first one's line.
    for (const auto& node : file.topLevel) {
        if (node.word == "scene") {
            return fail(node.line, "a nib holds no scenes (a file of scenes is a storyboard)");
        }
        if (root) {
            return fail(node.line, "a second root element (a nib has one root, on line " +
                                       std::to_string(root->line) + ")");
        }
        root = &node;
    }
    if (!root) {
        return fail(0, "no root element");
    }
    std::shared_ptr<const ClassDescription> owner;
    // Without an owner line, owner stays null when the root is compiled.
    if (file.ownerClass) {
        owner = ClassRegistry::shared().find(*file.ownerClass);
        if (!owner) {
            return fail(file.ownerLine, "unknown class '" + *file.ownerClass + "'");
        }
    }
    auto compiled = InterfaceBuilder::compile(*root, fileName, owner, file.ownerLine, bundle);
    if (!compiled) {
        return InterfaceResult<Nib>::failure(*compiled.error);
    }
    return { fromCompiled(compiled.value), std::nullopt };
}

std::shared_ptr<Nib> Nib::fromCompiled(std::shared_ptr<const InterfaceBuilder::Compiled> compiled) {
    return std::shared_ptr<Nib>(new Nib(std::move(compiled)));
}

InterfaceResult<View> Nib::instantiate(const std::shared_ptr<Responder>& owner) const {
    return InterfaceBuilder::instantiate(*m_compiled, owner);
}

}  // namespace platform
