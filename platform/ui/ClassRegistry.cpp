/*
 * Keeps the registered class descriptions in a map keyed by name, guarded by one mutex that add,
 * remove and find each take. find hands out shared pointers, so a caller's description stays alive
 * after it is replaced or removed.
 */
#include "platform/ui/ClassRegistry.h"

namespace platform {

ClassRegistry& ClassRegistry::shared() {
    static ClassRegistry registry;
    return registry;
}

void ClassRegistry::add(ClassDescription description) {
    // The description is wrapped before the lock is taken, so the lock covers only the map update.
    auto shared = std::make_shared<const ClassDescription>(std::move(description));
    std::lock_guard lock(m_mutex);
    m_classes[shared->name()] = shared;
}

void ClassRegistry::remove(std::string_view name) {
    std::lock_guard lock(m_mutex);
    if (auto found = m_classes.find(name); found != m_classes.end()) {
        m_classes.erase(found);
    }
}

std::shared_ptr<const ClassDescription> ClassRegistry::find(std::string_view name) const {
    std::lock_guard lock(m_mutex);
    auto found = m_classes.find(name);
    return found == m_classes.end() ? nullptr : found->second;
}

}  // namespace platform
