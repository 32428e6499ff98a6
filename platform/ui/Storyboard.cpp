/*
 * Parses a storyboard's text into scenes and checks and compiles each one at load, pairing a nib
 * with the view controller class that owns it. Later it makes a fresh view controller from a scene
 * on request. load reads the text from a bundle and hands it to fromText, which stops at the first
 * error and returns it with the file name and line. instantiateViewController builds the
 * controller through its class's factory, attaches the scene's nib, then runs the class's
 * awakeFromNib.
 */
#include "platform/ui/Storyboard.h"

#include "platform/foundation/Bundle.h"
#include "platform/ui/ClassRegistry.h"
#include "platform/ui/InterfaceParser.h"
#include "platform/ui/NibViewController.h"
#include "platform/ui/ViewController.h"

namespace platform {

InterfaceResult<Storyboard> Storyboard::load(std::string_view name, std::shared_ptr<Bundle> bundle) {
    if (!bundle) {
        // A null bundle means the main bundle, both for reading the text and for compiling the
        // scenes.
        bundle = Bundle::main();
    }
    auto text = Nib::readText(name, bundle);
    if (!text) {
        return InterfaceResult<Storyboard>::failure(*text.error);
    }
    // The file name passed on for error messages is the name plus the nib extension.
    return fromText(*text.value, std::string(name) + "." + std::string(Nib::fileExtension), bundle);
}

InterfaceResult<Storyboard> Storyboard::fromText(std::string_view text,
                                                 const std::string& fileName,
                                                 const std::shared_ptr<Bundle>& bundle) {
    auto parsed = InterfaceParser::parse(text, fileName);
    if (!parsed) {
        return InterfaceResult<Storyboard>::failure(*parsed.error);
    }
    const auto& file = *parsed.value;
    auto fail = [&](int line, std::string message) {
        return InterfaceResult<Storyboard>::failure({ fileName, line, std::move(message) });
    };
    // A top-level owner line is rejected, since each scene supplies its own owner class.
    if (file.ownerClass) {
        return fail(file.ownerLine,
                    "a storyboard has no owner: each scene names its view controller's class");
    }
    auto storyboard = std::shared_ptr<Storyboard>(new Storyboard);
    storyboard->m_fileName = fileName;
    for (const auto& node : file.topLevel) {
        if (node.word != "scene") {
            return fail(node.line,
                        "a storyboard holds scenes ('scene id=... class=...'), not a " + node.word);
        }
        std::string identifier;
        std::string className;
        for (const auto& p : node.properties) {
            // Only id and class are accepted, and only without a qualifier; a repeated key is an
            // error rather than letting the later value win.
            std::string* slot = p.key == "id" ? &identifier : p.key == "class" ? &className : nullptr;
            if (!slot || !p.qualifier.empty()) {
                return fail(p.line, "unknown property '" + p.key + "' for scene");
            }
            if (!slot->empty()) {
                return fail(p.line, "'" + p.key + "' is given twice");
            }
            *slot = p.value;
        }
        if (identifier.empty() || className.empty()) {
            return fail(node.line, "a scene needs id=... and class=...");
        }
        // Identifiers must be unique, and the error names the line of the first scene with that
        // identifier.
        if (auto found = storyboard->m_scenes.find(identifier); found != storyboard->m_scenes.end()) {
            return fail(node.line, "a second scene '" + identifier + "' (the first is on line " +
                                       std::to_string(found->second.line) + ")");
        }
        auto cls = ClassRegistry::shared().find(className);
        if (!cls) {
            return fail(node.line, "unknown class '" + className + "'");
        }
        // The class is checked before compiling, so a bad class is reported on the scene's line.
        if (!cls->type().is(InterfaceType::viewController)) {
            return fail(node.line, "class '" + className + "' is not a view controller");
        }
        if (!cls->hasFactory()) {
            return fail(node.line, "class '" + className + "' has no factory to make it");
        }
        // Exactly one child is allowed: zero or several root views are both rejected.
        if (node.children.size() != 1) {
            return fail(node.line, "a scene holds one root view");
        }
        auto compiled = InterfaceBuilder::compile(node.children.front(), fileName, cls, node.line, bundle);
        if (!compiled) {
            return InterfaceResult<Storyboard>::failure(*compiled.error);
        }
        storyboard->m_scenes[identifier] = { node.line, cls, Nib::fromCompiled(compiled.value) };
        storyboard->m_order.push_back(identifier);
    }
    if (storyboard->m_scenes.empty()) {
        return fail(0, "no scenes");
    }
    return { storyboard, std::nullopt };
}

InterfaceResult<ViewController> Storyboard::instantiateViewController(std::string_view identifier) const {
    auto found = m_scenes.find(identifier);
    if (found == m_scenes.end()) {
        return InterfaceResult<ViewController>::failure(
            { m_fileName, 0, "no scene with the identifier '" + std::string(identifier) + "'" });
    }
    const Scene& scene = found->second;
    // The cast yields null when the factory makes nothing or makes something that is not a
    // ViewController; both cases produce the error below.
    auto controller = std::dynamic_pointer_cast<ViewController>(scene.viewControllerClass->make());
    if (!controller) {
        return InterfaceResult<ViewController>::failure(
            { m_fileName, scene.line,
              "the factory of class " + scene.viewControllerClass->name() + " made no view controller" });
    }
    // attach returns an error when it fails, and in that case awakeFromNib is not run.
    if (auto error = NibViewController::attach(controller, scene.nib)) {
        return InterfaceResult<ViewController>::failure(*error);
    }
    scene.viewControllerClass->awakeFromNib(*controller);
    return { controller, std::nullopt };
}

}  // namespace platform
