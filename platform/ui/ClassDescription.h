#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/InterfaceType.h"
#include "platform/ui/NibObject.h"

namespace platform {

class Responder;

// What interface files may know of one C++ class, by its registered name: how to make one (for
// "custom:" elements, storyboard scenes and cells), its outlets (members that hold objects of the
// file) and its actions (methods that controls and bar button items call), and a method to call
// once a file has made and connected it. Made with ClassRegistration<T> and kept in the
// ClassRegistry.
class ClassDescription {
public:
    using Factory = std::function<std::shared_ptr<Responder>()>;

    struct Outlet {
        // The member's type, for messages ("Button").
        std::string memberType;
        // Whether an object of a type can go into the member.
        std::function<InterfaceType::Fit(const InterfaceType&)> fits;
        // Puts `object` into the member of `owner`; false when either is of another type.
        std::function<bool(Responder& owner, const NibObject& object)> connect;
    };

    struct Action {
        // The sender's type, for messages; empty for a method that takes no sender.
        std::string senderType;
        std::function<InterfaceType::Fit(const InterfaceType&)> fits;
        // Makes the control's touch-up-inside (or the bar button item's tap) call the method on
        // `owner`, held weakly; false when the object sends no actions or is of another type.
        std::function<bool(const std::shared_ptr<Responder>& owner, const NibObject& object)> connect;
    };

    const std::string& name() const { return m_name; }
    const InterfaceType& type() const { return m_type; }
    // Whether `object` is of this class (or derives from it).
    bool isInstance(const Responder& object) const { return m_isInstance && m_isInstance(object); }

    bool hasFactory() const { return static_cast<bool>(m_factory); }
    // A new object of the class; none without a factory.
    std::shared_ptr<Responder> make() const { return m_factory ? m_factory() : nullptr; }

    const Outlet* outlet(std::string_view name) const;
    const Action* action(std::string_view name) const;
    const std::map<std::string, Outlet, std::less<>>& outlets() const { return m_outlets; }
    const std::map<std::string, Action, std::less<>>& actions() const { return m_actions; }

    // Calls the registered awake-from-nib method on `object`, if the class has one.
    void awakeFromNib(Responder& object) const {
        if (m_awake) {
            m_awake(object);
        }
    }
    bool hasAwakeFromNib() const { return static_cast<bool>(m_awake); }

private:
    template <typename T>
    friend class ClassRegistration;

    std::string m_name;
    InterfaceType m_type;
    std::function<bool(const Responder&)> m_isInstance;
    Factory m_factory;
    std::map<std::string, Outlet, std::less<>> m_outlets;
    std::map<std::string, Action, std::less<>> m_actions;
    std::function<void(Responder&)> m_awake;
};

}  // namespace platform
