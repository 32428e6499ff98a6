#include "platform/foundation/UncaughtException.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <cinttypes>
#include <cstdio>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <typeinfo>

#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"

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

std::string demangled(const char* name);

// One frame as the call stack lists it: its number, the file of the module it lies in, its address,
// and the function's demangled name with the offset into it ("3   libQuorvel.so   0x00007f...
// quorvel::QuorvelSDK::initiateWithKey(...) + 52"); the address again when the module does not name
// the function (a local function of an executable).
std::string describeFrame(int index, void* address) {
    Dl_info info {};
    const bool found = dladdr(address, &info) != 0;
    std::string module = found && info.dli_fname ? info.dli_fname : "???";
    if (auto slash = module.rfind('/'); slash != std::string::npos) {
        module.erase(0, slash + 1);
    }
    char addressText[32];
    std::snprintf(addressText, sizeof addressText, "0x%016" PRIxPTR,
                  reinterpret_cast<std::uintptr_t>(address));
    std::string symbol;
    if (found && info.dli_sname && info.dli_saddr) {
        const auto offset =
            reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(info.dli_saddr);
        symbol = demangled(info.dli_sname) + " + " + std::to_string(offset);
    } else if (found && info.dli_fbase) {
        const auto offset =
            reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(info.dli_fbase);
        symbol = module + " + " + std::to_string(offset);
    } else {
        symbol = addressText;
    }
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%-4d", index);
    return std::string(prefix) + module + "   " + addressText + " " + symbol;
}

std::vector<std::string> captureCallStack() {
    void* frames[128];
    const int count = backtrace(frames, 128);
    // The stack starts at the frame that made the exception: skip this function and the Exception
    // constructor, however many frames they take (a sanitizer's wrapper of backtrace adds one, and an
    // unoptimized build keeps the constructor's frames apart).
    int skipped = std::min(count, 2);
    for (int i = 0; i < std::min(count, 8); ++i) {
        Dl_info info {};
        if (dladdr(frames[i], &info) != 0 && info.dli_sname &&
            demangled(info.dli_sname).starts_with("platform::Exception::Exception(")) {
            skipped = i + 1;
        }
    }
    std::vector<std::string> lines;
    for (int i = skipped; i < count; ++i) {
        lines.push_back(describeFrame(i - skipped, frames[i]));
    }
    return lines;
}

std::string demangled(const char* name) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> text(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                     &std::free);
    return status == 0 && text ? std::string(text.get()) : std::string(name);
}

std::atomic<std::thread::id>& handlingThread() {
    static std::atomic<std::thread::id> thread {};
    return thread;
}

// std::terminate: an exception escaped a std::thread's function (or a noexcept function). The
// exception still in flight takes the uncaught-exception path on this thread.
[[noreturn]] void terminateWithUncaughtException() {
    if (auto current = std::current_exception()) {
        handleUncaughtException(current);
    }
    log::line("*** Terminating app: std::terminate called without an active exception");
    std::abort();
}

// Installed when the platform library is loaded, before any thread of the program starts.
const std::terminate_handler previousTerminateHandler = std::set_terminate(&terminateWithUncaughtException);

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
    std::thread::id none {};
    if (!handlingThread().compare_exchange_strong(none, std::this_thread::get_id())) {
        if (none == std::this_thread::get_id()) {
            // The handler itself failed badly (for example it called std::terminate): end at once.
            std::abort();
        }
        // Another thread is already handling its exception and will end the process.
        for (;;) {
            std::this_thread::sleep_for(std::chrono::hours(1));
        }
    }
    std::unique_ptr<Exception> converted;
    try {
        std::rethrow_exception(std::move(exception));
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
    // Handlers keep what they learned in the user defaults (a crash report for the next launch);
    // abort() skips the exit-time flush, so write the store out first.
    UserDefaults::standard()->synchronize();
    std::abort();
}

}  // namespace platform
