/*
 * Turns a parsed interface tree into reusable recipes, then makes live objects from them.
 * Compiler::compile walks the nodes depth first and stops at the first error, which it keeps with
 * the file name and line. For each node it resolves the type (a registered custom class or a
 * built-in word) and checks where the node may stand. It then turns each property into a setter,
 * or into an outlet or action connection checked against the connecting class. build() runs a
 * recipe: make the object, apply its setters, build the children and attach each by its kind.
 * instantiate() checks the owner, builds the whole tree, wires every connection, and only then
 * wakes the objects.
 */
#include "platform/ui/InterfaceBuilder.h"

#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ClassRegistry.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceValues.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/OutletNames.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

namespace platform {

using Setter = std::function<void(const NibObject&)>;
using K = InterfaceType;

// One compiled node. It holds how to make its object, setters applied in property order,
// connections wired once the whole tree exists, and children in source order.
struct InterfaceBuilder::Element {
    struct Connection {
        // The property's line, used for errors reported at instantiate time.
        int line { 0 };
        std::string name;
        // Exactly one of outlet and action is set. Each points into the class description that
        // checked it.
        const ClassDescription::Outlet* outlet { nullptr };
        const ClassDescription::Action* action { nullptr };
    };

    // The node's line, used when instantiate finds that a factory made nothing usable.
    int line { 0 };
    InterfaceType type;
    // Returns a NibObject with its view, navigation item or bar button item filled in, according
    // to the element's kind.
    std::function<NibObject()> make;
    std::vector<Setter> setters;
    std::vector<Connection> connections;
    // A "custom:" element's class (kept alive with the recipe, as the connections point into it).
    std::shared_ptr<const ClassDescription> customClass;
    bool rightSide { false };  // a bar button item on the right of its navigation item
    std::vector<Element> children;
};

namespace {

using Element = InterfaceBuilder::Element;

// The elements the platform provides, by the word that names them.
struct Builtin {
    // The exact word the source uses; elementType compares it with no case folding.
    std::string_view word;
    InterfaceType type;
};

// Pairs a word with the InterfaceType of T, named by that same word.
template <typename T>
Builtin builtin(std::string_view word) {
    return { word, InterfaceType::of<T>(std::string(word)) };
}

// Built once on first use. elementType scans it in order for an exact match.
const std::vector<Builtin>& builtins() {
    static const std::vector<Builtin> table = {
        builtin<View>("view"),
        builtin<Label>("label"),
        builtin<Button>("button"),
        builtin<ImageView>("imageView"),
        builtin<TextField>("textField"),
        builtin<TextView>("textView"),
        builtin<TableView>("tableView"),
        builtin<ScrollView>("scrollView"),
        builtin<NavigationBar>("navigationBar"),
        builtin<NavigationItem>("navigationItem"),
        builtin<BarButtonItem>("barButtonItem"),
        builtin<ActivityIndicatorView>("activityIndicator"),
        builtin<TableViewCell>("tableViewCell"),
        builtin<CollectionViewCell>("collectionViewCell"),
    };
    return table;
}

// Runs f only when the made object's view is a V. A missing view or one of another type is skipped
// without notice.
template <typename V, typename F>
Setter onView(F f) {
    return [f = std::move(f)](const NibObject& object) {
        if (auto view = std::dynamic_pointer_cast<V>(object.view)) {
            f(*view);
        }
    };
}

// Runs f only on a made bar button item; for views and navigation items it does nothing.
template <typename F>
Setter onItem(F f) {
    return [f = std::move(f)](const NibObject& object) {
        if (object.barButtonItem) {
            f(*object.barButtonItem);
        }
    };
}

// Compiles one tree. It holds the file name for messages, the bundle where images are looked up,
// and the first error, which the caller reads after compile() returns false.
class Compiler {
public:
    Compiler(std::string fileName, std::shared_ptr<Bundle> bundle)
        : m_fileName(std::move(fileName)), m_bundle(std::move(bundle)) {}

    // Compiles `node` inside a parent of `parent` type (none for the root); `connectTo` is the class
    // whose outlets and actions connections name (none: the root's class, decided at the root).
    bool compile(const InterfaceNode& node,
                 const InterfaceType* parent,
                 const ClassDescription* connectTo,
                 Element& out) {
        // The type is needed before placement and properties, which both check against it.
        out.line = node.line;
        if (!elementType(node, out)) {
            return false;
        }
        if (!placement(node, parent, out.type)) {
            return false;
        }
        // Only the root may pick the connecting class. With no owner given, a custom root class
        // receives the outlets and actions of every element in the tree, including custom elements
        // further down.
        if (!parent && !connectTo && out.customClass) {
            connectTo = out.customClass.get();
        }
        if (!properties(node, connectTo, out)) {
            return false;
        }
        // Counts the children of a bar button item. A second child fails at its own line, after it
        // has itself compiled.
        int customViews = 0;
        for (const auto& child : node.children) {
            Element element;
            if (!compile(child, &out.type, connectTo, element)) {
                return false;
            }
            // Each child is compiled first, so an error inside the child is reported before this
            // one.
            if (out.type.is(K::barButtonItem) && ++customViews > 1) {
                return fail(child.line, "a barButtonItem holds one view (its custom view), not more");
            }
            out.children.push_back(std::move(element));
        }
        return true;
    }

