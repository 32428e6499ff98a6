#pragma once

#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// The platform's exception: a name, a reason and the call stack's symbols, captured where it was
// made. The only exception type the platform throws on purpose.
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

// The process's handler of uncaught exceptions. Setting one replaces the previous one.
using UncaughtExceptionHandler = std::function<void(const Exception&)>;
void setUncaughtExceptionHandler(UncaughtExceptionHandler handler);
UncaughtExceptionHandler uncaughtExceptionHandler();

// An exception escaped a run-loop task or a thread: hands it (as a platform Exception; any other
// exception is converted, keeping its type name and message) to the handler on the calling thread,
// then ends the process.
[[noreturn]] void handleUncaughtException(std::exception_ptr exception);

}  // namespace platform
