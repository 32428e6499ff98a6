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

    // Starts loading the library on a thread of its own, for a first use that is known to come soon on a
    // thread with other work to do first: that use then finds the library loaded, or waits for the load
    // under way instead of starting its own. A library that cannot be loaded is reported at that use.
    void startLoadingInBackground() const;

    const std::string& soname() const { return m_soname; }

private:
    std::string m_soname;
    std::once_flag m_loaded;
    void* m_handle { nullptr };
};

}  // namespace platform

// Defines the C function `name` with its header's signature (the compiler checks the two against each
// other) forwarding to the function of the same name in `library` (an expression giving a
// DelayedLibrary&), looked up at the first call (a function-local static: once, whichever thread comes
// first). Used between `#pragma GCC visibility push(hidden)` and `pop`, around the library's headers
// too, so that the definitions bind the calls of the library that defines them and no other's.
// `name` may be a macro that a header renames the function with (a version suffix): the library is asked
// for the renamed one.
// NOLINTBEGIN(bugprone-macro-parentheses): the parameter lists are written with their parentheses.
#define LUMARO_DELAYED_FUNCTION(library, result, name, parameters, arguments)                  \
    extern "C" result name parameters {                                                        \
        static const auto real =                                                               \
            reinterpret_cast<decltype(&name)>((library).function(LUMARO_EXPANDED_TEXT(name))); \
        return real arguments;                                                                 \
    }
// NOLINTEND(bugprone-macro-parentheses)

// The text of `x` once the macros in it are expanded (a version number, a renamed function).
#define LUMARO_EXPANDED_TEXT(x) LUMARO_EXPANDED_TEXT_OF(x)
#define LUMARO_EXPANDED_TEXT_OF(x) #x