    const std::optional<InterfaceError>& error() const { return m_error; }

private:
    // Records the error and returns false, so callers can write return fail(...). compile stops at
    // the first false, so only one error is kept.
    bool fail(int line, std::string message) {
        m_error = InterfaceError { m_fileName, line, std::move(message) };
        return false;
    }

    bool elementType(const InterfaceNode& node, Element& out) {
        constexpr std::string_view customPrefix = "custom:";
        // "custom:Foo" looks up the registered class named "Foo".
        if (node.word.starts_with(customPrefix)) {
            auto name = node.word.substr(customPrefix.size());
            auto description = ClassRegistry::shared().find(name);
            if (!description) {
                return fail(node.line, "unknown class '" + name + "'");
            }
            // A custom class must be a view kind and have a factory, since make() calls that
            // factory each time the recipe is built.
            if (!description->type().is(K::view)) {
                return fail(node.line, "class '" + name + "' is not a view");
            }
            if (!description->hasFactory()) {
                return fail(node.line, "class '" + name + "' has no factory to make it");
            }
            out.type = description->type();
            out.customClass = description;
            // The factory result is cast to a View. A non-view result leaves the object empty, and
            // instantiate reports that as making no view.
            out.make = [description] {
                return NibObject { std::dynamic_pointer_cast<View>(description->make()) };
            };
            return true;
        }
        for (const auto& b : builtins()) {
            // A built-in word decides the type, and makerFor decides how its object is made.
            if (b.word == node.word) {
                out.type = b.type;
                return makerFor(node, out);
            }
        }
        // "scene" gets its own message, since it is meaningful only in a storyboard.
        if (node.word == "scene") {
            return fail(node.line, "a scene stands only in a storyboard");
        }
        return fail(node.line, "unknown element '" + node.word + "'");
    }

    // The maker of a built-in element, with the properties that must be known when it is made.
    bool makerFor(const InterfaceNode& node, Element& out) {
        // Returns the first property with this key, whatever its qualifier. A repeated key is
        // caught afterwards by properties().
        auto creationValue = [&](std::string_view key) -> const InterfaceProperty* {
            for (const auto& p : node.properties) {
                if (p.key == key) {
                    return &p;
                }
            }
            return nullptr;
        };
        const auto& t = out.type;
        // A button's type and an activity indicator's style are fixed when the object is made, so
        // they are read from the node here. property() later accepts those keys without making a
        // setter.
        if (t.is(K::button)) {
            ButtonType type = ButtonType::custom;
            if (const auto* p = creationValue("type")) {
                if (p->value == "system") {
                    type = ButtonType::system;
                } else if (p->value != "custom") {
                    return fail(p->line,
                                "invalid value '" + p->value + "' for type (expected custom or system)");
                }
            }
            // Any value other than "system" or "custom" fails. A button with no type property is
            // custom.
            out.make = [type] { return NibObject { Button::create(type) }; };
        } else if (t.is(K::activityIndicator)) {
            auto style = ActivityIndicatorViewStyle::medium;
            if (const auto* p = creationValue("style")) {
                if (p->value == "large") {
                    style = ActivityIndicatorViewStyle::large;
                } else if (p->value != "medium") {
                    return fail(p->line,
                                "invalid value '" + p->value + "' for style (expected medium or large)");
                }
            }
            // Captures the chosen style, so every instance built from this recipe gets the same
            // one.
            out.make = [style] { return NibObject { ActivityIndicatorView::create(style) }; };
        } else if (t.is(K::label)) {
            out.make = [] { return NibObject { Label::create() }; };
        } else if (t.is(K::imageView)) {
            out.make = [] { return NibObject { ImageView::create() }; };
        } else if (t.is(K::textField)) {
            out.make = [] { return NibObject { TextField::create() }; };
        } else if (t.is(K::textView)) {
            out.make = [] { return NibObject { TextView::create() }; };
        } else if (t.is(K::tableView)) {
            out.make = [] { return NibObject { TableView::create() }; };
        } else if (t.is(K::scrollView)) {
            out.make = [] { return NibObject { ScrollView::create() }; };
        } else if (t.is(K::navigationBar)) {
            out.make = [] { return NibObject { NavigationBar::create() }; };
        } else if (t.is(K::tableViewCell)) {
            out.make = [] { return NibObject { TableViewCell::create() }; };
        } else if (t.is(K::collectionViewCell)) {
            out.make = [] { return NibObject { CollectionViewCell::create() }; };
        } else if (t.is(K::navigationItem)) {
            // Navigation items and bar button items are not views, so the view slot stays null and
            // the item goes in its own slot.
            out.make = [] { return NibObject { nullptr, NavigationItem::create() }; };
        } else if (t.is(K::barButtonItem)) {
            // The title is set to nullopt, so an item with no title property has no title rather
            // than an empty one.
            out.make = [] {
                auto item = BarButtonItem::create(std::string());
                item->setTitle(std::nullopt);
                return NibObject { nullptr, nullptr, item };
            };
        } else {
            // Plain "view" elements, and any built-in without a case above, are made as a View.
            out.make = [] { return NibObject { View::create() }; };
        }
        return true;
    }

