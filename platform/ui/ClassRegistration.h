/*
 * Builds a ClassDescription for T one call at a time. The constructor sets the name, type and
 * instance test, plus a factory when T::create() fits. Each outlet, action and awakeFromNib call
 * adds an entry whose lambdas capture the member or method pointer, and description() hands out
 * the result. When an entry connects, it casts the owner back to T and the object to the member's
 * or sender's type, and it refuses the connection if either cast fails. Actions attach as
 * touch-up-inside targets of a control, or as the target of a bar button item.
 */
#pragma once

#include <concepts>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ClassDescription.h"
#include "platform/ui/Control.h"
#include "platform/ui/Responder.h"

namespace platform {

// Builds the ClassDescription of the class `T` (a view, cell, view controller or other responder):
//
//     ClassRegistry::shared().add(ClassRegistration<MenuViewController>("MenuViewController")
//         .outlet("musicButton", &MenuViewController::musicButton)         // std::shared_ptr<Button>
//         .outlet("mainView", &MenuViewController::mainView)               // std::weak_ptr<View>
//         .action("musicButtonAction:", &MenuViewController::musicButtonAction));  // (Button& sender)
//
// Outlets are data members of type std::shared_ptr<U> (the owner keeps the object) or
// std::weak_ptr<U> (it does not). Actions are methods taking the sender by reference
// (`void f(Button&)`), as a shared pointer (`void f(const std::shared_ptr<Button>&)`) or nothing.
// Members of base classes of `T` may be named too. A class whose `T::create()` takes no arguments and
// answers std::shared_ptr<T> gets that as its factory; others give one with factory().
template <typename T>
class ClassRegistration {
    // Fails to compile for a T outside the Responder hierarchy, since the factory, the instance
    // test and every cast go through Responder.
    static_assert(std::is_base_of_v<Responder, T>, "interface-file classes are responders");

public:
    explicit ClassRegistration(std::string name) {
        // The name is copied here because the next line moves it into the type.
        m_description.m_name = name;
        m_description.m_type = InterfaceType::of<T>(std::move(name));
        m_description.m_isInstance = [](const Responder& object) {
            return dynamic_cast<const T*>(&object) != nullptr;
        };
        // The requires-expression picks the default factory at compile time. A create() that takes
        // arguments, or one that answers anything other than shared_ptr<T>, leaves the description
        // without a factory unless factory() supplies one.
        if constexpr (requires {
                          { T::create() } -> std::same_as<std::shared_ptr<T>>;
                      }) {
            m_description.m_factory = [] { return std::static_pointer_cast<Responder>(T::create()); };
        }
    }

    // How objects of the class are made: `make()` answers a std::shared_ptr to a `T`.
    template <typename F>
    ClassRegistration& factory(F make) {
        // Storing make()'s result in a shared_ptr<T> before the upcast to Responder means a
        // factory whose result does not convert to a pointer to T fails to compile.
        m_description.m_factory = [make = std::move(make)]() -> std::shared_ptr<Responder> {
            std::shared_ptr<T> object = make();
            return object;
        };
        return *this;
    }

    template <typename C, typename U>
    ClassRegistration& outlet(std::string name, std::shared_ptr<U> C::*member) {
        // A shared_ptr member takes over the object, so the owner keeps it alive.
        return addOutlet<C, U>(std::move(name), [member](C& owner, std::shared_ptr<U> value) {
            owner.*member = std::move(value);
        });
    }

    template <typename C, typename U>
    ClassRegistration& outlet(std::string name, std::weak_ptr<U> C::*member) {
        // A weak_ptr member only observes the object, so the object's lifetime depends on whatever
        // else holds it.
        return addOutlet<C, U>(std::move(name),
                               [member](C& owner, std::shared_ptr<U> value) { owner.*member = value; });
    }

    template <typename C, typename S>
    ClassRegistration& action(std::string name, void (C::*method)(S&)) {
        // The shared-pointer sender argument goes unused here; both forms are passed so that one
        // invoke lambda in addAction serves every action signature.
        return addAction<C, S>(std::move(name), [method](C& owner, S& sender, const std::shared_ptr<S>&) {
            (owner.*method)(sender);
        });
    }

    template <typename C, typename S>
    ClassRegistration& action(std::string name, void (C::*method)(const std::shared_ptr<S>&)) {
        return addAction<C, S>(std::move(name), [method](C& owner, S&, const std::shared_ptr<S>& sender) {
            (owner.*method)(sender);
        });
    }

