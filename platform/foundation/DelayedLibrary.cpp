#include "platform/foundation/DelayedLibrary.h"

#include <dlfcn.h>

#include <cstdlib>

#include "platform/foundation/Log.h"

namespace platform {

namespace {

[[noreturn]] void failToLoad(const std::string& what, const char* reason) {
    log::linef("*** Cannot load %s: %s", what.c_str(), reason ? reason : "unknown reason");
    std::_Exit(127);
}

}  // namespace

DelayedLibrary::DelayedLibrary(std::string soname) : m_soname(std::move(soname)) {}

void* DelayedLibrary::function(const char* name) {
    std::call_once(m_loaded, [this] {
        // Every symbol bound at once, so that a library that does not fit the build fails here, whole,
        // rather than later in the middle of some operation; local, so that its names never interpose
        // on those of another library.
        m_handle = dlopen(m_soname.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!m_handle) {
            failToLoad(m_soname, dlerror());
        }
    });
    dlerror();
    void* address = dlsym(m_handle, name);
    if (!address) {
        failToLoad(std::string(name) + " from " + m_soname, dlerror());
    }
    return address;
}

}  // namespace platform
