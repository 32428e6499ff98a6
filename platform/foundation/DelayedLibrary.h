#pragma once

#include <mutex>
#include <string>

namespace platform {

// A shared library that the process loads the first time one of its functions is needed, instead of
// at start: libraries that only some facilities use (the media libraries and what they pull in) cost
// the launch nothing until then. Safe to use from any thread; the library is loaded once and stays
// loaded for the life of the process. A program that already links the library gets its loaded copy.
//
// A library or a function that cannot be found ends the process at once, with a message naming it and
// the loader's reason on the platform log, and the exit status 127 (that of a program whose libraries
// cannot be loaded): the facilities that call it cannot work without it.
class DelayedLibrary {
public:
    // `soname` is the exact name the build was made against (e.g. "libexample.so.3"); the loader looks
    // it up along its own search path, never along a path taken from the environment of the caller.
    explicit DelayedLibrary(std::string soname);
    DelayedLibrary(const DelayedLibrary&) = delete;
    DelayedLibrary& operator=(const DelayedLibrary&) = delete;

    // The address of the function `name`, loading the library first if it is not loaded yet.
    void* function(const char* name);

    const std::string& soname() const { return m_soname; }

private:
    std::string m_soname;
    std::once_flag m_loaded;
    void* m_handle { nullptr };
};

}  // namespace platform
