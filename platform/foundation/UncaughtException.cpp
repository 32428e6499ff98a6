#include "platform/foundation/UncaughtException.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <typeinfo>

#include "platform/foundation/Log.h"

namespace platform {

namespace {

std::mutex& handlerMutex() {
    static std::mutex mutex;
    return mutex;
}

UncaughtExceptionHandler& handlerSlot() {
    static UncaughtExceptionHandler handler;
    return handler;
}

std::vector<std::string> captureCallStack() {
    void* frames[128];
    int count = backtrace(frames, 128);
    std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames, count), &std::free);
    std::vector<std::string> lines;
    if (!symbols) {
        return lines;
    }
    // Skip this function and the Exception constructor.
    for (int i = 2; i < count; ++i) {
        lines.emplace_back(symbols.get()[i]);
    }
    return lines;
}

std::string demangled(const char* name) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> text(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                     &std::free);
    return status == 0 && text ? std::string(text.get()) : std::string(name);
}

}  // namespace

Exception::Exception(std::string name, std::string reason)
    : m_name(std::move(name)), m_reason(std::move(reason)), m_callStackSymbols(captureCallStack()) {}

void setUncaughtExceptionHandler(UncaughtExceptionHandler handler) {
    std::lock_guard lock(handlerMutex());
    handlerSlot() = std::move(handler);
}

UncaughtExceptionHandler uncaughtExceptionHandler() {
    std::lock_guard lock(handlerMutex());
    return handlerSlot();
}

void handleUncaughtException(std::exception_ptr exception) {
    std::unique_ptr<Exception> converted;
    try {
        std::rethrow_exception(exception);
    } catch (const Exception& platformException) {
        converted = std::make_unique<Exception>(platformException);
    } catch (const std::exception& other) {
        converted = std::make_unique<Exception>(demangled(typeid(other).name()), other.what());
    } catch (...) {
        converted = std::make_unique<Exception>("UnknownException", "an exception of unknown type");
    }
    log::linef("*** Terminating app due to uncaught exception '%s', reason: '%s'", converted->name().c_str(),
               converted->reason().c_str());
    if (auto handler = uncaughtExceptionHandler()) {
        try {
            handler(*converted);
        } catch (...) {
            // A failing handler must not hide the first exception.
        }
    }
    std::abort();
}

}  // namespace platform
