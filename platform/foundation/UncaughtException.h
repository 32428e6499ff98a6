#pragma once

#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// The platform's exception: a name, a reason and the call stack's symbols, captured where it was
// made, innermost frame first, each symbolized: its number, module, address, and the demangled
// function with the offset into it. The only exception type the platform throws on purpose.
class Exception : public std::exception {
public:
    Exception(std::string name, std::string reason);

    const std::string& name() const { return m_name; }
    const std::string& reason() const { return m_reason; }
    const std::vector<std::string>& callStackSymbols() const { return m_callStackSymbols; }
    const char* what() const noexcept override { return m_reason.c_str(); }

private:
    std::string m_name;
    std::string m_reason;
    std::vector<std::string> m_callStackSymbols;
};

// The process's handler of uncaught exceptions. Setting one replaces the previous one. The handler
// runs on the thread where the exception went uncaught (a run-loop task, a queue's task, any thread),
// and the process aborts when it returns.
using UncaughtExceptionHandler = std::function<void(const Exception&)>;
void setUncaughtExceptionHandler(UncaughtExceptionHandler handler);
UncaughtExceptionHandler uncaughtExceptionHandler();

// An exception escaped a run-loop task or a thread: hands it (as a platform Exception; any other
// exception is converted, keeping its type name and message) to the handler on the calling thread,
// then ends the process.
// Only the first uncaught exception of the process is handled; another thread that fails meanwhile
// waits for the process to end.
[[noreturn]] void handleUncaughtException(std::exception_ptr exception);

// Calls `fn` and answers its result; an exception that escapes `fn` becomes an uncaught exception of
// the calling thread instead of travelling on. Every callback that a C library calls (and every task a
// queue runs) goes through it, so that no exception ever unwinds through C frames:
//
//     static size_t onData(char* bytes, size_t size, size_t count, void* context) {
//         return platform::guardCallback([&] { return static_cast<Reader*>(context)->append(bytes, size *
//         count); });
//     }
//
// (The platform also installs a std::terminate handler, so an exception that escapes a std::thread's
// function takes the same path.)
template <typename Fn>
decltype(auto) guardCallback(Fn&& fn) {
    try {
        return std::forward<Fn>(fn)();
    } catch (...) {
        handleUncaughtException(std::current_exception());
    }
}

}  // namespace platform