    // The rules are: the root must be a view kind; a navigationItem goes only in a navigationBar;
    // a barButtonItem goes only in a navigationItem; a navigationItem holds only barButtonItems.
    // Any other nesting is accepted here, for example a label inside a button.
    bool placement(const InterfaceNode& node, const InterfaceType* parent, const InterfaceType& type) {
        bool isView = type.is(K::view);
        if (!parent) {
            return isView ? true : fail(node.line, "the root must be a view or a cell, not a " + node.word);
        }
        if (type.is(K::navigationItem)) {
            return parent->is(K::navigationBar)
                       ? true
                       : fail(node.line, "a navigationItem goes inside a navigationBar");
        }
        if (type.is(K::barButtonItem)) {
            return parent->is(K::navigationItem)
                       ? true
                       : fail(node.line, "a barButtonItem goes inside a navigationItem");
        }
        if (parent->is(K::navigationItem)) {
            return fail(node.line, "only barButtonItems go inside a navigationItem");
        }
        return true;
    }

    // A missing image is only logged. Compilation goes on, and the setter later passes a null
    // image.
    std::shared_ptr<Image> image(const InterfaceProperty& p) {
        auto found = Image::named(p.value, m_bundle ? m_bundle->resourcePath() : std::string());
        if (!found) {
            log::line(m_fileName + ":" + std::to_string(p.line) + ": no image \"" + p.value + "\" in " +
                      (m_bundle ? m_bundle->resourcePath() : std::string("the bundle")));
        }
        return found;
    }

    bool properties(const InterfaceNode& node, const ClassDescription* connectTo, Element& out) {
        // Duplicates are keyed by key and qualifier. "title" and "title.highlighted" may both
        // appear, but "title" given twice fails.
        std::set<std::pair<std::string, std::string>> seen;
        for (const auto& p : node.properties) {
            if (!seen.insert({ p.key, p.qualifier }).second) {
                return fail(p.line, "'" + p.key + (p.qualifier.empty() ? "" : "." + p.qualifier) +
                                        "' is given twice");
            }
            // Outlets and actions produce connections, not setters, and they take no state
            // qualifier.
            if (p.key == "outlet" || p.key == "action") {
                if (!p.qualifier.empty()) {
                    return fail(p.line, "'" + p.key + "' takes no qualifier");
                }
                if (!connection(p, connectTo, out)) {
                    return false;
                }
                continue;
            }
            Setter setter;
            std::string error;
            if (!property(p, out, setter, error)) {
                return fail(p.line, error);
            }
            // The setter stays empty for keys used only at creation or by build ("type", "style",
            // "side"), and nothing is stored for them.
            if (setter) {
                out.setters.push_back(std::move(setter));
            }
        }
        return true;
    }

    bool connection(const InterfaceProperty& p, const ClassDescription* connectTo, Element& out) {
        if (p.value.empty()) {
            return fail(p.line, "'" + p.key + "' needs a name");
        }
        // A connection needs a class to resolve against: either the owner passed to
        // InterfaceBuilder::compile or a custom root class.
        if (!connectTo) {
            return fail(p.line,
                        p.key + " '" + p.value +
                            "' has nothing to connect to: declare 'owner ClassName', or make the root a "
                            "custom class");
        }
        Element::Connection c;
        c.line = p.line;
        c.name = p.value;
        const auto& cls = connectTo->name();
        if (p.key == "outlet") {
            c.outlet = connectTo->outlet(p.value);
            if (!c.outlet) {
                return fail(p.line, "unknown outlet '" + p.value + "' for class " + cls);
            }
            // Only a definite no is rejected here. Any other fit passes, and the outlet's
            // connect() can still refuse it at instantiate time.
            if (c.outlet->fits(out.type) == InterfaceType::Fit::no) {
                return fail(p.line, "outlet '" + p.value + "' of class " + cls + " holds a " +
                                        c.outlet->memberType + ", not a " + out.type.name);
            }
        } else {
            // is() takes a mask of kinds here, and any one of them matching is enough. Only
            // controls and bar button items may carry an action.
            if (!out.type.is(K::control | K::barButtonItem)) {
                return fail(p.line, "a " + out.type.name +
                                        " sends no actions (only controls and bar button items do)");
            }
            c.action = connectTo->action(p.value);
            if (!c.action) {
                return fail(p.line, "unknown action '" + p.value + "' for class " + cls);
            }
            if (c.action->fits(out.type) == InterfaceType::Fit::no) {
                return fail(p.line, "action '" + p.value + "' of class " + cls + " takes a " +
                                        c.action->senderType + " sender, not a " + out.type.name);
            }
        }
        out.connections.push_back(std::move(c));
        return true;
    }