    template <typename C>
    ClassRegistration& action(std::string name, void (C::*method)()) {
        static_assert(std::is_base_of_v<C, T>, "the action must be a method of the class");
        ClassDescription::Action entry;
        // A method without a sender fits any control or bar button item, since there is no sender
        // type to match.
        entry.fits = [](const InterfaceType& type) {
            return type.is(InterfaceType::control | InterfaceType::barButtonItem) ? InterfaceType::Fit::yes
                                                                                  : InterfaceType::Fit::no;
        };
        entry.connect = [method](const std::shared_ptr<Responder>& owner, const NibObject& object) {
            auto call = [method](Responder& target) {
                // The target is cast back to T each time the action fires, because the registered
                // target is only a Responder; a target of another class is skipped without a call.
                if (auto* self = dynamic_cast<T*>(&target)) {
                    (static_cast<C&>(*self).*method)();
                }
            };
            // Controls are tried before bar button items, and an object that is neither refuses
            // the action.
            if (auto control = std::dynamic_pointer_cast<Control>(object.view)) {
                control->addTarget(owner, ControlEvent::touchUpInside,
                                   [call](Responder& target, Control&) { call(target); });
                return true;
            }
            if (object.barButtonItem) {
                object.barButtonItem->setTarget(owner,
                                                [call](Responder& target, BarButtonItem&) { call(target); });
                return true;
            }
            return false;
        };
        // Registering the same action name again replaces the earlier entry; the outlet map
        // behaves the same way.
        m_description.m_actions[std::move(name)] = std::move(entry);
        return *this;
    }

    // A method called once an interface file has made the object and connected every outlet and
    // action of the file (cells need none: their virtual awakeFromNib() is called).
    template <typename C>
    ClassRegistration& awakeFromNib(void (C::*method)()) {
        static_assert(std::is_base_of_v<C, T>, "the method must be a method of the class");
        m_description.m_awake = [method](Responder& object) {
            if (auto* self = dynamic_cast<T*>(&object)) {
                (static_cast<C&>(*self).*method)();
            }
        };
        return *this;
    }

    const ClassDescription& description() const& { return m_description; }
    ClassDescription description() && { return std::move(m_description); }

private:
    template <typename C, typename U, typename Assign>
    ClassRegistration& addOutlet(std::string name, Assign assign) {
        static_assert(std::is_base_of_v<C, T>, "the outlet must be a member of the class");
        ClassDescription::Outlet entry;
        entry.memberType = InterfaceType::nameOf<U>();
        entry.fits = [](const InterfaceType& type) { return type.fitsAs<U>(); };
        entry.connect = [assign](Responder& owner, const NibObject& object) {
            auto* self = dynamic_cast<T*>(&owner);
            auto value = object.as<U>();
            // The connection fails, and nothing is assigned, when the owner is not a T or the
            // object is not a U.
            if (!self || !value) {
                return false;
            }
            assign(static_cast<C&>(*self), std::move(value));
            return true;
        };
        m_description.m_outlets[std::move(name)] = std::move(entry);
        return *this;
    }

    // The sender as an `S`, from a control or a bar button item; none when it is not one.
    template <typename S>
    static std::shared_ptr<S> senderFrom(Control& control) {
        // Casts the control's own shared pointer down to S, giving null for a control of another
        // class; the control must already be owned by a shared_ptr.
        return std::dynamic_pointer_cast<S>(control.shared_from_this());
    }
    template <typename S>
    static std::shared_ptr<S> senderFrom(BarButtonItem& item) {
        // This is a compile-time test: when S is not a base of BarButtonItem, a bar button item
        // can never be the sender, so the answer is null.
        if constexpr (std::is_base_of_v<S, BarButtonItem>) {
            return item.shared_from_this();
        } else {
            return nullptr;
        }
    }

    template <typename C, typename S, typename Call>
    ClassRegistration& addAction(std::string name, Call call) {
        static_assert(std::is_base_of_v<C, T>, "the action must be a method of the class");
        ClassDescription::Action entry;
        entry.senderType = InterfaceType::nameOf<S>();
        // The object's kind is checked first, so a plain view never fits; after that, fitsAs<S>
        // decides.
        entry.fits = [](const InterfaceType& type) {
            if (!type.is(InterfaceType::control | InterfaceType::barButtonItem)) {
                return InterfaceType::Fit::no;
            }
            return type.fitsAs<S>();
        };
        entry.connect = [call](const std::shared_ptr<Responder>& owner, const NibObject& object) {
            auto invoke = [call](Responder& target, auto& sender) {
                auto* self = dynamic_cast<T*>(&target);
                // The target and the sender are both checked again on every firing, and if either
                // check fails the method is not called.
                auto typed = senderFrom<S>(sender);
                if (self && typed) {
                    call(static_cast<C&>(*self), *typed, typed);
                }
            };
            if (auto control = std::dynamic_pointer_cast<Control>(object.view)) {
                // A control that is not an S is refused when the file is connected, not silently
                // ignored later when it is tapped.
                if (!senderFrom<S>(*control)) {
                    return false;
                }
                control->addTarget(owner, ControlEvent::touchUpInside,
                                   [invoke](Responder& target, Control& sender) { invoke(target, sender); });
                return true;
            }
            if (object.barButtonItem) {
                if (!senderFrom<S>(*object.barButtonItem)) {
                    return false;
                }
                object.barButtonItem->setTarget(
                    owner, [invoke](Responder& target, BarButtonItem& sender) { invoke(target, sender); });
                return true;
            }
            return false;
        };
        m_description.m_actions[std::move(name)] = std::move(entry);
        return *this;
    }

    ClassDescription m_description;
};

}  // namespace platform
