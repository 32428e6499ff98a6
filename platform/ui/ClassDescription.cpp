/*
 * Looks up an outlet or action by name, answering a pointer into the description's own map, or
 * null when no entry has that name.
 */
#include "platform/ui/ClassDescription.h"

namespace platform {

const ClassDescription::Outlet* ClassDescription::outlet(std::string_view name) const {
    auto found = m_outlets.find(name);
    return found == m_outlets.end() ? nullptr : &found->second;
}

const ClassDescription::Action* ClassDescription::action(std::string_view name) const {
    auto found = m_actions.find(name);
    return found == m_actions.end() ? nullptr : &found->second;
}

}  // namespace platform
