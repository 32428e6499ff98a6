#include "platform/foundation/DelayedLibrary.h"

#include <dlfcn.h>

#include <cstdlib>
#include <system_error>
#include <thread>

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
        // Bound lazily, as the libraries a program links are: the first use pays only for what it
        // calls (every function the platform calls is looked up below, so a missing one is still found
        // at once). Local, so that its names never interpose on those of another library.
        m_handle = dlopen(m_soname.c_str(), RTLD_LAZY | RTLD_LOCAL);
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

void DelayedLibrary::startLoadingInBackground() const {
    try {
        // The loader keeps the library loaded for the process (this reference is never given back) and
        // makes a load of the same library on another thread wait for this one. The thread owns all it
        // uses, so it may still be loading as the process ends: the end waits for the loader.
        std::thread([soname = m_soname] { dlopen(soname.c_str(), RTLD_LAZY | RTLD_LOCAL); }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the first use loads the library.
    }
}

}  // namespace platform