    // Compiles one property into a setter; false with `error` for an unknown property or a bad value.
    bool property(const InterfaceProperty& p, Element& out, Setter& setter, std::string& error) {
        const auto& t = out.type;
        const auto& key = p.key;
        const auto& v = p.value;
        // Builds the standard message for a bad value and returns false, so each check can end
        // with return bad(...).
        auto bad = [&](std::string_view expected) {
            error = "invalid value '" + v + "' for " + key + " (expected " + std::string(expected) + ")";
            return false;
        };
        // Only these four button keys take a state qualifier. "title.highlighted" sets the
        // highlighted title, and an unqualified key means the normal state.
        bool stateful = t.is(K::button) &&
                        (key == "title" || key == "titleColor" || key == "image" || key == "backgroundImage");
        ControlState state = ControlState::normal;
        if (!p.qualifier.empty()) {
            if (!stateful) {
                error = "'" + key + "' takes no qualifier";
                return false;
            }
            auto parsed = InterfaceValues::controlState(p.qualifier);
            if (!parsed) {
                error =
                    "unknown state '" + p.qualifier + "' (expected normal, highlighted, selected, disabled)";
                return false;
            }
            state = *parsed;
        }

        // ---- Every view.
        if (t.is(K::view)) {
            if (key == "frame") {
                // The rect is parsed now, so a bad frame is reported at compile time and every
                // instance gets the same value.
                auto r = InterfaceValues::rect(v);
                if (!r) {
                    return bad("x,y,width,height");
                }
                setter = onView<View>([r = *r](View& view) { view.setFrame(r); });
                return true;
            }
            if (key == "tag") {
                auto n = InterfaceValues::integer(v);
                if (!n) {
                    return bad("a whole number");
                }
                setter = onView<View>([n = *n](View& view) { view.setTag(n); });
                return true;
            }
            if (key == "background") {
                auto c = InterfaceValues::color(v);
                if (!c) {
                    return bad("#rrggbb, #rrggbbaa or a colour name");
                }
                setter = onView<View>([c = *c](View& view) { view.setBackgroundColor(c); });
                return true;
            }
            if (key == "alpha") {
                auto n = InterfaceValues::number(v);
                // 0 and 1 are both accepted, and anything outside that range fails.
                if (!n || *n < 0 || *n > 1) {
                    return bad("a number from 0 to 1");
                }
                setter = onView<View>([n = *n](View& view) { view.setAlpha(n); });
                return true;
            }
            if (key == "cornerRadius" || key == "borderWidth") {
                auto n = InterfaceValues::number(v);
                if (!n || *n < 0) {
                    return bad("a number of points");
                }
                bool radius = key == "cornerRadius";
                // One setter serves both keys. The captured flag picks which layer property to
                // set.
                setter = onView<View>([n = *n, radius](View& view) {
                    radius ? view.layer()->setCornerRadius(n) : view.layer()->setBorderWidth(n);
                });
                return true;
            }
            if (key == "borderColor") {
                auto c = InterfaceValues::color(v);
                if (!c) {
                    return bad("#rrggbb, #rrggbbaa or a colour name");
                }
                setter = onView<View>([c = *c](View& view) { view.layer()->setBorderColor(c); });
                return true;
            }
            if (key == "contentMode") {
                auto m = InterfaceValues::contentMode(v);
                if (!m) {
                    return bad("scaleToFill, scaleAspectFit, scaleAspectFill, center, top, ...");
                }
                setter = onView<View>([m = *m](View& view) { view.setContentMode(m); });
                return true;
            }
            if (key == "autoresizing") {
                auto m = InterfaceValues::autoresizing(v);
                if (!m) {
                    return bad("flags joined by '|', such as flexibleWidth|flexibleHeight");
                }
                setter = onView<View>([m = *m](View& view) { view.setAutoresizingMask(m); });
                return true;
            }
            using ViewFlag = void (*)(View&, bool);
            // A static table of capture-free lambdas stored as function pointers, built once. The
            // value must parse as a boolean.
            static const std::pair<std::string_view, ViewFlag> flags[] = {
                { "hidden", [](View& view, bool on) { view.setHidden(on); } },
                { "userInteraction", [](View& view, bool on) { view.setUserInteractionEnabled(on); } },
                { "clipsToBounds", [](View& view, bool on) { view.setClipsToBounds(on); } },
                { "autoresizesSubviews", [](View& view, bool on) { view.setAutoresizesSubviews(on); } },
                { "keepsAspectRatio", [](View& view, bool on) { view.setKeepsAspectRatio(on); } },
            };
            for (const auto& [name, apply] : flags) {
                if (key == name) {
                    auto b = InterfaceValues::boolean(v);
                    if (!b) {
                        return bad("true or false");
                    }
                    // The function pointer and the parsed value are copied into the setter.
                    setter = onView<View>([fn = apply, b = *b](View& view) { fn(view, b); });
                    return true;
                }
            }
        }

        // ---- Text.
        unsigned texts = K::label | K::textField | K::textView;
        if (t.is(texts) && key == "text") {
            // t may be any of the three text kinds, so the setter finds the concrete class at run
            // time. A view of none of them is left as it is.
            setter = onView<View>([v](View& view) {
                if (auto* label = dynamic_cast<Label*>(&view)) {
                    label->setText(v);
                } else if (auto* field = dynamic_cast<TextField*>(&view)) {
                    field->setText(v);
                } else if (auto* text = dynamic_cast<TextView*>(&view)) {
                    text->setText(v);
                }
            });
            return true;
        }
        // Buttons also take a font, which goes to their title label.
        if (t.is(texts | K::button) && key == "font") {
            auto f = InterfaceValues::font(v);
            if (!f) {
                return bad("system:17, bold:17 or \"Font Name:17\"");
            }
            setter = onView<View>([f = *f](View& view) {
                if (auto* label = dynamic_cast<Label*>(&view)) {
                    label->setFont(f);
                } else if (auto* field = dynamic_cast<TextField*>(&view)) {
                    field->setFont(f);
                } else if (auto* text = dynamic_cast<TextView*>(&view)) {
                    text->setFont(f);
                } else if (auto* button = dynamic_cast<Button*>(&view)) {
                    button->titleLabel()->setFont(f);
                }
            });
            return true;
        }
        if (t.is(texts) && key == "textColor") {
            auto c = InterfaceValues::color(v);
            if (!c) {
                return bad("#rrggbb, #rrggbbaa or a colour name");
            }
            setter = onView<View>([c = *c](View& view) {
                if (auto* label = dynamic_cast<Label*>(&view)) {
                    label->setTextColor(c);
                } else if (auto* field = dynamic_cast<TextField*>(&view)) {
                    field->setTextColor(c);
                } else if (auto* text = dynamic_cast<TextView*>(&view)) {
                    text->setTextColor(c);
                }
            });
            return true;
        }
        if (t.is(texts) && key == "alignment") {
            auto a = InterfaceValues::textAlignment(v);
            if (!a) {
                return bad("left, center, right, justified or natural");
            }
            setter = onView<View>([a = *a](View& view) {
                if (auto* label = dynamic_cast<Label*>(&view)) {
                    label->setTextAlignment(a);
                } else if (auto* field = dynamic_cast<TextField*>(&view)) {
                    field->setTextAlignment(a);
                } else if (auto* text = dynamic_cast<TextView*>(&view)) {
                    text->setTextAlignment(a);
                }
            });
            return true;
        }
        if (t.is(K::label) && key == "lines") {
            auto n = InterfaceValues::integer(v);
            // Negative values are rejected, and 0 is kept to mean no line limit.
            if (!n || *n < 0) {
                return bad("a whole number, 0 for no limit");
            }
            setter = onView<Label>([n = *n](Label& label) { label.setNumberOfLines(n); });
            return true;
        }
        if (t.is(K::label) && key == "lineBreak") {
            auto m = InterfaceValues::lineBreakMode(v);
            if (!m) {
                return bad("wordWrap, charWrap, clip, truncateHead, truncateTail or truncateMiddle");
            }
            setter = onView<Label>([m = *m](Label& label) { label.setLineBreakMode(m); });
            return true;
        }
        if (t.is(K::textField) && key == "placeholder") {
            setter = onView<TextField>([v](TextField& field) { field.setPlaceholder(v); });
            return true;
        }
        if (t.is(K::textField) && key == "borderStyle") {
            // The value is matched against the words in this table. Anything else falls through to
            // the error below the loop.
            static const std::pair<std::string_view, TextBorderStyle> styles[] = {
                { "none", TextBorderStyle::none },
                { "line", TextBorderStyle::line },
                { "bezel", TextBorderStyle::bezel },
                { "roundedRect", TextBorderStyle::roundedRect },
            };
            for (const auto& [name, style] : styles) {
                if (v == name) {
                    setter = onView<TextField>(
                        [chosen = style](TextField& field) { field.setBorderStyle(chosen); });
                    return true;
                }
            }
            return bad("none, line, bezel or roundedRect");
        }
        if (t.is(K::textView) && key == "editable") {
            auto b = InterfaceValues::boolean(v);
            if (!b) {
                return bad("true or false");
            }
            setter = onView<TextView>([b = *b](TextView& text) { text.setEditable(b); });
            return true;
        }

        // ---- Tint.
        if (t.is(K::control | K::imageView | K::navigationBar | K::textView | K::barButtonItem) &&
            key == "tintColor") {
            auto c = InterfaceValues::color(v);
            if (!c) {
                return bad("#rrggbb, #rrggbbaa or a colour name");
            }
            setter = [c = *c](const NibObject& object) {
                if (object.barButtonItem) {
                    object.barButtonItem->setTintColor(c);
                } else if (auto* control = dynamic_cast<Control*>(object.view.get())) {
                    control->setTintColor(c);
                } else if (auto* image = dynamic_cast<ImageView*>(object.view.get())) {
                    image->setTintColor(c);
                } else if (auto* bar = dynamic_cast<NavigationBar*>(object.view.get())) {
                    bar->setTintColor(c);
                } else if (auto* text = dynamic_cast<TextView*>(object.view.get())) {
                    text->setTintColor(c);
                }
            };
            return true;
        }

        // ---- Controls and bar button items.
        if (t.is(K::control | K::barButtonItem) && key == "enabled") {
            auto b = InterfaceValues::boolean(v);
            if (!b) {
                return bad("true or false");
            }
            setter = [b = *b](const NibObject& object) {
                if (object.barButtonItem) {
                    object.barButtonItem->setEnabled(b);
                } else if (auto* control = dynamic_cast<Control*>(object.view.get())) {
                    control->setEnabled(b);
                }
            };
            return true;
        }
        if (t.is(K::control) && key == "selected") {
            auto b = InterfaceValues::boolean(v);
            if (!b) {
                return bad("true or false");
            }
            setter = onView<Control>([b = *b](Control& control) { control.setSelected(b); });
            return true;
        }
        if (t.is(K::button)) {
            // Accepted without a setter, because makerFor already read it when the button is made.
            if (key == "type") {
                return true;  // used when the button is made
            }
            if (key == "title") {
                // The state parsed from the qualifier is captured, so "title.selected" sets only
                // the selected title.
                setter = onView<Button>([v, state](Button& button) { button.setTitle(v, state); });
                return true;
            }
            if (key == "titleColor") {
                auto c = InterfaceValues::color(v);
                if (!c) {
                    return bad("#rrggbb, #rrggbbaa or a colour name");
                }
                setter = onView<Button>([c = *c, state](Button& button) { button.setTitleColor(c, state); });
                return true;
            }
            // The image is looked up once, at compile time, and that same image object goes to
            // every button built from this recipe.
            if (key == "image" || key == "backgroundImage") {
                auto img = image(p);
                bool background = key == "backgroundImage";
                setter = onView<Button>([img, state, background](Button& button) {
                    background ? button.setBackgroundImage(img, state) : button.setImage(img, state);
                });
                return true;
            }
            using ButtonFlag = void (*)(Button&, bool);
            static const std::pair<std::string_view, ButtonFlag> flags[] = {
                { "showsTouchWhenHighlighted",
                  [](Button& b, bool on) { b.setShowsTouchWhenHighlighted(on); } },
                { "adjustsImageWhenHighlighted",
                  [](Button& b, bool on) { b.setAdjustsImageWhenHighlighted(on); } },
                { "adjustsImageWhenDisabled", [](Button& b, bool on) { b.setAdjustsImageWhenDisabled(on); } },
            };
            for (const auto& [name, apply] : flags) {
                if (key == name) {
                    auto b = InterfaceValues::boolean(v);
                    if (!b) {
                        return bad("true or false");
                    }
                    setter = onView<Button>([fn = apply, b = *b](Button& button) { fn(button, b); });
                    return true;
                }
            }
        }
        // Reached only for image views, since the button section above already returned for
        // "image" on a button.
        if (t.is(K::imageView) && key == "image") {
            auto img = image(p);
            setter = onView<ImageView>([img](ImageView& view) { view.setImage(img); });
            return true;
        }

        // ---- Scroll views and tables.
        if (t.is(K::scrollView)) {
            if (key == "contentSize") {
                auto s = InterfaceValues::size(v);
                if (!s) {
                    return bad("width,height");
                }
                setter = onView<ScrollView>([s = *s](ScrollView& view) { view.setContentSize(s); });
                return true;
            }
            using ScrollFlag = void (*)(ScrollView&, bool);
            static const std::pair<std::string_view, ScrollFlag> flags[] = {
                { "scrollEnabled", [](ScrollView& s, bool on) { s.setScrollEnabled(on); } },
                { "pagingEnabled", [](ScrollView& s, bool on) { s.setPagingEnabled(on); } },
                { "bounces", [](ScrollView& s, bool on) { s.setBounces(on); } },
                { "showsHorizontalScrollIndicator",
                  [](ScrollView& s, bool on) { s.setShowsHorizontalScrollIndicator(on); } },
                { "showsVerticalScrollIndicator",
                  [](ScrollView& s, bool on) { s.setShowsVerticalScrollIndicator(on); } },
            };
            for (const auto& [name, apply] : flags) {
                if (key == name) {
                    auto b = InterfaceValues::boolean(v);
                    if (!b) {
                        return bad("true or false");
                    }
                    setter = onView<ScrollView>([fn = apply, b = *b](ScrollView& view) { fn(view, b); });
                    return true;
                }
            }
        }
        if (t.is(K::tableView)) {
            if (key == "rowHeight") {
                auto n = InterfaceValues::number(v);
                // Zero and negative heights fail; only heights above 0 pass.
                if (!n || *n <= 0) {
                    return bad("a number of points above 0");
                }
                setter = onView<TableView>([n = *n](TableView& table) { table.setRowHeight(n); });
                return true;
            }
            if (key == "separatorStyle") {
                if (v != "none" && v != "singleLine") {
                    return bad("none or singleLine");
                }
                auto style =
                    v == "none" ? TableViewCellSeparatorStyle::none : TableViewCellSeparatorStyle::singleLine;
                setter = onView<TableView>([style](TableView& table) { table.setSeparatorStyle(style); });
                return true;
            }
            if (key == "allowsSelection") {
                auto b = InterfaceValues::boolean(v);
                if (!b) {
                    return bad("true or false");
                }
                setter = onView<TableView>([b = *b](TableView& table) { table.setAllowsSelection(b); });
                return true;
            }
        }

        // ---- Cells.
        if (t.is(K::tableViewCell | K::collectionViewCell) && key == "reuseIdentifier") {
            setter = onView<View>([v](View& view) {
                if (auto* cell = dynamic_cast<TableViewCell*>(&view)) {
                    cell->setReuseIdentifier(v);
                } else if (auto* item = dynamic_cast<CollectionViewCell*>(&view)) {
                    item->setReuseIdentifier(v);
                }
            });
            return true;
        }
        if (t.is(K::tableViewCell) && key == "selectionStyle") {
            if (v != "none" && v != "default") {
                return bad("none or default");
            }
            auto style =
                v == "none" ? TableViewCellSelectionStyle::none : TableViewCellSelectionStyle::defaultStyle;
            setter = onView<TableViewCell>([style](TableViewCell& cell) { cell.setSelectionStyle(style); });
            return true;
        }

        // ---- Navigation bars and their items.
        if (t.is(K::navigationBar)) {
            if (key == "barTintColor") {
                auto c = InterfaceValues::color(v);
                if (!c) {
                    return bad("#rrggbb, #rrggbbaa or a colour name");
                }
                setter = onView<NavigationBar>([c = *c](NavigationBar& bar) { bar.setBarTintColor(c); });
                return true;
            }
            if (key == "translucent") {
                auto b = InterfaceValues::boolean(v);
                if (!b) {
                    return bad("true or false");
                }
                setter = onView<NavigationBar>([b = *b](NavigationBar& bar) { bar.setTranslucent(b); });
                return true;
            }
            if (key == "barStyle") {
                if (v != "default" && v != "black") {
                    return bad("default or black");
                }
                auto style = v == "black" ? BarStyle::black : BarStyle::defaultStyle;
                setter = onView<NavigationBar>([style](NavigationBar& bar) { bar.setBarStyle(style); });
                return true;
            }
        }
        // The setter checks the navigation item slot directly, because onView would find no view
        // here.
        if (t.is(K::navigationItem) && key == "title") {
            setter = [v](const NibObject& object) {
                if (object.navigationItem) {
                    object.navigationItem->setTitle(v);
                }
            };
            return true;
        }
        if (t.is(K::barButtonItem)) {
            if (key == "title") {
                setter = onItem([v](BarButtonItem& item) { item.setTitle(v); });
                return true;
            }
            if (key == "image") {
                auto img = image(p);
                setter = onItem([img](BarButtonItem& item) { item.setImage(img); });
                return true;
            }
            if (key == "style") {
                if (v != "plain" && v != "done") {
                    return bad("plain or done");
                }
                auto style = v == "done" ? BarButtonItemStyle::done : BarButtonItemStyle::plain;
                setter = onItem([style](BarButtonItem& item) { item.setStyle(style); });
                return true;
            }
            // Makes no setter. It marks the element so that build puts this item in its navigation
            // item's right list. Items with no side go to the left list.
            if (key == "side") {
                if (v != "left" && v != "right") {
                    return bad("left or right");
                }
                out.rightSide = v == "right";
                return true;
            }
        }

        // ---- Activity indicators.
        if (t.is(K::activityIndicator)) {
            // Accepted without a setter, because makerFor already read it when the indicator is
            // made.
            if (key == "style") {
                return true;  // used when the indicator is made
            }
            if (key == "color") {
                auto c = InterfaceValues::color(v);
                if (!c) {
                    return bad("#rrggbb, #rrggbbaa or a colour name");
                }
                setter = onView<ActivityIndicatorView>(
                    [c = *c](ActivityIndicatorView& view) { view.setColor(c); });
                return true;
            }
            // "animating true" starts the animation when the properties are applied, and false
            // stops it.
            if (key == "hidesWhenStopped" || key == "animating") {
                auto b = InterfaceValues::boolean(v);
                if (!b) {
                    return bad("true or false");
                }
                bool hides = key == "hidesWhenStopped";
                setter = onView<ActivityIndicatorView>([b = *b, hides](ActivityIndicatorView& view) {
                    if (hides) {
                        view.setHidesWhenStopped(b);
                    } else if (b) {
                        view.startAnimating();
                    } else {
                        view.stopAnimating();
                    }
                });
                return true;
            }
        }

        // Reached for any key no section claimed, including valid keys used on the wrong type,
        // such as "text" on an image view.
        error = "unknown property '" + key + "' for " + t.name;
        return false;
    }

