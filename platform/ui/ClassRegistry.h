#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/ui/ClassDescription.h"
#include "platform/ui/ClassRegistration.h"

namespace platform {

// The classes that interface files may name ("owner MenuViewController", "custom:ScoreView",
// "scene ... class=PaginationNewViewController"), by name. The program registers its classes once,
// before it loads the files that name them; registering a name again replaces the description (files
// already loaded keep the one they were checked against). Safe from any thread.
class ClassRegistry {
public:
    static ClassRegistry& shared();

    void add(ClassDescription description);
    template <typename T>
    void add(ClassRegistration<T> registration) {
        add(std::move(registration).description());
    }
    void remove(std::string_view name);

    std::shared_ptr<const ClassDescription> find(std::string_view name) const;

    ClassRegistry(const ClassRegistry&) = delete;
    ClassRegistry& operator=(const ClassRegistry&) = delete;

private:
    ClassRegistry() = default;

    mutable std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<const ClassDescription>, std::less<>> m_classes;
};

}  // namespace platform