    std::string m_fileName;
    std::shared_ptr<Bundle> m_bundle;
    std::optional<InterfaceError> m_error;
};

// element points into the compiled tree, so it stays valid only while the Compiled that owns the
// tree is alive.
struct Made {
    const Element* element;
    NibObject object;
};

// Builds depth first. Each object is added to made before its children, so made lists parents
// before their children, in source order.
NibObject build(const Element& element, std::vector<Made>& made) {
    NibObject object = element.make();
    // Setters run before any child is attached, so a cell's frame from its properties is already
    // set when its content view is sized below.
    for (const auto& setter : element.setters) {
        setter(object);
    }
    made.push_back({ &element, object });

    // A cell's subviews go into its content view, which must already have the cell's size so that
    // their autoresizing follows the cell later.
    std::shared_ptr<View> container = object.view;
    if (auto* cell = dynamic_cast<TableViewCell*>(object.view.get())) {
        // The content view takes the cell's size from the properties. Children added later then
        // keep their autoresizing relative to the cell.
        cell->contentView()->setFrame(cell->bounds());
        container = cell->contentView();
    } else if (auto* item = dynamic_cast<CollectionViewCell*>(object.view.get())) {
        item->contentView()->setFrame(item->bounds());
        container = item->contentView();
    }

    std::vector<std::shared_ptr<NavigationItem>> navigationItems;
    std::vector<std::shared_ptr<BarButtonItem>> left;
    std::vector<std::shared_ptr<BarButtonItem>> right;
    // Each child is placed by its kind. Navigation items are collected for a bar. Bar button items
    // are split by side. A view under a bar button item becomes its custom view, and compile
    // allows only one. Other views are added as subviews in source order.
    for (const auto& child : element.children) {
        NibObject built = build(child, made);
        if (built.navigationItem) {
            navigationItems.push_back(built.navigationItem);
        } else if (built.barButtonItem) {
            (child.rightSide ? right : left).push_back(built.barButtonItem);
        } else if (object.barButtonItem) {
            object.barButtonItem->setCustomView(built.view);
        } else if (container && built.view) {
            container->addSubview(built.view);
        }
    }
    // Both lists are set even when empty, so an item with no children ends with no bar button
    // items.
    if (object.navigationItem) {
        object.navigationItem->setLeftBarButtonItems(std::move(left));
        object.navigationItem->setRightBarButtonItems(std::move(right));
    }
    // The bar's items are replaced only when it has navigation item children.
    if (auto* bar = dynamic_cast<NavigationBar*>(object.view.get()); bar && !navigationItems.empty()) {
        bar->setItems(std::move(navigationItems));
    }
    return object;
}

}  // namespace

// The root is compiled with no parent. When no owner class is given, the root's own custom class,
// if any, serves as the connecting class.
InterfaceResult<const InterfaceBuilder::Compiled> InterfaceBuilder::compile(
    const InterfaceNode& root,
    const std::string& fileName,
    std::shared_ptr<const ClassDescription> ownerClass,
    int ownerLine,
    const std::shared_ptr<Bundle>& bundle) {
    Compiler compiler(fileName, bundle);
    auto element = std::make_shared<Element>();
    if (!compiler.compile(root, nullptr, ownerClass.get(), *element)) {
        return InterfaceResult<const Compiled>::failure(*compiler.error());
    }
    auto compiled = std::make_shared<Compiled>();
    compiled->fileName = fileName;
    // With no owner given, the custom root class becomes the owner class, and it stays null for a
    // built-in root.
    compiled->ownerClass = ownerClass ? std::move(ownerClass) : element->customClass;
    // A positive ownerLine marks an owner declared in the source. instantiate then requires a
    // matching owner object.
    compiled->ownerLine = ownerLine;
    compiled->rootType = element->type;
    compiled->root = std::move(element);
    return { compiled, std::nullopt };
}

// May be called many times with one Compiled, and each call makes a fresh tree of objects from the
// same recipe.
InterfaceResult<View> InterfaceBuilder::instantiate(const Compiled& compiled,
                                                    const std::shared_ptr<Responder>& owner) {
    assertMainThread();
    auto fail = [&](int line, std::string message) {
        return InterfaceResult<View>::failure({ compiled.fileName, line, std::move(message) });
    };
    bool external = compiled.ownerLine > 0;
    // With a declared owner, a missing owner or one of another class fails before anything is
    // built.
    if (external) {
        const auto& cls = compiled.ownerClass->name();
        if (!owner) {
            return fail(compiled.ownerLine, "needs an owner of class " + cls);
        }
        if (!compiled.ownerClass->isInstance(*owner)) {
            const Responder& given = *owner;
            return fail(compiled.ownerLine,
                        "the owner is a " + InterfaceType::demangled(typeid(given)) + ", not a " + cls);
        }
    }

    std::vector<Made> made;
    NibObject root = build(*compiled.root, made);
    // The root passed placement as a view kind, so a null view here means a custom factory
    // returned something that is not a view.
    if (!root.view) {
        return fail(compiled.root->line, "the factory of class " + compiled.rootType.name + " made no view");
    }
    // Connections go to the declared owner, or else to the root view itself. In that case the root
    // is the custom class that compile resolved them against.
    std::shared_ptr<Responder> target = external ? owner : std::static_pointer_cast<Responder>(root.view);
    const auto& cls = compiled.ownerClass ? compiled.ownerClass->name() : std::string();

    for (const auto& [element, object] : made) {
        // All three slots are empty only when a custom factory made something that is not a view.
        // That element is reported at its own line.
        if (!object.view && !object.navigationItem && !object.barButtonItem) {
            return fail(element->line, "the factory of class " + element->type.name + " made no view");
        }
        for (const auto& c : element->connections) {
            if (c.outlet) {
                // connect() checks the actual object, so an outlet whose fit was not ruled out at
                // compile time can still fail here.
                if (!c.outlet->connect(*target, object)) {
                    return fail(c.line, "outlet '" + c.name + "' of class " + cls + " holds a " +
                                            c.outlet->memberType + ", not a " + element->type.name);
                }
                // The name is recorded only after the outlet has been connected.
                OutletNames::record(object, c.name);
            } else if (c.action && !c.action->connect(target, object)) {
                return fail(c.line, "action '" + c.name + "' of class " + cls + " takes a " +
                                        c.action->senderType + " sender, not a " + element->type.name);
            }
        }
    }

    // Every outlet is set before any object wakes.
    for (const auto& [element, object] : made) {
        // Cells, custom or not, are woken through their own awakeFromNib. Other custom views are
        // woken through their class description, and built-in views that are not cells are not
        // woken.
        if (auto* cell = dynamic_cast<TableViewCell*>(object.view.get())) {
            cell->awakeFromNib();
        } else if (auto* item = dynamic_cast<CollectionViewCell*>(object.view.get())) {
            item->awakeFromNib();
        } else if (element->customClass && object.view) {
            element->customClass->awakeFromNib(*object.view);
        }
    }
    // Returns the root view. Nothing else here keeps the made objects alive beyond the tree and
    // the connections.
    return { root.view, std::nullopt };
}

}  // namespace platform
